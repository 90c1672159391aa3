#pragma once
// The list of palettes with one selected palette. Init reads the palette list
// file (root "cxpalette") and End writes it back.
//
// Threading: every operation runs on the GUI thread. Lock bit 1 guards the
// palette vector and the selected palette; it is held only while they change
// and never while listeners run, so a listener may call back into the
// manager.
//
// Ownership: the manager holds its palettes by shared pointer; the GUI may
// keep one after it left the list. Listeners are not owned.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/CXBitLock.h"
#include "canvex/CXListenerList.h"
#include "canvex/CXPalette.h"

class CXPaletteMGEventListener {
 public:
  virtual ~CXPaletteMGEventListener() = default;
  virtual void OnAddPalette(CXPalette_Ptr palette) { (void)palette; }
  virtual void OnDeletePalette(CXPalette_Ptr palette) { (void)palette; }
  virtual void OnChangeSelectPalette(CXPalette_Ptr selected, CXPalette_Ptr previous) {
    (void)selected;
    (void)previous;
  }

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXPaletteMG {
 public:
  // The bit that guards the palette vector and the selected palette.
  static constexpr unsigned PALETTE_MG_LOCK_PALETTES = 1;

  CXPaletteMG() = default;
  CXPaletteMG(const CXPaletteMG&) = delete;
  CXPaletteMG& operator=(const CXPaletteMG&) = delete;

  // Reads the list at path (used as given, relative to the current
  // directory). A missing list gives one empty palette "プリセット". A list
  // that exists but cannot be read is first renamed to "<path>.bak", so the
  // list written at End never replaces the user's palettes.
  void Init(const char* path);
  // Writes the list back (atomically: the old file stays whole when writing
  // fails) and drops the palettes. Nothing when Init did not run.
  void End();

  void AddPalette(CXPalette_Ptr palette);
  void DeletePalette(CXPalette_Ptr palette);
  void SetSelectPalette(CXPalette_Ptr palette);
  // An index outside the list is ignored.
  void SetSelectPalette(int index);
  CXPalette_Ptr GetSelectPalette() const;
  int GetPaletteSize() const;
  // Null for an index outside the list.
  CXPalette_Ptr GetPaletteAtIndex(int index) const;

  // Number of colours of the selected palette, -1 without one.
  int GetSelectPaletteSize() const;
  // Forwarded to the selected palette; nothing without one.
  void AddColor(const char* name, TskPixel32 color);
  bool DeleteColor(int index);

  // The palette names in list order, for the GUI's palette combo box.
  std::vector<std::string> GetPaletteNames() const;

  void AddEventListener(CXPaletteMGEventListener* listener);
  void DeleteEventListener(CXPaletteMGEventListener* listener);

  // Takes the bits, waiting until no other holder has any of them.
  void ResourceLock(unsigned bits);
  void ResourceUnlock(unsigned bits);
  // True when all of the bits are held.
  bool IsResourceLock(unsigned bits) const;

 private:
  CXListenerList<CXPaletteMGEventListener> m_Listeners;
  std::vector<CXPalette_Ptr> m_Palettes;
  CXPalette_Ptr m_SelectPalette;
  std::string m_Path;
  bool m_IsStarted = false;

  bool WriteList() const;

  CXBitLock m_Lock;
};
