#pragma once
// A tool: a plug-in object that stays selected and receives input while no
// command runs. The tool manager creates each tool once at start-up through
// the library's CreateCXTool export and keeps it (and its library) until the
// manager ends, which frees it through the library's ReleaseCXTool.
//
// Selection: SetCanvex, then OnSelect on the new tool; OnNeutral on the tool
// that loses the selection; OnSetToolEditWnd whenever an options pane is
// attached or the selection changes (the pane was cleared just before).
//
// Fields: the button image is an image the tool owns and may replace on each
// GetButtonImg call (an empty image stands for none); the facade pointer is
// not owned (the facade outlives every tool); the library handle is set by
// the tool manager and not owned. Copies share all three.

#include <opencv2/core/mat.hpp>

#include "canvex/ICXGuiFrame.h"

class Canvex;
class IToolEditWndHandle;

class ICXTool : public ICXGuiFrame {
 public:
  ICXTool() = default;
  ICXTool(const ICXTool&) = default;
  ICXTool& operator=(const ICXTool&) = default;
  ~ICXTool() override;

  void SetDllHandle(void* handle) { m_hDllHandle = handle; }
  void* GetDllHandle() const { return m_hDllHandle; }

  // The image for the tool palette; empty when the tool has none.
  virtual cv::Mat GetButtonImg();
  virtual void OnSelect();
  virtual void OnNeutral();
  virtual void OnSetToolEditWnd(IToolEditWndHandle* pHandle);
  virtual void SetCanvex(Canvex* pCanvex);

 protected:
  cv::Mat m_hButtonImg;
  Canvex* m_pCanvex = nullptr;
  void* m_hDllHandle = nullptr;
};
