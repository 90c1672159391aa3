#pragma once
// An image effect with a parameter dialog, created for one use by the effect
// manager and released at its end; the GUI holds the object in between.
//
// Calling order: Init with the active document; when it returns true the
// dialog's CreateDialogBox, during which the dialog calls SetEditDialog with
// itself, then Edit once while it opens and again each time a slider ends a
// change; then End. The effect keeps the dialog pointer (not owned) only for
// the dialog's run.
//
// GUI thread only.

#include <memory>
#include <string>

class ImgFile;
class IEffectEditDialog;

class IEffect {
 public:
  IEffect() = default;
  IEffect(const IEffect&) = default;
  IEffect& operator=(const IEffect&) = default;
  virtual ~IEffect();

  virtual bool Init(std::shared_ptr<ImgFile> pFile);
  virtual void End(std::shared_ptr<ImgFile> pFile);
  // Applies the effect to the document with the current parameter values.
  virtual void Edit(std::shared_ptr<ImgFile> pFile) = 0;
  // Keeps the dialog, sets its progress range and adds the parameter sliders.
  virtual void SetEditDialog(IEffectEditDialog* pEditDialog) = 0;

 protected:
  std::string m_text;  // unused by the engine
};
