#include "canvex/RedoStepsAside.h"

#include <algorithm>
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
    : m_File(file),
      m_Limit(file.GetNumOfHistory()),
      m_Size(file.GetUndoHandleSize()),
      m_Newest(NewestOf(file)),
      m_Steps(file.TakeRedoHandles()) {
  // No step goes while the operation runs: one taken back costs no older one.
  m_File.SetNumOfHistory(std::numeric_limits<unsigned int>::max());
}

RedoStepsAside::~RedoStepsAside() {
  // The same newest entry means the pixels are as the steps left them.
  const bool kept = NewestOf(m_File) != m_Newest;
  if (!kept) {
    m_File.PutBackRedoHandles(std::move(m_Steps));
  } else {
    for (ImgFileHandle* h : m_Steps) delete h;
  }
  // The kept steps drop the oldest ones here, as recording them would have:
  // the list grows up to the limit (a limit of 0 keeps the newest entry) and
  // never shrinks below its length at the start, which a redo may have taken
  // past the limit. The drop runs an update cycle first; one that runs short
  // of memory leaves the history longer, which is no reason to end the
  // program here.
  const uint64_t keep = kept ? std::max<uint64_t>(m_Size, std::max(m_Limit, 1u)) : m_File.GetUndoHandleSize();
  try {
    m_File.SetNumOfHistory(m_Limit, keep);
  } catch (const std::exception&) {
  }
}
