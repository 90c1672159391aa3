// Lifetime, locks and listeners of a document.
#include "canvex/ImgFile.h"

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "canvex/SynthFourCC.h"
#include "document/ImgFileEvents.h"
#include "document/UpdateRecords.h"

namespace {

int LockSlot(unsigned int bit) {
  switch (bit) {
    case IMGFILE_LOCK_DRAW_IMG: return 0;
    case IMGFILE_LOCK_DRAW_MASK_IMG: return 1;
    case IMGFILE_LOCK_DISPLAY_IMG: return 2;
    case IMGFILE_LOCK_UPDATE_DATA: return 3;
    case IMGFILE_LOCK_LAYER: return 4;
    case IMGFILE_LOCK_MASK: return 5;
    case IMGFILE_LOCK_EVENT: return 6;
    default: return -1;
  }
}

}  // namespace

std::shared_ptr<ImgFile> CreateCXImgFile() { return std::make_shared<ImgFile>(); }

ImgFile::ImgFile() = default;

ImgFile::~ImgFile() {
  if (m_Inited) Close();
  ClearHistory();
  document_detail::DeleteRecords(m_ProcessingUpdateData);
  document_detail::DeleteRecords(m_IncomingUpdateData);
  m_SelectLayer.reset();
  m_SelectMask.reset();
  m_RootLayerGroup.reset();
}

void ImgFile::ResourceLock(unsigned int bit) const {
  const int i = LockSlot(bit);
  if (i >= 0) m_Locks[i].lock();
}

void ImgFile::ResourceUnlock(unsigned int bit) const {
  const int i = LockSlot(bit);
  if (i >= 0) m_Locks[i].unlock();
}

void ImgFile::LockCycle() {
  m_CycleMutex.lock();
  m_CycleOwner.store(std::this_thread::get_id());
  ++m_CycleDepth;
}

void ImgFile::UnlockCycle() {
  // Only the thread that holds the cycle may end it.
  if (m_CycleOwner.load() != std::this_thread::get_id()) return;
  if (--m_CycleDepth == 0) m_CycleOwner.store(std::thread::id());
  m_CycleMutex.unlock();
}

bool ImgFile::Init(cv::Size size) {
  m_Inited = true;
  std::shared_ptr<ImgLayerGroup> root = CreateCXImgLayerGroup(shared_from_this());
  auto mask = std::make_shared<ImgMask>(weak_from_this());
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    m_HasTransformMat = true;
    m_TransformMat = cv::Matx33d::eye();
  }
  SetViewSize(100);
  SetSpindial(0.0);
  const cv::Point2d origin(0, 0);
  SetViewPos(&origin);

  const RECT canvas{0, 0, size.width, size.height};
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[4]);
    root->Init(&canvas);
    root->SetOpen(true);
    root->SetParentLayer(nullptr);
    root->SetUnderLayer(nullptr);
    root->SetOverLayer(nullptr);
    root->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
    m_RootLayerGroup = root;
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[5]);
    mask->Init(&canvas);
    m_SelectMask = mask;
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[3]);
    m_AcceptUpdateData = true;
  }
  InitCanvasSize(size);
  return true;
}

bool ImgFile::InitCanvasSize(cv::Size size) {
  LockCycle();  // never under a running cycle
  m_ImgSize = size;
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[0]);
    m_DrawImg = std::make_unique<cv::Mat>(std::max(size.height, 0), std::max(size.width, 0), CV_8UC4);
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[1]);
    m_DrawMaskImg = std::make_unique<cv::Mat>(cv::Mat::zeros(std::max(size.height, 0), std::max(size.width, 0), CV_8UC1));
  }
  UnlockCycle();
  return true;
}

void ImgFile::Close() {
  m_Inited = false;
  LockCycle();  // waits for a cycle under way
  ClearHistory();
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[0]);
    m_DrawImg.reset();
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[1]);
    m_DrawMaskImg.reset();
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[2]);
    m_DisplayImg.reset();
  }
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    m_HasTransformMat = false;
  }
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[3]);
    document_detail::DeleteRecords(m_ProcessingUpdateData);
    document_detail::DeleteRecords(m_IncomingUpdateData);
    m_AcceptUpdateData = false;
  }
  UnlockCycle();
}

void ImgFile::SetPath(const char* path) {
  m_HasPath = path != nullptr;
  m_Path = path ? path : "";
}

std::string ImgFile::GetPath() const { return m_Path; }

void ImgFile::AddEventListener(ImgFileEventListener* listener) {
  std::lock_guard<std::recursive_mutex> g(m_Locks[6]);
  m_EventListeners.Add(listener);
}

void ImgFile::DeleteEventListener(ImgFileEventListener* listener) {
  std::lock_guard<std::recursive_mutex> g(m_Locks[6]);
  m_EventListeners.Remove(listener);
}
