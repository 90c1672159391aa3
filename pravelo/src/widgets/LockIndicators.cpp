/*
 * Builds a row of three labels and enables or greys each one from the lock states it reads. An
 * application-wide event filter calls Refresh on key and activation events. The labels, the Lock
 * values and the array from ReadLockStates share one index order, so a change to one must be made
 * in all.
 */
#include "widgets/LockIndicators.h"

#include <QEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

LockIndicators::LockIndicators(QWidget* parent) : QWidget(parent) {
  setObjectName("LockIndicators");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  static const char* const kTexts[] = {"CAP", "NUM", "SCRL"};
  for (size_t i = 0; i < m_Labels.size(); ++i) {
    m_Labels[i] = new QLabel(QString::fromLatin1(kTexts[i]), this);
    m_Labels[i]->setFrameShape(QFrame::Panel);
    m_Labels[i]->setFrameShadow(QFrame::Sunken);
    m_Labels[i]->setAlignment(Qt::AlignCenter);
    m_Labels[i]->setMinimumWidth(m_Labels[i]->fontMetrics().horizontalAdvance("SCRL") + 8);
    row->addWidget(m_Labels[i]);
  }
  qApp->installEventFilter(this);
  Refresh();
}

LockIndicators::~LockIndicators() { qApp->removeEventFilter(this); }

void LockIndicators::Refresh() {
  m_On = ReadLockStates();
  for (size_t i = 0; i < m_Labels.size(); ++i) m_Labels[i]->setEnabled(m_On[i]);
}

bool LockIndicators::eventFilter(QObject* watched, QEvent* event) {
  // Once per key: at the window the event reaches first.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // isWindowType is true for a QWindow but not for a top-level QWidget, so later deliveries to
      // widgets are skipped.
      if (watched->isWindowType()) Refresh();
      break;
    case QEvent::ApplicationActivate:
      Refresh();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
