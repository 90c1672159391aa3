// Redoes the step undone last in the active document.
#include "../common/ActiveFileCommand.h"

namespace {
void Step(ImgFile& file) { file.Redo(1); }
}  // namespace

CX_ACTIVE_FILE_COMMAND("Forestep", "やり直し", &Step)
