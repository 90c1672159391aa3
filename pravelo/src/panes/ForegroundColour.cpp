/*
 * Wraps the engine's colour change in the listener's mute flag, which is false afterwards whatever
 * it was before.
 */
#include "panes/ForegroundColour.h"

#include "canvex/Canvex.h"
#include "canvex/CanvexEventListener.h"

void SetForegroundColourMuted(Canvex* engine, CanvexEventListener* self, TskPixel32 colour) {
  self->m_IsMute = true;
  engine->SetSelectFGColor(colour);
  self->m_IsMute = false;
}
