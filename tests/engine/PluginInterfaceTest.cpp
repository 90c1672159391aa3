/*
 * Pins down what the plug-in base classes do when a plug-in overrides little or nothing: events
 * are ignored, queries give neutral answers, and copied tools share what they point to. Small
 * subclasses reach protected members or record calls, and the tests then use them through the
 * public interface. The last test follows an effect and its dialog through one full exchange.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXBrushPopupWnd.h"
#include "canvex/ICXCommand.h"
#include "canvex/ICXTool.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/IToolEditWndHandle.h"

namespace {

// Plug-ins that override nothing but their names.
class BareTool : public ICXTool {
 public:
  BareTool() {
    std::strcpy(m_name, "BareTool");
    std::strcpy(m_display_name, "素のツール");
  }
  Canvex* facade() const { return m_pCanvex; }
  void SetImage(const cv::Mat& img) { m_hButtonImg = img; }
};

class BareCommand : public ICXCommand {};

class CountingEffect : public IEffect {
 public:
  void Edit(std::shared_ptr<ImgFile>) override { ++edits; }
  void SetEditDialog(IEffectEditDialog* dlg) override { dialog = dlg; }
  int edits = 0;
  IEffectEditDialog* dialog = nullptr;
};

TEST(PluginInterfaces, ToolThatOverridesNothingIgnoresEveryEvent) {
  BareTool tool;
  // Calls go through the base pointer, as a host that knows only the interface would make them.
  ICXTool* t = &tool;
  _CX_INPUT_DATA in{10, 20, 0.5, 0, 1.5, 0.25};
  // The events receive a writable pointer, so this copy shows afterwards that no default handler
  // changed the input.
  const _CX_INPUT_DATA before = in;
  POINT pt{3, 4};
  EXPECT_FALSE(t->isRevise());
  EXPECT_EQ(t->GetReviseStepSize(&in), 1.0);
  EXPECT_EQ(t->GetInputDataFlag(), CX_INPUT_DATA_WINDOW_POS);
  t->OnDraw(nullptr);
  t->OnMouseMove(1, &in);
  t->OnMouseLButtonDown(1, &in);
  t->OnMouseLDrag(1, &in);
  t->OnMouseLButtonUp(1, &in);
  t->OnMouseRButtonDown(2, &pt);
  t->OnMouseRDrag(2, &pt);
  t->OnMouseRButtonUp(2, &pt);
  t->OnKeyboardDown('a', CX_KEY_MOD_CTRL);
  t->OnSelect();
  t->OnSetToolEditWnd(nullptr);
  t->OnNeutral();
  EXPECT_EQ(std::memcmp(&in, &before, sizeof in), 0);
  EXPECT_TRUE(t->GetButtonImg().empty());
  EXPECT_STREQ(t->GetName(), "BareTool");
  char buf[CX_MODULE_NAME_SIZE];
  t->GetDisplayName(buf);
  EXPECT_STREQ(buf, "素のツール");
}

TEST(PluginInterfaces, ToolCopiesShareImageFacadeAndLibrary) {
  BareTool a;
  cv::Mat img(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4));
  a.SetImage(img);
  // Made-up addresses that are only compared. The tools are destroyed with them still set, so
  // copying or destroying a tool must not use or release either one.
  a.SetCanvex(reinterpret_cast<Canvex*>(0x1234));
  a.SetDllHandle(reinterpret_cast<void*>(0x5678));
  BareTool b(a);
  BareTool c;
  c = a;
  for (BareTool* t : {&b, &c}) {
    // Copying a cv::Mat shares its pixels, so equal data pointers show that neither the copy
    // constructor nor the assignment cloned the image.
    EXPECT_EQ(t->GetButtonImg().data, img.data);
    EXPECT_EQ(t->facade(), a.facade());
    EXPECT_EQ(t->GetDllHandle(), a.GetDllHandle());
    EXPECT_STREQ(t->GetName(), "BareTool");
  }
}

TEST(PluginInterfaces, CommandThatOverridesNothingFinishesAtOnce) {
  BareCommand cmd;
  ICXCommand* c = &cmd;
  EXPECT_TRUE(c->Init(nullptr));
  EXPECT_EQ(c->Run(nullptr, nullptr), 0);
  c->End(nullptr);
  EXPECT_STREQ(c->GetName(), "");  // names start empty
}

TEST(PluginInterfaces, EffectDefaultsAndDialogHandOver) {
  class NullDialog : public IEffectEditDialog {
   public:
    // Plays a whole dialog session in one call: it registers itself with the effect, steps the
    // progress range, applies the effect once and reports OK. The image may be null because
    // CountingEffect never looks at it.
    int CreateDialogBox(HINSTANCE, HWND, std::shared_ptr<ImgFile> f, IEffect* e) override {
      e->SetEditDialog(this);
      SetProgRange(0, 10);
      ProgStepIt();
      e->Edit(f);
      return kOK;
    }
    void AddTrackbar(const char*, int, int, int, int*) override {}
  };
  CountingEffect effect;
  NullDialog dialog;
  EXPECT_TRUE(effect.Init(nullptr));
  EXPECT_EQ(dialog.CreateDialogBox(nullptr, nullptr, nullptr, &effect), IEffectEditDialog::kOK);
  effect.End(nullptr);
  EXPECT_EQ(effect.edits, 1);
  EXPECT_EQ(effect.dialog, &dialog);

  IToolEditWndHandle pane;
  // Handed to the base pane as a control's target; it must still be 7 afterwards, as the default
  // methods write nothing back.
  int v = 7;
  pane.ClearAllCtrl();
  pane.AddTrackbar("size", 1, 100, 5, &v);
  pane.AddLayerDrawModeComboBox("mode", 0, &v);
  EXPECT_EQ(v, 7);
  ICXBrushPopupWnd popup;
  popup.SetBrush(nullptr);
  popup.ShowPopup();
}

}  // namespace
