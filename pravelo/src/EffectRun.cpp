#include "EffectRun.h"

#include "EffectEditDialog.h"
#include "canvex/IEffect.h"
#include "canvex/ImgFile.h"

namespace {

// Where the undo history stands: its length and its newest entry. A new
// entry changes the newest one even when a full history drops its oldest.
struct HistoryMark {
  uint64_t size;
  const ImgFileHandle* newest;

  explicit HistoryMark(const ImgFile& file)
      : size(file.GetUndoHandleSize()),
        newest(file.GetUndoHandleAt(static_cast<int>(file.GetUndoHandleSize()) - 1)) {}
  bool operator==(const HistoryMark&) const = default;
};

// Puts the document's selection display back when the run ends.
class MaskDrawTypeScope {
 public:
  MaskDrawTypeScope(ImgFile& file, int type) : m_File(file), m_Saved(file.GetMaskDrawType()) {
    m_File.SetMaskDrawType(type);
  }
  ~MaskDrawTypeScope() { m_File.SetMaskDrawType(m_Saved); }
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
  // A refusing effect has told the user why.
  if (!effect->Init(file)) return EffectRunResult::kRefused;
  CX_EffectEditDialog dialog;
  dialog.SetCaption(caption);
  const int result = dialog.CreateDialogBox(nullptr, parent, file, effect);
  effect->End(file);
  // Cancel takes back the effect's own step, and it cannot be redone.
  if (result == IEffectEditDialog::kCancel && HistoryMark(*file) != before) {
    file->Undo(1);
    file->DiscardLastUndone();
  }
  switch (result) {
    case IEffectEditDialog::kOK: return EffectRunResult::kOK;
    case IEffectEditDialog::kCancel: return EffectRunResult::kCancel;
    default: return EffectRunResult::kFailed;
  }
}
