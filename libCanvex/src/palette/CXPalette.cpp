/*
 * Holds one palette: an ordered list of shared colour nodes, a name and a selection kept as both
 * index and node. The list and the selected node are read and changed under m_CS, and listeners
 * are called after that lock is released, so they may call back into the palette. Deleting a
 * colour goes through the selection code first, which is why its index is looked up again
 * afterwards.
 */
#include "canvex/CXPalette.h"

#include <algorithm>
#include <cstring>

#include "platform/TextEncoding.h"

namespace {

// Copies at most 255 bytes and ends them with a NUL. A plain byte cut could split a UTF-8
// character, so SetName and AddColor shorten names with CutUtf8 beforehand.
void CopyName(const std::string& name, char dst[256]) {
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  std::memcpy(dst, name.data(), n);
  dst[n] = '\0';
}

}  // namespace

CXPalette_Ptr CreateCXPalette() { return CXPalette_Ptr(new CXPalette()); }

CXPalette::~CXPalette() = default;

int CXPalette::GetPaletteSize() const {
  std::lock_guard<std::recursive_mutex> lock(m_CS);
  return static_cast<int>(m_Colors.size());
}

CXPaletteNode_Ptr CXPalette::GetColorAtIndex(int index) const {
  std::lock_guard<std::recursive_mutex> lock(m_CS);
  if (index < 0 || static_cast<std::size_t>(index) >= m_Colors.size()) return nullptr;
  return m_Colors[static_cast<std::size_t>(index)];
}

CXPaletteNode_Ptr CXPalette::GetSelectColor() const {
  std::lock_guard<std::recursive_mutex> lock(m_CS);
  return m_SelectColor;
}

void CXPalette::GetName(char dst[256]) const { CopyName(m_Name, dst); }

void CXPalette::SetName(const char* name) {
  m_Name = platform::CutUtf8(name ? name : "", 255);
}

void CXPalette::SetSelectColor(int index) {
  // An index outside the list deselects: with 5 colours, 7 finds no node and becomes -1, which
  // listeners receive too.
  CXPaletteNode_Ptr node = GetColorAtIndex(index);
  if (!node) index = -1;
  // Index and node change together before anyone hears of it, so a listener
  // that reads the selection, or selects again, sees a consistent pair.
  m_SelectColorIndex = index;
  {
    std::lock_guard<std::recursive_mutex> lock(m_CS);
    m_SelectColor = std::move(node);
  }
  m_Listeners.Notify([&](CXPaletteEventListener* l) { l->OnChangeSelectColor(index); });
}

void CXPalette::AddColor(const char* name, TskPixel32 color) {
  auto node = std::make_shared<_CXPaletteNode>();
  node->color = color;
  CopyName(platform::CutUtf8(name ? name : "", 255), node->name);
  CXPaletteNode_Ptr shared = node;
  {
    std::lock_guard<std::recursive_mutex> lock(m_CS);
    m_Colors.push_back(shared);
  }
  m_Listeners.Notify([&](CXPaletteEventListener* l) { l->OnAddColor(shared); });
}

bool CXPalette::DeleteColor(int index) {
  CXPaletteNode_Ptr node = GetColorAtIndex(index);
  if (!node) return false;
  // Listeners hear the deselection before the deletion.
  if (node == GetSelectColor()) SetSelectColor(-1);
  {
    std::lock_guard<std::recursive_mutex> lock(m_CS);
    // Searched by node, not by the old index, because listeners to the deselection may have added
    // or removed colours.
    auto it = std::find(m_Colors.begin(), m_Colors.end(), node);
    if (it == m_Colors.end()) return false;  // a listener removed it already
    index = static_cast<int>(it - m_Colors.begin());
    m_Colors.erase(it);
  }
  m_Listeners.Notify([&](CXPaletteEventListener* l) { l->OnDeleteColor(index, node); });
  // The selected colour keeps its selection when an earlier colour goes.
  if (m_SelectColorIndex > index) {
    // With colour 4 selected and colour 1 deleted, moved is 3. The node stays the same, so just
    // the index is corrected.
    const int moved = m_SelectColorIndex - 1;
    m_SelectColorIndex = moved;
    m_Listeners.Notify([&](CXPaletteEventListener* l) { l->OnChangeSelectColor(moved); });
  }
  return true;
}

void CXPalette::AddEventListener(CXPaletteEventListener* listener) { m_Listeners.Add(listener); }

void CXPalette::DeleteEventListener(CXPaletteEventListener* listener) {
  m_Listeners.Remove(listener);
}
