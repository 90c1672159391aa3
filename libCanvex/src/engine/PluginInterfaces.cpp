// Default bodies of the plug-in interfaces. They live here, out of line, so
// the virtual tables and type information are emitted once, in the engine
// library, where every plug-in and the GUI link against them.
#include <cstring>

#include "canvex/ICXBrushPopupWnd.h"
#include "canvex/ICXCommand.h"
#include "canvex/ICXGuiFrame.h"
#include "canvex/ICXModule.h"
#include "canvex/ICXTool.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/IToolEditWndHandle.h"

// The names start empty, so a derived class that forgets one shows "" rather
// than stray bytes.
ICXModule::ICXModule() : m_name{}, m_display_name{} {}
ICXModule::~ICXModule() = default;

// Copies the full fixed-size array however short the name is, so dst must hold CX_MODULE_NAME_SIZE
// bytes.
void ICXModule::GetName(char* dst) const {
  std::memcpy(dst, m_name, CX_MODULE_NAME_SIZE);
  // A name that fills the whole array has no terminator of its own; its last byte is given up for
  // one.
  dst[CX_MODULE_NAME_SIZE - 1] = '\0';
}

// Same buffer size and termination rule as GetName.
void ICXModule::GetDisplayName(char* dst) const {
  std::memcpy(dst, m_display_name, CX_MODULE_NAME_SIZE);
  dst[CX_MODULE_NAME_SIZE - 1] = '\0';
}

ICXGuiFrame::~ICXGuiFrame() = default;
bool ICXGuiFrame::isRevise() { return false; }
// The sample is not read, so this default gives the same step for any input.
double ICXGuiFrame::GetReviseStepSize(_CX_INPUT_DATA*) { return 1.0; }
CX_INPUT_DATA_FLAG ICXGuiFrame::GetInputDataFlag() { return CX_INPUT_DATA_WINDOW_POS; }
// This and the handlers below do nothing, so a frame overrides just the events it reacts to.
void ICXGuiFrame::OnDraw(HDC) {}
void ICXGuiFrame::OnMouseMove(unsigned, _CX_INPUT_DATA*) {}
void ICXGuiFrame::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA*) {}
void ICXGuiFrame::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) {}
void ICXGuiFrame::OnMouseLDrag(unsigned, _CX_INPUT_DATA*) {}
void ICXGuiFrame::OnMouseRButtonDown(unsigned, POINT*) {}
void ICXGuiFrame::OnMouseRDrag(unsigned, POINT*) {}
void ICXGuiFrame::OnMouseRButtonUp(unsigned, POINT*) {}
void ICXGuiFrame::OnKeyboardDown(unsigned, unsigned) {}

ICXTool::~ICXTool() = default;
// Returned by value, but copies of a cv::Mat share their pixels: a caller that wants to draw on
// the image has to clone it first.
cv::Mat ICXTool::GetButtonImg() { return m_hButtonImg; }
void ICXTool::OnSelect() {}
void ICXTool::OnNeutral() {}
void ICXTool::OnSetToolEditWnd(IToolEditWndHandle*) {}
// Keeps the plain pointer without taking ownership, so the Canvex must outlive its use by the
// tool.
void ICXTool::SetCanvex(Canvex* pCanvex) { m_pCanvex = pCanvex; }

ICXCommand::~ICXCommand() = default;
// Reports success, so a command without any setup need not override it.
bool ICXCommand::Init(Canvex*) { return true; }
void ICXCommand::End(Canvex*) {}
// Returns 0 and leaves the argument untouched.
int ICXCommand::Run(Canvex*, void*) { return 0; }

IEffect::~IEffect() = default;
// Success by default, as for commands. The file comes as a shared_ptr by value, which keeps it
// alive for the length of the call.
bool IEffect::Init(std::shared_ptr<ImgFile>) { return true; }
void IEffect::End(std::shared_ptr<ImgFile>) {}

IEffectEditDialog::~IEffectEditDialog() = default;
void IEffectEditDialog::SetProgRange(int, int) {}
void IEffectEditDialog::SetProgStep(int) {}
void IEffectEditDialog::ProgStepIt() {}
void IEffectEditDialog::SetProgPos(int) {}
// A dialog that offers no way to stop never reports a stop request.
bool IEffectEditDialog::IsStopRequested() { return false; }

IToolEditWndHandle::~IToolEditWndHandle() = default;
void IToolEditWndHandle::ClearAllCtrl() {}
// The default creates no control and never writes through the int pointer, so the caller's value
// stays as it was.
void IToolEditWndHandle::AddTrackbar(const char*, int, int, int, int*) {}
void IToolEditWndHandle::AddLayerDrawModeComboBox(const char*, int, int*) {}

ICXBrushPopupWnd::~ICXBrushPopupWnd() = default;
void ICXBrushPopupWnd::ShowPopup() {}
// The brush is not stored here; the reference passed in ends with the call.
void ICXBrushPopupWnd::SetBrush(std::shared_ptr<CXBrush>) {}
