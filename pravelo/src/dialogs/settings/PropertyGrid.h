#pragma once
// A small property grid: groups of named properties, each with its editor
// in the value column, and a description area below that shows the name and
// the description of the chosen property. The settings pages use it with a
// colour property and an integer property.
//
// GUI thread only; knows nothing of the engine. The editors handed to
// AddProperty become children of the grid.

#include <functional>

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class PropertyGrid : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyGrid(QWidget* parent = nullptr);

  QTreeWidgetItem* AddGroup(const QString& name);
  // A row under the group; the editor shows in the value column.
  QTreeWidgetItem* AddProperty(QTreeWidgetItem* group, const QString& name, const QString& description,
                               QWidget* editor);
  QTreeWidget* Tree() const { return m_Tree; }
  // The description area's text: the chosen property's name and description.
  QString DescriptionText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowDescription(QTreeWidgetItem* item);

  QTreeWidget* m_Tree;
  QLabel* m_Name;
  QLabel* m_Description;
};

// The value of a colour property: a swatch and the colour's numbers, and a
// button that opens the choices: a grid of colours, "Default" (the automatic
// colour) and "Other..." (the colour dialog).
class ColorPropertyEdit : public QWidget {
  Q_OBJECT
 public:
  ColorPropertyEdit(const QColor& color, const QColor& automatic, QWidget* parent = nullptr);

  QColor Color() const { return m_Color; }
  void SetColor(const QColor& color);
  // Changed from the colour the editor was made with, or last applied.
  bool IsModified() const { return m_Color != m_Original; }
  // The colour shown is the one in force now (after 適用).
  void SetUnmodified() { m_Original = m_Color; }
  QToolButton* Button() const { return m_Button; }
  QMenu* Choices() const { return m_Menu; }
  // Opens the colour dialog ("Other..."); tests replace it.
  std::function<QColor(const QColor& initial)> m_AskColor;

 signals:
  void ColorChanged(const QColor& color);

 private:
  void ShowColor();

  QColor m_Color;
  QColor m_Original;
  QColor m_Automatic;
  QLabel* m_Swatch;
  QLabel* m_Text;
  QToolButton* m_Button;
  QMenu* m_Menu;
};

// The value of an integer property: a spin box from `min` to `max`.
class IntPropertyEdit : public QWidget {
  Q_OBJECT
 public:
  IntPropertyEdit(int value, int min, int max, QWidget* parent = nullptr);
  int Value() const;
  // Changed from the value the editor was made with, or last applied.
  bool IsModified() const { return Value() != m_Original; }
  // The value shown is the one in force now (after 適用).
  void SetUnmodified() { m_Original = Value(); }
  QSpinBox* SpinBox() const { return m_Spin; }

 private:
  QSpinBox* m_Spin;
  int m_Original;
};
