/*
 * Every change of document goes through Follow, which the constructor, the engine's notice and the
 * destructor share.
 */
#include "panes/ActiveDocumentFollower.h"

#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

ActiveDocumentFollower::ActiveDocumentFollower(Canvex* engine, ImgFileEventListener* listener,
                                               OnChange on_change)
    : m_Engine(engine), m_Listener(listener), m_OnChange(std::move(on_change)) {
  Follow(m_Engine->GetActiveFile());
  m_Engine->AddEventListener(this);
}

ActiveDocumentFollower::~ActiveDocumentFollower() {
  m_Engine->DeleteEventListener(this);
  Follow(nullptr);
}

void ActiveDocumentFollower::Follow(std::shared_ptr<ImgFile> file) {
  // The listener leaves the old document first, because the next line overwrites the pointer
  // needed to reach it.
  if (m_File) m_File->DeleteEventListener(m_Listener);
  m_File = std::move(file);
  if (m_File) m_File->AddEventListener(m_Listener);
}

void ActiveDocumentFollower::OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile>) {
  // A notice naming the document already followed stops here, so on_change isn't called.
  if (pNewFile == m_File) return;
  Follow(std::move(pNewFile));
  if (m_OnChange) m_OnChange(m_File);
}
