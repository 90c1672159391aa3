#pragma once
// The effect parameter dialog: a modal Qt dialog with the sliders the effect
// adds, a progress bar the effect drives while it applies itself, and OK and
// Cancel. The effect applies itself once when the dialog opens and again each
// time the user lets go of a slider (mouse button or key released); while a
// slider is dragged only its value text and the effect's integer follow.
//
// Slider rows, in pixels of the dialog, for row n: the parameter name at
// (5, 50n + 5), the value right-aligned at (135, 50n + 5), the slider at
// (5, 50n + 25), 190 x 20. Row n has control id 3n; its label id + 4 and its
// value text id + 8 (kept as the widgets' "controlId" property).
//
// GUI thread only. One object serves one effect run: CreateDialogBox keeps
// the document and the borrowed effect until it returns; the dialog window
// and its sliders exist only during that call, so AddTrackbar and the
// progress operations do nothing outside it.

#include <memory>
#include <vector>

#include "canvex/IEffectEditDialog.h"

class QDialog;
class QLabel;
class QProgressBar;
class QSlider;
class QWidget;

class CX_EffectEditDialog : public IEffectEditDialog {
 public:
  CX_EffectEditDialog() = default;
  ~CX_EffectEditDialog() override;
  CX_EffectEditDialog(const CX_EffectEditDialog&) = delete;
  CX_EffectEditDialog& operator=(const CX_EffectEditDialog&) = delete;

  // hParent is the owning QWidget (may be null). Returns 1 for OK, 2 for
  // Cancel (also Escape and the window's close button), -1 without an effect.
  int CreateDialogBox(HINSTANCE hInst, HWND hParent, std::shared_ptr<ImgFile> pFile,
                      IEffect* pEffect) override;
  void AddTrackbar(const char* name, int min, int max, int set, int* change) override;
  void SetProgRange(int min, int max) override;
  void SetProgStep(int step) override;
  void ProgStepIt() override;
  void SetProgPos(int pos) override;

  static constexpr int kDialogWidth = 333;    // 222 dialog units
  static constexpr int kDialogHeight = 274;   // 169 dialog units
  static constexpr int kProgressTop = 251;    // 155 dialog units
  static constexpr int kProgressHeight = 23;  // 14 dialog units
  static constexpr int kRowPitch = 50;

 private:
  struct SliderRecord {
    int id;
    QSlider* slider;  // child of the dialog window
    QLabel* label;    // child of the dialog window
    QLabel* value;    // child of the dialog window
    int* target;      // the effect's integer, borrowed
  };

  void OnSliderMoved(const SliderRecord& record, int position);
  void OnTrackEnded();
  // Keeps the progress bar below the last slider row.
  void PlaceProgressBar();

  QDialog* m_Dialog = nullptr;          // owned while CreateDialogBox runs
  QProgressBar* m_Progress = nullptr;   // child of m_Dialog
  HINSTANCE m_Instance = nullptr;       // passed through, unused
  std::shared_ptr<ImgFile> m_File;      // held while CreateDialogBox runs
  IEffect* m_Effect = nullptr;          // borrowed
  int m_RowCount = 0;
  int m_NextCtrlId = 0;
  int m_ProgStep = 10;
  std::vector<SliderRecord> m_Sliders;
};
