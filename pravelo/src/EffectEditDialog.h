#pragma once
// The effect parameter dialog: a modal Qt dialog with the sliders the effect
// adds, a progress bar the effect drives while it applies itself, and OK and
// Cancel. The effect applies itself once when the dialog opens and again each
// time the user lets go of a slider (mouse button or key released); while a
// slider is dragged only its value text follows.
//
// The effect applies itself (IEffect::Edit) on a BackgroundJob, so the
// window keeps answering and the progress bar moves:
// - a slider let go while an Edit runs asks that Edit to stop and applies
//   the new value when it has;
// - Cancel (also Escape and the window's close button) asks the running
//   Edit to stop and ends the dialog as soon as it has;
// - OK while an Edit runs ends the dialog when the Edit is done; the
//   sliders take no more input meanwhile, so what they show is what is kept;
// - an Edit that lets an exception out (memory ran short, say) is told to
//   the user by the job and ends the dialog as failed.
// The effect's integers are written only while no Edit runs; the dialog
// keeps the newest slider positions until then.
//
// Slider rows, in pixels of the dialog, for row n: the parameter name at
// (5, 50n + 5), the value right-aligned at (135, 50n + 5), the slider at
// (5, 50n + 25), 190 x 20. Row n has control id 3n; its label id + 4 and its
// value text id + 8 (kept as the widgets' "controlId" property). The
// dialog's "applying" property is true while an Edit runs.
//
// Threading: CreateDialogBox and AddTrackbar run on the GUI thread. The
// progress operations and IsStopRequested may be called from any thread
// while an Edit runs; they never touch a widget off the GUI thread.
// Ownership: one object serves one effect run: CreateDialogBox keeps the
// document and the borrowed effect until it returns, and returns only after
// the last Edit has ended; the dialog window and its sliders exist only
// during that call, so AddTrackbar and the progress operations do nothing
// outside it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "canvex/IEffectEditDialog.h"

class BackgroundJob;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

class CX_EffectEditDialog : public IEffectEditDialog {
 public:
  CX_EffectEditDialog();
  ~CX_EffectEditDialog() override;
  CX_EffectEditDialog(const CX_EffectEditDialog&) = delete;
  CX_EffectEditDialog& operator=(const CX_EffectEditDialog&) = delete;

  // The dialog's caption: the effect's name as the user chose it.
  void SetCaption(const QString& caption) { m_Caption = caption; }

  // hParent is the owning QWidget (may be null). Returns 1 for OK, 2 for
  // Cancel (also Escape and the window's close button), -1 without an effect
  // or after a failed Edit.
  int CreateDialogBox(HINSTANCE hInst, HWND hParent, std::shared_ptr<ImgFile> pFile,
                      IEffect* pEffect) override;
  void AddTrackbar(const char* name, int min, int max, int set, int* change) override;
  void SetProgRange(int min, int max) override;
  void SetProgStep(int step) override;
  void ProgStepIt() override;
  void SetProgPos(int pos) override;
  bool IsStopRequested() override;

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
    int position;     // the newest position, written to target while no Edit runs
    bool moved;       // the user moved it: until then the integer is the effect's own
  };
  // What the effect told the progress bar; guarded by m_ProgMutex.
  struct Progress {
    int min = 0, max = 100, pos = 0, step = 10;
  };
  enum class After { kNothing, kAccept, kReject };

  void OnSliderMoved(size_t row, int position);
  void OnTrackEnded();
  void StartEdit();
  void OnEditFinished();
  void Finish(After after);
  // Keeps the progress bar below the last slider row.
  void PlaceProgressBar();
  // Shows the progress model on the bar (GUI thread).
  void ShowProgress();
  void ChangeProgress(const std::function<void(Progress&)>& change);
  void WriteSliderValues();

  QString m_Caption;
  QDialog* m_Dialog = nullptr;          // owned while CreateDialogBox runs
  QProgressBar* m_Progress = nullptr;   // child of m_Dialog
  QPushButton* m_OK = nullptr;          // child of m_Dialog
  HINSTANCE m_Instance = nullptr;       // passed through, unused
  std::shared_ptr<ImgFile> m_File;      // held while CreateDialogBox runs
  IEffect* m_Effect = nullptr;          // borrowed
  std::unique_ptr<BackgroundJob> m_Job;
  bool m_EditAgain = false;             // a slider changed while an Edit ran
  std::atomic<bool> m_EditFailed{false};  // an Edit let an exception out
  After m_After = After::kNothing;      // how the dialog ends once no Edit runs
  int m_RowCount = 0;
  int m_NextCtrlId = 0;
  std::vector<SliderRecord> m_Sliders;
  std::mutex m_ProgMutex;
  Progress m_Prog;
};
