#pragma once
// One run of an effect on a document, as a double click in the effect pane
// starts it: the selection shows as an outline meanwhile, the effect prepares
// its edit (Init), the parameter dialog runs, the effect ends (End). OK keeps
// the edit. Cancel takes back one history step, but only when the effect
// recorded one during the run: an effect that applied nothing undoable leaves
// the user's own last step alone.
//
// GUI thread only. The effect is borrowed: the caller creates it before and
// releases it after the run.

#include <memory>

class IEffect;
class ImgFile;
class QWidget;

enum class EffectRunResult { kRefused, kOK, kCancel, kFailed };

// parent owns the dialog (may be null).
EffectRunResult RunEffectOnDocument(IEffect* effect, const std::shared_ptr<ImgFile>& file, QWidget* parent);
