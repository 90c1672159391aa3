#pragma once
// Keeps one document listener on the engine's active document: when another
// document becomes active, the listener leaves the one it followed and joins
// the new one, and the owner is told. Panes that show the active document
// (history, navigator) are built on it.
//
// GUI thread only (the facade's notices arrive there). The engine and the
// listener are borrowed: the follower registers with the facade from its
// construction to its destruction and with exactly the followed document in
// between; after the destructor neither calls the listener again.

#include <functional>
#include <memory>

#include "canvex/CanvexEventListener.h"

class Canvex;
class ImgFile;
class ImgFileEventListener;

class ActiveDocumentFollower : public CanvexEventListener {
 public:
  using OnChange = std::function<void(const std::shared_ptr<ImgFile>& file)>;

  // Starts following the document active now; `on_change` is not called for it.
  ActiveDocumentFollower(Canvex* engine, ImgFileEventListener* listener, OnChange on_change);
  ~ActiveDocumentFollower() override;
  ActiveDocumentFollower(const ActiveDocumentFollower&) = delete;
  ActiveDocumentFollower& operator=(const ActiveDocumentFollower&) = delete;

  const std::shared_ptr<ImgFile>& File() const { return m_File; }

  void OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) override;

 private:
  void Follow(std::shared_ptr<ImgFile> file);

  Canvex* m_Engine;                   // borrowed
  ImgFileEventListener* m_Listener;   // borrowed
  OnChange m_OnChange;
  std::shared_ptr<ImgFile> m_File;    // the followed document, empty for none
};
