#pragma once
// One open document of the program: the engine's ImgFile with its path,
// title and modified flag. Destroying it removes the image from the engine;
// the owner must have stopped the view's drawing first.
//
// GUI thread only.

#include <memory>
#include <string>

class Canvex;
class ImgFile;

class CanvexUIDoc {
 public:
  // `modified`: a new document starts modified (closing it asks); a file
  // just opened does not, so viewing files never asks to save them.
  CanvexUIDoc(Canvex* engine, std::shared_ptr<ImgFile> file, bool modified);
  ~CanvexUIDoc();
  CanvexUIDoc(const CanvexUIDoc&) = delete;
  CanvexUIDoc& operator=(const CanvexUIDoc&) = delete;

  std::shared_ptr<ImgFile> GetImgFile() const { return m_File; }
  const std::string& GetPathName() const { return m_Path; }
  const std::string& GetTitle() const { return m_Title; }
  bool IsModified() const { return m_Modified; }
  void SetModifiedFlag(bool modified) { m_Modified = modified; }
  // Sets the path and takes its file name as the title.
  void SetPathName(const std::string& path);
  void ResetToUntitled();

 private:
  Canvex* m_Engine;  // borrowed
  std::shared_ptr<ImgFile> m_File;
  std::string m_Path;
  std::string m_Title = "untitled";
  bool m_Modified;
};
