#include "canvex/RedoStepsAside.h"

#include <exception>
#include <limits>

#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"

namespace {

const ImgFileHandle* NewestOf(const ImgFile& file) {
  return file.GetUndoHandleAt(static_cast<int>(file.GetUndoHandleSize()) - 1);
}

}  // namespace

RedoStepsAside::RedoStepsAside(ImgFile& file)
    : m_File(file), m_Limit(file.GetNumOfHistory()), m_Newest(NewestOf(file)), m_Steps(file.TakeRedoHandles()) {
  // Room for the operation's step: a step taken back costs no older one.
  if (m_Limit < std::numeric_limits<unsigned int>::max()) m_File.SetNumOfHistory(m_Limit + 1);
}

RedoStepsAside::~RedoStepsAside() {
  // The same newest entry means the pixels are as the steps left them.
  if (NewestOf(m_File) == m_Newest) {
    m_File.PutBackRedoHandles(std::move(m_Steps));
  } else {
    for (ImgFileHandle* h : m_Steps) delete h;
  }
  // A kept step drops the oldest one here, as recording it would have. The
  // drop runs an update cycle first; one that runs short of memory leaves the
  // history one step longer, which is no reason to end the program here.
  try {
    m_File.SetNumOfHistory(m_Limit);
  } catch (const std::exception&) {
  }
}
