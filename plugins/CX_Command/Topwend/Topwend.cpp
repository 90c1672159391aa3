// Mirrors the active document's view top to bottom, or back.
#include "../common/ActiveFileCommand.h"

namespace {
void Step(ImgFile& file) { file.SetTopwend(!file.IsTopwend()); }
}  // namespace

CX_ACTIVE_FILE_COMMAND("Topwend", "上下反転", &Step)
