// Input routing of the facade: mouse, pen and key events to the running
// command or the selected tool, with coordinate conversion, smoothing,
// shortcuts and tool shifts.
#include <algorithm>
#include <string>

#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/CXKeyCode.h"
#include "canvex/ICXCommand.h"
#include "canvex/ICXTool.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "engine/CanvexReceiverCall.h"
#include "platform/Clock.h"

namespace {

// Turns raw input events into calls on one receiver, the running command if there is one and
// otherwise the selected tool. Left-button and drag events are first shown to the event capture,
// then have their position converted in place, and go either straight to the receiver or through
// the input reviser, whose points are delivered one by one. Press, move and release share the
// held-button flag and the last raw sample, so a stroke can also be ended without a release event.
// Keys are matched against shortcuts and tool shifts before the receiver gets them.
constexpr double kMinReviseStep = 0.1;

}  // namespace

ICXGuiFrame* Canvex::PickReceiver() const {
  if (m_pRunningCommand != nullptr) return m_pRunningCommand;
  return m_ToolMG.GetSelectTool();
}

// 1 selects the lock OnDraw holds around the running command, 2 the one around the selected tool;
// other numbers do nothing. Each call needs a ResourceUnlock with the same number, or a draw on
// another thread keeps waiting.
void Canvex::ResourceLock(int n) {
  if (n == 1) m_RunningCommandLock.lock();
  if (n == 2) m_SelectToolLock.lock();
}

void Canvex::ResourceUnlock(int n) {
  if (n == 1) m_RunningCommandLock.unlock();
  if (n == 2) m_SelectToolLock.unlock();
}

void Canvex::SetTickSource(uint32_t (*tick)()) { m_TickSource = tick; }

// Returns false when the event must be dropped. It may rewrite lpd, so an event passes here only
// once, and the callers check m_ActiveFile for null first.
bool Canvex::PrepareCoordinates(ICXGuiFrame* receiver, _CX_INPUT_DATA* lpd) {
  CommandCallScope call(this);
  switch (receiver->GetInputDataFlag()) {
    case CX_INPUT_DATA_IMAGE_POS:
      m_ActiveFile->ConvertPosWndToImg(lpd);
      return true;
    case CX_INPUT_DATA_WINDOW_POS:
      return true;
    default:
      // Reported once per receiver: a box per mouse move would lock the user out.
      if (std::find(m_BadFlagReceivers.begin(), m_BadFlagReceivers.end(), receiver) == m_BadFlagReceivers.end()) {
        m_BadFlagReceivers.push_back(receiver);
        OutputError::PushLog(LOG_LEVEL_2, "ICXTool::GetInputDataFlag() return unknown flag, ", receiver->GetName());
      }
      return false;
  }
}

// Readies the step size and the emptied point buffer for one StartRevise, NextRevise or EndRevise
// call. On null the caller delivers nothing more for the event.
IInputRevise* Canvex::PrepareRevise(ICXGuiFrame* receiver, _CX_INPUT_DATA* lpd, const char* null_alert) {
  IInputRevise* revise = m_InputReviseMG.GetInputRevise();
  if (revise == nullptr) {
    OutputError::Alert(null_alert);
    return nullptr;
  }
  double step;
  {
    CommandCallScope call(this);
    step = receiver->GetReviseStepSize(lpd);
  }
  // A comparison with NaN is false, so NaN falls to the minimum just as a small step does: 0.05
  // becomes 0.1, while 2.5 stays 2.5.
  revise->m_StepSize = step > kMinReviseStep ? step : kMinReviseStep;  // NaN too
  m_RevisePoints.clear();
  return revise;
}

void Canvex::OnMouseLButtonDown(unsigned flags, _CX_INPUT_DATA* lpd) {
  m_EventCapture.OnMouseLButtonDown(flags, lpd);
  ICXGuiFrame* receiver = PickReceiver();
  if (receiver == nullptr || m_ActiveFile == nullptr) return;
  m_IsLButtonDown = true;
  // Kept before PrepareCoordinates rewrites lpd, because EndHeldStroke sends this sample through
  // the conversion itself.
  m_LastStrokeSample = *lpd;
  m_LastStrokeFlags = flags;
  if (!PrepareCoordinates(receiver, lpd)) return;
  // Spans the whole delivery, so a command ended by the handler of one point is not released while
  // later points are still being sent to it.
  CommandCallScope call(this);
  if (!receiver->isRevise()) {
    receiver->OnMouseLButtonDown(flags, lpd);
    return;
  }
  IInputRevise* revise = PrepareRevise(receiver, lpd, "Canvex::OnMouseLButtonDown iir is NULL pointer");
  if (revise == nullptr) return;
  revise->StartRevise(lpd, this, &m_RevisePoints);
  // A copy, because a handler that feeds input back into the facade could clear m_RevisePoints
  // during the loop.
  const CXInputPoints points = m_RevisePoints;
  for (std::size_t i = 0; i < points.size(); ++i) {
    _CX_INPUT_DATA p = points[i];
    // The first point opens the stroke and the rest extend it: three points give one button-down
    // and two drags.
    if (i == 0) {
      receiver->OnMouseLButtonDown(flags, &p);
    } else {
      receiver->OnMouseLDrag(flags, &p);
    }
  }
}

