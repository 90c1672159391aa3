#pragma once
// One run of an effect on a document, as a double click in the effect pane
// starts it: the selection shows as an outline meanwhile, the effect prepares
// its edit (Init), the parameter dialog runs, the effect ends (End). OK keeps
// the edit. Cancel takes back one history step, but only when the effect
// recorded one during the run: an effect that applied nothing undoable leaves
// the user's own last step alone. A run whose Init or Edit fails (memory ran
// short, say) is told to the user and taken back the same way. A run that
// keeps nothing leaves the steps the user could redo as they were.
//
// GUI thread; the effect's Edit runs on the dialog's job (see
// EffectEditDialog.h), and the run returns after the last Edit has ended.
// The effect is borrowed: the caller creates it before and releases it
// after the run.

#include <memory>

#include <QString>

class IEffect;
class ImgFile;
class QWidget;

enum class EffectRunResult { kRefused, kOK, kCancel, kFailed };

// parent owns the dialog (may be null); caption names the effect in the
// dialog's title bar.
EffectRunResult RunEffectOnDocument(IEffect* effect, const std::shared_ptr<ImgFile>& file, QWidget* parent,
                                    const QString& caption = QString());
