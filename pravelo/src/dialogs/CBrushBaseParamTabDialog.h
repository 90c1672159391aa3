#pragma once
// The "基本" tab of the brush edit dialog: the brush's radius (1 to 1250;
// a picture brush's working radius, as its picture fixes the nominal one)
// with the input that controls it, the input that controls the opacity, the
// hardness (round brushes only), the minimum radius and opacity and the dab
// spacing (1 to 800), all in whole percent where the brush keeps fractions.
// The inputs are "オフ", "筆圧", "回転", "傾き", "ランダム" (the control id
// is the item's index).
//
// Every change of a control goes to the brush at once, its own parameter
// only, so the brush tool, the brush pane and the previews follow while the
// dialog is open. The tab also follows the brush: a change made elsewhere
// (another dialog on the same brush) shows in its controls. Restore puts back
// the values the brush had when the tab was made.
//
// GUI thread only. The tab holds the brush by shared pointer, so the brush
// outlives the dialog even when it is deleted from its group meanwhile.

#include <memory>

#include <QWidget>

#include "canvex/CXBrush.h"

class QComboBox;
class QLineEdit;
class QSlider;

class CBrushBaseParamTabDialog : public QWidget, public CXBrushEventListener {
  Q_OBJECT
 public:
  // The sliders, in the order of the tab.
  enum Param { kRadius, kHardness, kMinRadius, kMinAlpha, kInterval, kParamCount };

  CBrushBaseParamTabDialog(std::shared_ptr<CXBrush> brush, QWidget* parent);
  ~CBrushBaseParamTabDialog() override;

  QSlider* Slider(Param p) const { return m_Sliders[p]; }
  QLineEdit* NumberBox(Param p) const { return m_Boxes[p]; }
  QComboBox* RadiusCtrlBox() const { return m_RadiusCtrl; }
  QComboBox* AlphaCtrlBox() const { return m_AlphaCtrl; }

  // Puts back the captured values, in the order radius, radius control,
  // opacity control, hardness, minimum radius, minimum opacity, spacing, and
  // last the working radius (the brush-size popup's, which setting the
  // radius overwrites).
  void Restore();

  // CXBrushEventListener: the brush changed elsewhere.
  void OnChangeBrushRadius(int, int) override { ShowBrush(); }
  void OnChangeBrushOrgRadius(int, int) override { ShowBrush(); }
  void OnChangeBrushHardness() override { ShowBrush(); }
  void OnChangeBrushParam() override { ShowBrush(); }

 private:
  struct Captured {
    int org_radius, hardness, min_radius, min_alpha, interval, radius;
    CX_BRUSH_CTRL_ID radius_ctrl, alpha_ctrl;
  };

  // Shows the brush's values in the controls without applying them.
  void ShowBrush();
  void Apply(Param p, int value);
  void ApplyCtrl(bool radius, int index);

  std::shared_ptr<CXBrush> m_Brush;
  Captured m_Captured{};
  QSlider* m_Sliders[kParamCount] = {};
  QLineEdit* m_Boxes[kParamCount] = {};
  QComboBox* m_RadiusCtrl = nullptr;
  QComboBox* m_AlphaCtrl = nullptr;
};
