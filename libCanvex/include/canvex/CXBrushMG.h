#pragma once
// The brush manager: the ordered brush groups with one selected group, the
// brush textures, the brush list file (read at Init, with the 24 preset
// brushes when it is missing or broken; written at End) and the loading of
// brush files into the selected group.
//
// Threading: GUI thread. Bit 1 of the resource lock guards the group vector
// and the selection while they change; it is never held while a listener is
// called, so listeners may call back into the manager.
// Ownership: groups by shared pointer; listeners are not owned.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/CXBitLock.h"
#include "canvex/CXListenerList.h"
#include "canvex/CXBrushGroup.h"
#include "canvex/CXBrushTextureMG.h"

class CXBrushMGEventListener {
 public:
  virtual ~CXBrushMGEventListener() = default;
  virtual void OnChangeSelectBrushGroup(std::shared_ptr<CXBrushGroup> /*new_group*/,
                                        std::shared_ptr<CXBrushGroup> /*old_group*/) {}
  virtual void OnAddBrushGroup(std::shared_ptr<CXBrushGroup> /*group*/) {}
  virtual void OnDeleteBrushGroup(std::shared_ptr<CXBrushGroup> /*group*/) {}

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXBrushMG {
 public:
  static constexpr unsigned kGroupLockBit = 1;

  CXBrushMG() = default;
  ~CXBrushMG();
  CXBrushMG(const CXBrushMG&) = delete;
  CXBrushMG& operator=(const CXBrushMG&) = delete;

  // The base of the texture folder and of relative paths in the brush list
  // (the user's data folder).
  void SetStartDir(const char* dir);
  // The program's folder: relative paths of the list that the start folder
  // does not have are looked for there (shipped pictures and textures).
  void SetProgramDir(const char* dir) { m_ProgramDir = dir ? dir : ""; }
  // The brush list that ships with the program: it takes the place of a list
  // that does not parse (kept as "<path>.bak"). Empty: none.
  void SetShippedFile(const std::string& path) { m_ShippedFile = path; }
  // Reads the brush list at `path` (used as given) into a manager without
  // groups, selection or textures; builds the presets when it is missing, or
  // when it does not parse and nothing ships to replace it. The first group
  // read is selected, and in it the first brush, so painting works from the
  // first start.
  void Init(const char* path);
  // Writes the brush list (pictures of image brushes that came from brush
  // files are stored as ".cxb" files beside it; paths below the start folder
  // or the program's folder relative to it) and drops the groups. A list
  // that needed a backup it could not get, or whose brush pictures could not
  // all be written, is left as it is. False when the list could not be
  // written or a brush picture could not.
  bool End();

  void AddBrushGroup(std::shared_ptr<CXBrushGroup> group);
  void DeleteBrushGroup(std::shared_ptr<CXBrushGroup> group);
  void SetSelectBrushGroup(std::shared_ptr<CXBrushGroup> group);
  // An index outside the group vector changes nothing.
  void SetSelectBrushGroup(int index);
  std::shared_ptr<CXBrushGroup> GetSelectBrushGroup() const;
  int GetSelectBrushGroupIndex() const;
  int GetBrushGroupSize() const;
  std::shared_ptr<CXBrushGroup> GetBrushGroupAtIndex(int index) const;

  // Forwarded to the selected group; nothing (or empty, 0, -1) without one.
  void SetSelectBrush(std::shared_ptr<CXBrush> brush);
  void SetSelectBrush(int index);
  std::shared_ptr<CXBrush> GetSelectBrush() const;
  int GetSelectBrushIndex() const;
  int GetBrushSize() const;
  std::shared_ptr<CXBrush> GetBrushAtIndex(int index) const;
  int GetBrushIndex(const std::shared_ptr<CXBrush>& brush) const;
  void AddBrush(std::shared_ptr<CXBrush> brush);
  void DeleteBrush(std::shared_ptr<CXBrush> brush);

  // Loads a ".cxb" or ".abr" file (extension compared exactly) into the
  // selected group; other extensions do nothing.
  void LoadBrush(const char* path);

  // Appends every group name in order (the group combo box).
  void SetBrushGroupComboBox(std::vector<std::string>& names) const;
  int GetBrushTextureIndex(const char* name) const { return m_TextureMG.GetBrushTextureIndex(name); }
  void GetBrushTexturePath(char* buf, int buf_size, int index) const {
    m_TextureMG.GetBrushTexturePath(buf, buf_size, index);
  }
  void SetBrushTextureComboBox(std::vector<std::string>& names) const {
    m_TextureMG.SetBrushTextureComboBox(names);
  }

  void AddEventListener(CXBrushMGEventListener* listener);
  void DeleteEventListener(CXBrushMGEventListener* listener);

  // Takes the bits (waiting while another holder has any of them), releases
  // them, or tells whether all of them are held.
  void ResourceLock(unsigned bits);
  void ResourceUnlock(unsigned bits);
  bool IsResourceLock(unsigned bits) const;

  const std::string& GetStartDir() const { return m_StartDir; }
  const std::string& GetBrushListPath() const { return m_BrushXmlPath; }

 private:
  void BuildPresetBrushes();
  // Image brushes of the list were left out (their pictures did not load):
  // keeps the list as "<path>.bak" and tells the user which ones; without a
  // backup End does not write the list over.
  void KeepListWithoutLeftOut(const std::vector<std::string>& names);
  // Gives every image brush without a picture file one, beside the list;
  // false when a picture could not be written.
  bool StorePicturesBesideList();

  CXListenerList<CXBrushMGEventListener> m_Listeners;
  CXBrushTextureMG m_TextureMG;
  std::vector<std::shared_ptr<CXBrushGroup>> m_BrushGroupVec;
  std::shared_ptr<CXBrushGroup> m_SelectBrushGroup;
  std::string m_StartDir;
  std::string m_ProgramDir;
  std::string m_ShippedFile;
  std::string m_BrushXmlPath;
  bool m_IsInited = false;
  bool m_KeepListFile = false;  // a list without its needed backup: End leaves it

  CXBitLock m_Lock;
};