void Canvex::OnMouseMove(unsigned flags, _CX_INPUT_DATA* lpd) {
  if (m_IsLButtonDown) m_EventCapture.OnMouseLDrag(flags, lpd);
  ICXGuiFrame* receiver = PickReceiver();
  if (receiver == nullptr || m_ActiveFile == nullptr) return;
  if (m_IsLButtonDown) {
    m_LastStrokeSample = *lpd;
    m_LastStrokeFlags = flags;
  }
  if (!PrepareCoordinates(receiver, lpd)) return;
  CommandCallScope call(this);
  receiver->OnMouseMove(flags, lpd);
  if (!m_IsLButtonDown) return;
  if (!receiver->isRevise()) {
    receiver->OnMouseLDrag(flags, lpd);
    return;
  }
  IInputRevise* revise = PrepareRevise(receiver, lpd, "CanvexExt::OnMouseLButtonDown iir is NULL pointer");
  if (revise == nullptr) return;
  revise->NextRevise(lpd, this, &m_RevisePoints);
  const CXInputPoints points = m_RevisePoints;
  for (_CX_INPUT_DATA p : points) receiver->OnMouseLDrag(flags, &p);
}

void Canvex::OnMouseLButtonUp(unsigned flags, _CX_INPUT_DATA* lpd) {
  m_EventCapture.OnMouseLButtonUp(flags, lpd);
  DeliverLButtonUp(flags, lpd);
}

// Finishes a held stroke at its last sample. It bypasses the event capture and works on a copy,
// since delivery converts the position in place. Flags of 5 are delivered as 4.
void Canvex::EndHeldStroke() {
  if (!m_IsLButtonDown) return;
  _CX_INPUT_DATA last = m_LastStrokeSample;
  DeliverLButtonUp(m_LastStrokeFlags & ~1u, &last);  // the left-button bit is MK_LBUTTON
}

void Canvex::DeliverLButtonUp(unsigned flags, _CX_INPUT_DATA* lpd) {
  ICXGuiFrame* receiver = PickReceiver();
  if (receiver == nullptr || m_ActiveFile == nullptr || !m_IsLButtonDown) return;
  // Cleared before the receiver runs, so a handler that calls EndHeldStroke finds no stroke left
  // and the release is not delivered twice.
  m_IsLButtonDown = false;
  if (!PrepareCoordinates(receiver, lpd)) return;
  CommandCallScope call(this);
  if (!receiver->isRevise()) {
    receiver->OnMouseLButtonUp(flags, lpd);
    return;
  }
  IInputRevise* revise = PrepareRevise(receiver, lpd, "CanvexExt::OnMouseLButtonDown iir is NULL pointer");
  if (revise == nullptr) return;
  revise->EndRevise(lpd, this, &m_RevisePoints);
  const CXInputPoints points = m_RevisePoints;
  // The receiver still needs its release when the reviser yields no points, and points.back()
  // below needs a non-empty list.
  if (points.empty()) {
    receiver->OnMouseLButtonUp(flags, lpd);
    return;
  }
  // Three points give two drags here, and the third becomes the release.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    _CX_INPUT_DATA p = points[i];
    receiver->OnMouseLDrag(flags, &p);
  }
  _CX_INPUT_DATA last = points.back();
  receiver->OnMouseLButtonUp(flags, &last);
}

void Canvex::OnMouseRButtonDown(unsigned flags, POINT* point) {
  m_EventCapture.OnMouseRButtonDown(flags, point);
  if (ICXGuiFrame* receiver = PickReceiver()) {
    CommandCallScope call(this);
    receiver->OnMouseRButtonDown(flags, point);
  }
}

void Canvex::OnMouseRButtonUp(unsigned flags, POINT* point) {
  m_EventCapture.OnMouseRButtonUp(flags, point);
  if (ICXGuiFrame* receiver = PickReceiver()) {
    CommandCallScope call(this);
    receiver->OnMouseRButtonUp(flags, point);
  }
}

void Canvex::SetSelectTool(ICXTool* tool) {
  // Picked while a tool-shift key is held, the tool is the user's choice:
  // the key's release switches nothing back.
  if (m_IsToolShift) m_pToolShiftTool = nullptr;
  m_ToolMG.SetSelectTool(tool);
}

