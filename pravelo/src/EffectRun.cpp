#include "EffectRun.h"

#include <exception>

#include "EffectEditDialog.h"
#include "canvex/FailedOperation.h"
#include "canvex/HistoryMark.h"
#include "canvex/IEffect.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgMask.h"
#include "canvex/RedoStepsAside.h"
#include "canvex/UpdateData.h"

namespace {

// Shows the document's selection in the given style. The style is read only
// as the canvas is drawn: the selection's area is drawn again, or it would
// keep the old style until something else there changed.
void ShowSelectionAs(ImgFile& file, int type) {
  file.SetMaskDrawType(type);
  if (file.GetMaskState() != MASK_STATE_EXIST) return;
  _UPDATE_DATA* update = file.CreateUpdateData();
  file.GetMaskRect(&update->rect);
  update->whole_area = false;
  file.PushUpdateData(update);
}

// Puts the document's selection display back when the run ends.
class MaskDrawTypeScope {
 public:
  MaskDrawTypeScope(ImgFile& file, int type) : m_File(file), m_Saved(file.GetMaskDrawType()) {
    ShowSelectionAs(m_File, type);
  }
  ~MaskDrawTypeScope() { ShowSelectionAs(m_File, m_Saved); }
  MaskDrawTypeScope(const MaskDrawTypeScope&) = delete;
  MaskDrawTypeScope& operator=(const MaskDrawTypeScope&) = delete;

 private:
  ImgFile& m_File;
  int m_Saved;
};

}  // namespace

EffectRunResult RunEffectOnDocument(IEffect* effect, const std::shared_ptr<ImgFile>& file, QWidget* parent,
                                    const QString& caption) {
  if (effect == nullptr || !file) return EffectRunResult::kRefused;
  // Only the selection's outline shows over the effect's result.
  MaskDrawTypeScope outline(*file, MASK_DRAW_TYPE_OUTLINE);
  const HistoryMark before(*file);
  // The effect's step would delete the steps the user can redo; a run that
  // keeps nothing gives them back.
  const RedoStepsAside redo_steps(*file);
  try {
    // A refusing effect has told the user why.
    if (!effect->Init(file)) return EffectRunResult::kRefused;
  } catch (const std::exception& e) {
    // Init ran short part way (of memory, typically): what it prepared and
    // recorded goes, and the document stays as it was.
    effect->End(file);
    TakeBackStepSince(*file, before);
    AlertFailedOperation(e);
    return EffectRunResult::kFailed;
  }
  CX_EffectEditDialog dialog;
  dialog.SetCaption(caption);
  const int result = dialog.CreateDialogBox(nullptr, parent, file, effect);
  effect->End(file);
  // Cancel takes back the effect's own step, and it cannot be redone; so does
  // an application that failed (it has told the user), whose result may be
  // half made. The steps the user could redo before come back.
  if (result != IEffectEditDialog::kOK) TakeBackStepSince(*file, before);
  switch (result) {
    case IEffectEditDialog::kOK: return EffectRunResult::kOK;
    case IEffectEditDialog::kCancel: return EffectRunResult::kCancel;
    default: return EffectRunResult::kFailed;
  }
}
