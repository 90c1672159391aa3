#pragma once
// The brush edit dialog ("BrushEdit"), opened from a brush cell's menu in the
// brush pane without a modal loop, so several can be open, each on its own
// brush (choosing it again for a brush raises that brush's dialog). A sample
// stroke of the brush on top ("プレビュー"), then the tabs "基本"
// (CBrushBaseParamTabDialog) and "テクスチャ" (CBrushTextureParamTabDialog).
// Every change applies to the brush at once; OK keeps the changes, Cancel
// (or closing the window) puts back every parameter the brush had when the
// dialog opened. The dialog deletes itself when it closes.
//
// Round brushes show every parameter; picture brushes every one but the
// hardness.
//
// GUI thread only. The engine is borrowed; the dialog and its tabs hold the
// brush by shared pointer, so it stays alive while the dialog is open even
// when it is deleted from its group.

#include <memory>

#include <QDialog>

class CBrushBaseParamTabDialog;
class CBrushPreviewFrame;
class CBrushTextureParamTabDialog;
class CXBrush;
class Canvex;
class QTabWidget;

class CCXEMBrushEditDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPreviewWidth = 360;
  static constexpr int kPreviewHeight = 64;

  CCXEMBrushEditDialog(std::shared_ptr<CXBrush> brush, Canvex* engine, QWidget* parent);
  ~CCXEMBrushEditDialog() override;

  std::shared_ptr<CXBrush> Brush() const { return m_Brush; }
  QTabWidget* Tabs() const { return m_Tabs; }
  CBrushBaseParamTabDialog* BaseTab() const { return m_Base; }
  CBrushTextureParamTabDialog* TextureTab() const { return m_Texture; }
  CBrushPreviewFrame* Preview() const { return m_Preview; }

  void reject() override;

 private:
  std::shared_ptr<CXBrush> m_Brush;
  QTabWidget* m_Tabs;
  CBrushBaseParamTabDialog* m_Base;
  CBrushTextureParamTabDialog* m_Texture;
  CBrushPreviewFrame* m_Preview;
};
