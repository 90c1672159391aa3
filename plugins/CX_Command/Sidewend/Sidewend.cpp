// Mirrors the active document's view left to right, or back.
#include "../common/ActiveFileCommand.h"
#include "ToolUpdate.h"

namespace {
// The view setters push nothing: the whole view is redrawn mirrored at once.
void Step(ImgFile& file) {
  file.SetSidewend(!file.IsSidewend());
  PushWholeFileUpdate(file);
}
}  // namespace

CX_ACTIVE_FILE_COMMAND("Sidewend", "左右反転", &Step)
