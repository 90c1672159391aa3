// Undoes the last step of the active document's history.
#include "../common/ActiveFileCommand.h"

namespace {
void Step(ImgFile& file) { file.Undo(1); }
}  // namespace

CX_ACTIVE_FILE_COMMAND("Backstep", "元に戻す", &Step)
