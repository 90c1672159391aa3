#pragma once
// How the colour panes set the engine's foreground colour: the pane's own
// facade listener is muted for the call, so the pane hears every other
// change of the colour but not its own.
//
// GUI thread only.

#include "tesselkit/TskPixel32.h"

class Canvex;
class CanvexEventListener;

void SetForegroundColourMuted(Canvex* engine, CanvexEventListener* self, TskPixel32 colour);
