/*
 * Lays out a two-column tree with a description area below it, and the editors that sit in its
 * value column. The tree's current row drives the description: currentItemChanged leads to
 * ShowDescription, and eventFilter makes a row current when the user works in its editor. Each row
 * carries its description as item data, and each editor carries a pointer back to its row. The
 * editors keep an original value beside the present one, which is how a page can tell what was
 * modified.
 */
#include "dialogs/settings/PropertyGrid.h"

#include <algorithm>

#include <QColorDialog>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kDescriptionRole = Qt::UserRole + 1;

// The choices of the colour grid, eight to a row.
constexpr QRgb kPalette[] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
    0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
    0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
    0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
    0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};
constexpr int kPaletteColumns = 8;

QString SwatchStyle(const QColor& c) {
  return QStringLiteral("background-color: %1; border: 1px solid palette(dark);").arg(c.name());
}

}  // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_Tree = new QTreeWidget(this);
  m_Tree->setObjectName("propertyTree");
  m_Tree->setColumnCount(2);
  m_Tree->setHeaderHidden(true);
  m_Tree->setRootIsDecorated(true);
  m_Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  m_Tree->header()->setStretchLastSection(true);
  m_Tree->setColumnWidth(0, 170);
  layout->addWidget(m_Tree, 1);

  auto* description = new QWidget(this);
  description->setObjectName("description");
  description->setAutoFillBackground(true);
  auto* dl = new QVBoxLayout(description);
  dl->setContentsMargins(4, 4, 4, 4);
  m_Name = new QLabel(description);
  QFont bold = m_Name->font();
  bold.setBold(true);
  m_Name->setFont(bold);
  m_Description = new QLabel(description);
  m_Description->setWordWrap(true);
  m_Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  dl->addWidget(m_Name);
  dl->addWidget(m_Description, 1);
  description->setMinimumHeight(64);
  layout->addWidget(description);

  // The signal also passes the previous item, which the lambda leaves out. The item is null when
  // no row is current, and ShowDescription then empties both labels.
  connect(m_Tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ShowDescription(item); });
}

QTreeWidgetItem* PropertyGrid::AddGroup(const QString& name) {
  auto* item = new QTreeWidgetItem(m_Tree, QStringList(name));
  QFont bold = item->font(0);
  bold.setBold(true);
  item->setFont(0, bold);
  // Spanning and expanding act on the view, so the item has to be in the tree already;
  // constructing it with m_Tree as parent sees to that.
  item->setFirstColumnSpanned(true);
  item->setExpanded(true);
  return item;
}

// The editor must be complete when it is handed over: the filter goes only on the child widgets
// that exist at this moment. The children need it because focus and clicks arrive at the inner
// widget, such as the spin box, and not at the editor around it.
QTreeWidgetItem* PropertyGrid::AddProperty(QTreeWidgetItem* group, const QString& name,
                                           const QString& description, QWidget* editor) {
  auto* item = new QTreeWidgetItem(group, QStringList(name));
  item->setData(0, kDescriptionRole, description);
  m_Tree->setItemWidget(item, 1, editor);
  // Working in the editor chooses its row, so the description follows.
  editor->installEventFilter(this);
  for (QWidget* child : editor->findChildren<QWidget*>()) child->installEventFilter(this);
  editor->setProperty("propertyRow", QVariant::fromValue(static_cast<void*>(item)));
  group->setExpanded(true);
  // The whole name shows: a long one ("エディットウィンドウ背景色") was cut.
  const QAbstractItemView* view = m_Tree;  // the tree's own hint, public there
  // The column only ever grows: with 170 set, a hint of 120 changes nothing and one of 210 widens
  // it to 210. The group is expanded beforehand so that its rows count in the hint.
  m_Tree->setColumnWidth(0, std::max(m_Tree->columnWidth(0), view->sizeHintForColumn(0)));
  return item;
}

QString PropertyGrid::DescriptionText() const { return m_Name->text() + "\n" + m_Description->text(); }

void PropertyGrid::ShowDescription(QTreeWidgetItem* item) {
  m_Name->setText(item ? item->text(0) : QString());
  m_Description->setText(item ? item->data(0, kDescriptionRole).toString() : QString());
}

