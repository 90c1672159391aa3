/*
 * Each callback adds one line to calls, so a test can compare order, repeats and silence in one
 * expectation. Palette and manager events have a recorder each.
 */
#pragma once
// Listeners that record what they hear as short lines, for comparing the
// order of notifications.
#include <string>
#include <vector>

#include "canvex/CXPaletteMG.h"

struct PaletteRecorder : CXPaletteEventListener {
  std::vector<std::string> calls;
  void OnChangeSelectColor(int index) override { calls.push_back("select " + std::to_string(index)); }
  void OnAddColor(CXPaletteNode_Ptr node) override { calls.push_back(std::string("add ") + node->name); }
  // The index is the one before the removal: deleting "b" from a, b, c gives "delete 1 b".
  void OnDeleteColor(int index, CXPaletteNode_Ptr node) override {
    calls.push_back("delete " + std::to_string(index) + " " + node->name);
  }
};

struct PaletteMGRecorder : CXPaletteMGEventListener {
  std::vector<std::string> calls;
  // The first selection has no palette before it, so null must be printable.
  static std::string Name(const CXPalette_Ptr& p) { return p ? p->GetName() : "(none)"; }
  void OnAddPalette(CXPalette_Ptr p) override { calls.push_back("add " + Name(p)); }
  void OnDeletePalette(CXPalette_Ptr p) override { calls.push_back("delete " + Name(p)); }
  void OnChangeSelectPalette(CXPalette_Ptr now, CXPalette_Ptr before) override {
    calls.push_back("select " + Name(now) + " from " + Name(before));
  }
};
