#include "LoneAltFilter.h"

#include <QKeyEvent>

bool LoneAltFilter::eventFilter(QObject* watched, QEvent* event) {
  // The menu bar arms itself on the shortcut check of the Alt key's press
  // and opens on its release; without the check it never arms.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
    return true;
  }
  return QObject::eventFilter(watched, event);
}
