// Mirrors the active document's view top to bottom, or back.
#include "../common/ActiveFileCommand.h"
#include "ToolUpdate.h"

namespace {
// The view setters push nothing: the whole view is redrawn mirrored at once.
void Step(ImgFile& file) {
  file.SetTopwend(!file.IsTopwend());
  PushWholeFileUpdate(file);
}
}  // namespace

CX_ACTIVE_FILE_COMMAND("Topwend", "上下反転", &Step)