// Returns true only when the key started a command or a tool shift; the receiver gets the key
// either way. A shortcut match rules out a tool shift, even if its command is not installed.
bool Canvex::OnKeyboardDown(unsigned key, unsigned modifiers) {
  m_EventCapture.OnKeyboardDown(key, modifiers);
  const uint32_t code = CXComposeKeyCode(key, modifiers);
  bool used = false;
  std::string name;
  if (m_KeyMap.GetShortCutCmd(code, name)) {
    // A binding to a command that is not installed does nothing: the
    // running command goes on.
    name.resize(std::min<std::size_t>(name.size(), CX_MODULE_NAME_SIZE - 1));
    if (CXCommandMG::GetCommandID(name.c_str()) >= 0) {
      RunCommandAsync(name.c_str(), nullptr);
      used = true;
    }
  } else if (!m_IsToolShift && m_KeyMap.GetToolShiftName(code, name)) {
    name.resize(std::min<std::size_t>(name.size(), CX_MODULE_NAME_SIZE - 1));
    // Only a tool that is loaded is shifted to; the user never ends up
    // without a tool because a binding names one that is missing.
    if (ICXTool* tool = m_ToolMG.GetCXToolFromName(name.c_str())) {
      m_ToolMG.SetSelectTool(tool);
      m_pToolShiftTool = tool;
      m_ToolShiftStartTime = (m_TickSource ? m_TickSource : platform::TickMs)();
      // While this is set, the repeats of a held key skip the tool-shift branch and do not restart
      // the measured time.
      m_IsToolShift = true;
      used = true;
    }
  }
  // Picked after the shift, so a newly selected tool receives this key unless a command is
  // running.
  if (ICXGuiFrame* receiver = PickReceiver()) {
    CommandCallScope call(this);
    receiver->OnKeyboardDown(key, modifiers);
  }
  return used;
}

void Canvex::OnKeyboardUp(unsigned key, unsigned modifiers) {
  m_EventCapture.OnKeyboardUp(key, modifiers);
  // With toolshift_time at 300, a release after 301 ms returns to the previous tool, while one at
  // 300 ms keeps the shifted tool. A tool selected in between is kept too.
  if (m_IsToolShift) {
    const uint32_t now = (m_TickSource ? m_TickSource : platform::TickMs)();
    // Held long, the key switched the tool only while down.
    if (platform::ElapsedMs(m_ToolShiftStartTime, now) > m_Config.toolshift_time &&
        m_pToolShiftTool != nullptr && m_ToolMG.GetSelectTool() == m_pToolShiftTool) {
      if (ICXTool* prev = m_ToolMG.GetPrevSelectTool()) m_ToolMG.SetSelectTool(prev);
    }
    m_IsToolShift = false;
  }
  if (ICXGuiFrame* receiver = PickReceiver()) {
    CommandCallScope call(this);
    receiver->OnKeyboardDown(key, modifiers);
  }
}

// The two locks are held one after the other, not together. The command draws first, so the tool's
// drawing lands over it.
void Canvex::OnDraw(HDC hdc) {
  {
    CriticalSectionLock lock(m_RunningCommandLock);
    if (m_pRunningCommand != nullptr) m_pRunningCommand->OnDraw(hdc);
  }
  CriticalSectionLock lock(m_SelectToolLock);
  if (ICXTool* tool = m_ToolMG.GetSelectTool()) tool->OnDraw(hdc);
}

// Replay delivers into the facade's own handlers.
class Canvex::InputCaptureTarget : public ICXEventCaptureTarget {
 public:
  explicit InputCaptureTarget(Canvex* cx) : cx_(cx) {}
  void OnMouseLButtonDown(unsigned f, _CX_INPUT_DATA* d) override { cx_->OnMouseLButtonDown(f, d); }
  void OnMouseMove(unsigned f, _CX_INPUT_DATA* d) override { cx_->OnMouseMove(f, d); }
  void OnMouseLButtonUp(unsigned f, _CX_INPUT_DATA* d) override { cx_->OnMouseLButtonUp(f, d); }
  bool OnKeyboardDown(unsigned k, unsigned m) override { return cx_->OnKeyboardDown(k, m); }
  void OnKeyboardUp(unsigned k, unsigned m) override { cx_->OnKeyboardUp(k, m); }
  ICXGuiFrame* GetInputReceiver() override { return cx_->PickReceiver(); }

 private:
  Canvex* cx_;
};

// Replayed events take the same path as live ones, coordinate conversion included, and act on the
// current receiver and document.
bool Canvex::PlayEventCapture(const char* path) {
  InputCaptureTarget target(this);
  return m_EventCapture.PlayCapture(path, &target);
}

void Canvex::SelectInputRevise(const char* name) {
  const std::string text = name ? name : "";
  const std::size_t n = std::min(text.size(), CX_CONFIG_TEXT_SIZE - 1);
  text.copy(m_Config.input_revise, n);
  // std::string::copy writes no terminator; n is at most CX_CONFIG_TEXT_SIZE - 1, which leaves
  // room for it.
  m_Config.input_revise[n] = '\0';
  m_InputReviseMG.SelectInputRevise(name);
}
