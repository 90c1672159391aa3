/*
 * Gives brush-driven tools their shared behaviour: the brush cursor, the brush popup on a right
 * click, and a brush choice that lasts from one selection of the tool to the next. OnSelect()
 * restores the stored group and brush, OnNeutral() stores the current ones, and both use the
 * integer helpers, which convert to and from the register's text.
 */
#include "IBrushDraw.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "BrushSpacing.h"
#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"
#include "canvex/ICXBrushPopupWnd.h"

double IBrushDraw::GetReviseStepSize(_CX_INPUT_DATA* lpd) { return BrushDabSpacing(m_pCanvex, lpd); }

void IBrushDraw::OnMouseRButtonUp(unsigned, POINT*) {
  if (!m_pCanvex || !m_pCanvex->GetActiveFile()) return;
  ICXBrushPopupWnd* popup = m_pCanvex->GetBrushPopupWnd();
  if (!popup) return;
  popup->SetBrush(m_pCanvex->GetSelectBrush());
  popup->ShowPopup();
}

void IBrushDraw::OnSelect() {
  if (!m_pCanvex) return;
  m_pCanvex->SetCXCursor(CX_CURSOR_BRUSH);
  int group = 0;
  // The group goes first because the brush index below is checked against GetBrushSize() after the
  // group change.
  if (ReadIntParam("brush_group_index", &group) && group >= 0 &&
      static_cast<size_t>(group) < m_pCanvex->GetBrushGroupNames().size()) {
    m_pCanvex->SetSelectBrushGroup(group);
  }
  int brush = 0;
  if (ReadIntParam("brush_index", &brush) && brush >= 0 && brush < m_pCanvex->GetBrushSize()) {
    m_pCanvex->SetSelectBrush(brush);
  }
  // A stored brush that no longer exists (or none stored, or -1 from a run
  // without a selection) leaves the tool with the group's first brush, never
  // with none: a stroke without a brush only raises an alert.
  if (m_pCanvex->GetSelectBrush() == nullptr && m_pCanvex->GetBrushSize() > 0) m_pCanvex->SetSelectBrush(0);
}

void IBrushDraw::OnNeutral() {
  if (!m_pCanvex) return;
  m_pCanvex->SetCXCursor(CX_CURSOR_NORMAL);
  WriteIntParam("brush_group_index", m_pCanvex->GetSelectBrushGroupIndex());
  WriteIntParam("brush_index", m_pCanvex->GetSelectBrushIndex());
}

bool IBrushDraw::ReadIntParam(const char* key, int* value) const {
  std::string text;
  if (!m_pCanvex || !m_pCanvex->ReadFromParamRegister(this, key, text) || text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The number must reach the end of the text and fit an int: "12" passes, "12px" and "3000000000"
  // fail, and *value then stays as it was.
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

void IBrushDraw::WriteIntParam(const char* key, int value) {
  if (m_pCanvex) m_pCanvex->WriteToParamRegister(this, key, std::to_string(value).c_str());
}
