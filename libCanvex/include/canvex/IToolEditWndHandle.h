#pragma once
// The tool options pane, implemented by the GUI. The engine clears it before
// handing it to the selected tool (ICXTool::OnSetToolEditWnd), which adds its
// option controls. Each control writes its value to the int whose address
// the tool passed; the tool reads that int when it needs the value, so the
// int must live as long as the tool (tools live until the process ends).
//
// GUI thread only.

class IToolEditWndHandle {
 public:
  IToolEditWndHandle() = default;
  IToolEditWndHandle(const IToolEditWndHandle&) = default;
  IToolEditWndHandle& operator=(const IToolEditWndHandle&) = default;
  virtual ~IToolEditWndHandle();

  // Removes every option control.
  virtual void ClearAllCtrl();
  // A labelled slider from min to max starting at set; writes its position to *change.
  virtual void AddTrackbar(const char* name, int min, int max, int set, int* change);
  // A combo box of the blend modes starting at index set; writes the
  // selected index to *change.
  virtual void AddLayerDrawModeComboBox(const char* name, int set, int* change);
};
