#include "canvex/RedoStepsAside.h"

#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"

namespace {

const ImgFileHandle* NewestOf(const ImgFile& file) {
  return file.GetUndoHandleAt(static_cast<int>(file.GetUndoHandleSize()) - 1);
}

}  // namespace

RedoStepsAside::RedoStepsAside(ImgFile& file)
    : m_File(file), m_Newest(NewestOf(file)), m_Steps(file.TakeRedoHandles()) {}

RedoStepsAside::~RedoStepsAside() {
  // The same newest entry means the pixels are as the steps left them; a full
  // history may have dropped its oldest entry meanwhile, which changes nothing
  // the steps rely on.
  if (NewestOf(m_File) == m_Newest) {
    m_File.PutBackRedoHandles(std::move(m_Steps));
  } else {
    for (ImgFileHandle* h : m_Steps) delete h;
  }
}
