#pragma once
// Shifts the document's selected layer as the layer-moving tool does: the
// total shift set at each drag step, the layer grown over the canvas at the
// release, then one update cycle.
#include <gtest/gtest.h>

#include <memory>

#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/NudgeplaneHandle.h"

inline void MoveLayerAsTheTool(const std::shared_ptr<ImgFile>& f, int dx, int dy) {
  auto* h = static_cast<NudgeplaneHandle*>(f->CreateImgFileHandle(IFH_NUDGEPLANE));
  ASSERT_TRUE(f->DoImgFileHandle(h));
  h->SetMove(dx / 2, dy / 2);
  h->PushWholeUpdate();
  h->SetMove(dx, dy);
  h->PushWholeUpdate();
  h->EndMove();
  h->PushWholeUpdate();
  f->RunUpdateCycle();
}
