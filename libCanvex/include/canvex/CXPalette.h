#pragma once
// One palette: a named list of named colours that the user keeps for painting.
//
// Threading: every operation runs on the GUI thread. The palette's critical
// section is held only while the colour vector or the selected colour
// changes and is always left before a listener is called, so a listener may
// call back into the palette.
//
// Ownership: palettes are made only by CreateCXPalette and live as long as a
// shared pointer to them exists. Colour nodes are shared read-only; a
// listener or the GUI may keep one after it left the palette. Listeners are
// not owned; a listener removes itself before it is destroyed.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/CXListenerList.h"

#include "tesselkit/TskPixel32.h"

// One colour of a palette. The name is UTF-8, at most 255 bytes.
struct _CXPaletteNode {
  TskPixel32 color;
  char name[256];
};
using CXPaletteNode_Ptr = std::shared_ptr<const _CXPaletteNode>;

class CXPaletteEventListener {
 public:
  virtual ~CXPaletteEventListener() = default;
  // index is -1 when no colour is selected.
  virtual void OnChangeSelectColor(int index) { (void)index; }
  virtual void OnAddColor(CXPaletteNode_Ptr node) { (void)node; }
  // index is where the node was before it was removed.
  virtual void OnDeleteColor(int index, CXPaletteNode_Ptr node) {
    (void)index;
    (void)node;
  }

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXPalette;
using CXPalette_Ptr = std::shared_ptr<CXPalette>;

CXPalette_Ptr CreateCXPalette();

class CXPalette {
 public:
  ~CXPalette();

  int GetPaletteSize() const;
  // The index must lie in 0 .. size - 1; null for any other index.
  CXPaletteNode_Ptr GetColorAtIndex(int index) const;
  int GetSelectColorIndex() const { return m_SelectColorIndex; }
  CXPaletteNode_Ptr GetSelectColor() const;

  const char* GetName() const { return m_Name.c_str(); }
  void GetName(char dst[256]) const;
  // Keeps at most 255 bytes, never half a character.
  void SetName(const char* name);

  // Any index outside 0 .. size - 1 selects nothing; listeners hear the
  // resulting index either way.
  void SetSelectColor(int index);
  void AddColor(const char* name, TskPixel32 color);
  // Removes the colour at the index. An index outside the palette (-1 for
  // "nothing selected" included) removes nothing and returns false. The
  // selected colour stays selected: its index follows it down when an earlier
  // colour goes.
  bool DeleteColor(int index);

  void AddEventListener(CXPaletteEventListener* listener);
  void DeleteEventListener(CXPaletteEventListener* listener);

  // Writes the palette element and its colours, indent_level levels of two
  // blanks deep, with "\r\n" line ends; false on a write error.
  bool WritePaletteToXml(FILE* fp, int indent_level) const;

 private:
  friend CXPalette_Ptr CreateCXPalette();
  CXPalette() = default;
  CXPalette(const CXPalette&) = delete;
  CXPalette& operator=(const CXPalette&) = delete;

  CXListenerList<CXPaletteEventListener> m_Listeners;
  std::string m_Name;
  int m_SelectColorIndex = -1;
  CXPaletteNode_Ptr m_SelectColor;
  std::vector<CXPaletteNode_Ptr> m_Colors;
  // Guards m_Colors and m_SelectColor while they change.
  mutable std::recursive_mutex m_CS;
};
