// Mirrors the active document's view left to right, or back.
#include "../common/ActiveFileCommand.h"

namespace {
void Step(ImgFile& file) { file.SetSidewend(!file.IsSidewend()); }
}  // namespace

CX_ACTIVE_FILE_COMMAND("Sidewend", "左右反転", &Step)
