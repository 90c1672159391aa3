#pragma once
// The "テクスチャ" tab of the brush edit dialog: "テクスチャを使用する" turns
// the brush's texture on and off, the list names the files of the texture
// folder, and the chosen texture shows at 256 x 256. Choosing a file or
// ticking the box gives the texture to the brush at once (the brush refuses
// unusable pictures with its own alerts, and the tab then shows it without
// a texture, the list still open for another file); unticking removes it.
// Restore puts back the texture the brush had when the tab was made (or none).
//
// GUI thread only. The engine is borrowed; the brush is held by shared
// pointer.

#include <memory>
#include <string>

#include <QImage>
#include <QWidget>

class CXBrush;
class Canvex;
class QCheckBox;
class QComboBox;
class QLabel;

class CBrushTextureParamTabDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPictureSize = 256;

  CBrushTextureParamTabDialog(std::shared_ptr<CXBrush> brush, Canvex* engine, QWidget* parent);

  QCheckBox* UseBox() const { return m_Use; }
  QComboBox* FileBox() const { return m_Files; }
  // The texture as shown (null when none is chosen or it cannot be read).
  const QImage& Picture() const { return m_Picture; }

  void Restore();

 signals:
  // The brush's texture changed through the tab.
  void TextureChanged();

 private:
  void ApplySelected();
  void OnUseClicked(bool checked);
  void ShowPicture();

  std::shared_ptr<CXBrush> m_Brush;
  Canvex* m_Engine;  // borrowed
  bool m_HadTexture = false;
  bool m_HadTextureRef = false;  // also true for a texture that did not load
  std::string m_SavedPath;
  QCheckBox* m_Use;
  QComboBox* m_Files;
  QLabel* m_PictureLabel;
  QImage m_Picture;
};
