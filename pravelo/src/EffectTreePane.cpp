/*
 * Fills a dock tree with the engine's effect names and turns a double click into one effect run.
 * The clicked item's text is the only key handed back to the engine, so an item must show exactly
 * the name CreateEffect looks up. RunEffect creates the effect, signals around the run and
 * releases the effect.
 */
#include "EffectTreePane.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "EffectRun.h"
#include "canvex/Canvex.h"
#include "canvex/IEffect.h"
#include "canvex/OutputError.h"

namespace {
// Display names travel in 256-byte buffers.
constexpr int kMaxNameBytes = 255;
}  // namespace

CEffectTreeWnd::CEffectTreeWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("エフェクト"), parent), m_Engine(engine) {
  setObjectName("EffectTreePane");
  m_Tree = new QTreeWidget(this);
  m_Tree->setObjectName("EffectTree");
  m_Tree->setHeaderHidden(true);
  m_Tree->setRootIsDecorated(true);
  // Effects run on a double click; they cannot be dragged out of the tree.
  m_Tree->setDragEnabled(false);
  m_Tree->setMouseTracking(true);
  for (const EffectTreeGroup& group : m_Engine->GetEffectTree()) {
    // A group whose effects are not installed offers nothing to run.
    if (group.effects.empty()) continue;
    auto* root = new QTreeWidgetItem(m_Tree, QStringList(QString::fromStdString(group.name)));
    for (const std::string& name : group.effects) {
      new QTreeWidgetItem(root, QStringList(QString::fromStdString(name)));
    }
  }
  setWidget(m_Tree);
  connect(m_Tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnItemDoubleClicked(item); });
}

void CEffectTreeWnd::OnItemDoubleClicked(QTreeWidgetItem* item) {
  // The limit counts UTF-8 bytes, not characters: 85 kana of 3 bytes make 255 and pass, 86 make
  // 258 and are refused.
  const QByteArray text = item ? item->text(0).toUtf8() : QByteArray();
  if (item == nullptr || text.size() > kMaxNameBytes) {
    OutputError::PushLog(LOG_LEVEL_2, "CEffectTreeWnd::OnNotify() ツリーの文字列が長すぎます。");
    return;
  }
  RunEffect(text.toStdString());
}

void CEffectTreeWnd::RunEffect(const std::string& display_name) {
  // A group item names no effect.
  IEffect* effect = m_Engine->CreateEffect(display_name.c_str());
  if (effect == nullptr) {
    OutputError::PushLog(LOG_LEVEL_1, "EffectMG::CreateEffect() return NULL");
    return;
  }
  // This shared pointer keeps the document alive until the signal after the run has been sent.
  if (std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile()) {
    emit RunStarting(file);
    const EffectRunResult result =
        RunEffectOnDocument(effect, file, parentWidget(), QString::fromStdString(display_name));
    // A refused run sends nothing here, so a RunStarting may have no counterpart.
    if (result == EffectRunResult::kCancel || result == EffectRunResult::kFailed) emit RunTookBackItsStep(file);
  }
  // Outside the if because the effect already exists when no document is found.
  m_Engine->ReleaseEffect(effect);
}
