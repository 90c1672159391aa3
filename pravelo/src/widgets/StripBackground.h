#pragma once
// The light grey (230, 230, 230) background of the GUI's composite controls
// and button strips: the edit-slider, the label-combo, the palette pane's
// button strip and the navigator's view-control strip.
//
// GUI thread only.

class QWidget;

void SetStripBackground(QWidget* widget);
