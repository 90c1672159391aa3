/*
 * Ties an image's stay in the engine to one object's lifetime and derives the title from the path.
 */
#include "CanvexUIDoc.h"

#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

CanvexUIDoc::CanvexUIDoc(Canvex* engine, std::shared_ptr<ImgFile> file, bool modified)
    : m_Engine(engine), m_File(std::move(file)), m_Modified(modified) {}

CanvexUIDoc::~CanvexUIDoc() {
  if (m_File) m_Engine->DeleteImgFile(m_File);
  m_File.reset();
}

void CanvexUIDoc::SetPathName(const std::string& path) {
  m_Path = path;
  // "/a/b.pvd" has its last slash at index 2, giving "b.pvd".
  const auto slash = path.find_last_of('/');
  m_Title = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CanvexUIDoc::ResetToUntitled() {
  m_Path.clear();
  m_Title = "untitled";
}