// Only the editor itself has the "propertyRow" property, so the walk climbs from the widget that
// got the event until it finds one, or stops at the grid. The event is not consumed; the editor
// still gets its click or focus.
bool PropertyGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
    for (QObject* o = watched; o != nullptr && o != this; o = o->parent()) {
      const QVariant row = o->property("propertyRow");
      if (row.isValid()) {
        m_Tree->setCurrentItem(static_cast<QTreeWidgetItem*>(row.value<void*>()));
        break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

ColorPropertyEdit::ColorPropertyEdit(const QColor& color, const QColor& automatic, QWidget* parent)
    : QWidget(parent), m_Color(color), m_Original(color), m_Automatic(automatic) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 0, 0);
  layout->setSpacing(4);
  m_Swatch = new QLabel(this);
  m_Swatch->setObjectName("swatch");
  m_Swatch->setFixedSize(24, 14);
  m_Text = new QLabel(this);
  m_Button = new QToolButton(this);
  m_Button->setObjectName("choose");
  m_Button->setText(QStringLiteral("..."));
  m_Button->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(m_Swatch);
  layout->addWidget(m_Text, 1);
  layout->addWidget(m_Button);

  m_Menu = new QMenu(this);
  m_Menu->setObjectName("colorChoices");
  auto* grid_action = new QWidgetAction(m_Menu);
  auto* grid = new QWidget(m_Menu);
  auto* gl = new QGridLayout(grid);
  gl->setContentsMargins(4, 4, 4, 4);
  gl->setSpacing(2);
  QPushButton* automatic_button = new QPushButton(QStringLiteral("Default"), grid);
  automatic_button->setObjectName("default");
  gl->addWidget(automatic_button, 0, 0, 1, kPaletteColumns);
  int i = 0;
  for (QRgb rgb : kPalette) {
    auto* chip = new QToolButton(grid);
    const QColor c(rgb);
    chip->setObjectName(QStringLiteral("chip_%1").arg(c.name()));
    chip->setFixedSize(16, 16);
    chip->setStyleSheet(SwatchStyle(c));
    chip->setToolTip(c.name());
    // Row 0 holds "Default", so the chips start at row 1: chip 10 lands in row 1 + 10 / 8 = 2,
    // column 2.
    gl->addWidget(chip, 1 + i / kPaletteColumns, i % kPaletteColumns);
    // A click on a widget inside a QWidgetAction does not close the menu by itself, so each
    // handler closes it. The colour is captured by value because c ends with the loop pass.
    connect(chip, &QToolButton::clicked, this, [this, c] {
      m_Menu->close();
      SetColor(c);
    });
    ++i;
  }
  QPushButton* other = new QPushButton(QStringLiteral("Other..."), grid);
  other->setObjectName("other");
  // The first row below the chips. With 40 chips the last index is 39, so this is 2 + 39 / 8 = 6;
  // using i in place of i - 1 would give 7 and skip a row.
  gl->addWidget(other, 2 + (i - 1) / kPaletteColumns, 0, 1, kPaletteColumns);
  grid_action->setDefaultWidget(grid);
  m_Menu->addAction(grid_action);
  m_Button->setMenu(m_Menu);

  connect(automatic_button, &QPushButton::clicked, this, [this] {
    m_Menu->close();
    SetColor(m_Automatic);
  });
  m_AskColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
  connect(other, &QPushButton::clicked, this, [this] {
    m_Menu->close();
    const QColor chosen = m_AskColor(m_Color);
    // Cancelling the colour dialog returns an invalid colour, which leaves the present one in
    // place.
    if (chosen.isValid()) SetColor(chosen);
  });
  ShowColor();
}

// Setting the colour already shown emits nothing. m_Original stays as it was, so going back to the
// original colour makes IsModified false again.
void ColorPropertyEdit::SetColor(const QColor& color) {
  if (color == m_Color) return;
  m_Color = color;
  ShowColor();
  emit ColorChanged(color);
}

void ColorPropertyEdit::ShowColor() {
  m_Swatch->setStyleSheet(SwatchStyle(m_Color));
  m_Text->setText(QStringLiteral("%1, %2, %3").arg(m_Color.red()).arg(m_Color.green()).arg(m_Color.blue()));
}

IntPropertyEdit::IntPropertyEdit(int value, int min, int max, QWidget* parent) : QWidget(parent), m_Original(value) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_Spin = new QSpinBox(this);
  // The range goes in before the value: a new spin box allows 0 to 99 and would cut a value of 300
  // down to 99.
  m_Spin->setRange(min, max);
  m_Spin->setValue(value);
  m_Spin->setFrame(false);
  layout->addWidget(m_Spin);
}

int IntPropertyEdit::Value() const { return m_Spin->value(); }
