/*
 * Sets the Window colour and turns on autoFillBackground, which makes a plain child widget paint
 * it.
 */
#include "widgets/StripBackground.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

void SetStripBackground(QWidget* widget) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, QColor(230, 230, 230));
  widget->setPalette(pal);
  widget->setAutoFillBackground(true);
}
