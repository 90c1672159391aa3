// Lifetime, locks and listeners of a document.
#include "canvex/ImgFile.h"

#include <functional>
#include <utility>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "canvex/SynthFourCC.h"
#include "document/ImgFileEvents.h"
#include "document/UpdateRecords.h"
#include "document/ZeroPagesMat.h"


std::shared_ptr<ImgFile> CreateCXImgFile() { return std::make_shared<ImgFile>(); }

ImgFile::ImgFile() = default;

ImgFile::~ImgFile() {
  EndOpenEdit();
  if (m_Inited) Close();
  ClearHistory();
  document_detail::DeleteRecords(m_ProcessingUpdateData);
  document_detail::DeleteRecords(m_IncomingUpdateData);
  m_SelectLayer.reset();
  m_SelectMask.reset();
  m_RootLayerGroup.reset();
}

std::recursive_mutex* ImgFile::LockOfBit(unsigned int bit) const {
  switch (bit) {
    case IMGFILE_LOCK_DRAW_IMG: return &m_DrawImgMutex;
    case IMGFILE_LOCK_DRAW_MASK_IMG: return &m_DrawMaskImgMutex;
    case IMGFILE_LOCK_DISPLAY_IMG: return &m_DisplayImgMutex;
    case IMGFILE_LOCK_UPDATE_DATA: return &m_UpdateDataMutex;
    case IMGFILE_LOCK_LAYER: return &m_LayerMutex;
    case IMGFILE_LOCK_MASK: return &m_MaskMutex;
    case IMGFILE_LOCK_EVENT: return &m_EventMutex;
    default: return nullptr;
  }
}

void ImgFile::ResourceLock(unsigned int bit) const {
  if (std::recursive_mutex* m = LockOfBit(bit)) m->lock();
}

void ImgFile::ResourceUnlock(unsigned int bit) const {
  if (std::recursive_mutex* m = LockOfBit(bit)) m->unlock();
}

void ImgFile::LockCycle() {
  m_CycleMutex.lock();
  m_CycleOwner.store(std::this_thread::get_id());
  ++m_CycleDepth;
}

void ImgFile::UnlockCycle() {
  // Only the thread that holds the cycle may end it.
  if (m_CycleOwner.load() != std::this_thread::get_id()) return;
  std::vector<std::shared_ptr<IImgLayer>> layers;
  bool file_updated = false;
  if (m_CycleDepth == 1) {
    // The items whose notice is due, children before their group.
    std::function<void(const std::shared_ptr<IImgLayer>&)> take = [&](const std::shared_ptr<IImgLayer>& item) {
      for (auto c = item->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) take(c);
      if (item->TakeUpdateNotice()) layers.push_back(item);
    };
    {
      Guard g(m_LayerMutex);
      if (m_RootLayerGroup) take(m_RootLayerGroup);
    }
    file_updated = std::exchange(m_UpdateNoticeDue, false);
    m_CycleOwner.store(std::thread::id());
  }
  --m_CycleDepth;
  m_CycleMutex.unlock();
  // Listeners may call back into the document and wait for other threads:
  // they run once this thread holds nothing of the document.
  for (const auto& l : layers) l->NotifyUpdateLayer();
  if (file_updated) FireEvent([](ImgFileEventListener* l) { l->OnUpdateImgFile(); });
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
  // Set up before it is published: the fourcc's listener walk takes the
  // event lock, which is never taken under the tree lock.
  root->Init(&canvas);
  root->SetOpen(true);
  root->SetParentLayer(nullptr);
  root->SetUnderLayer(nullptr);
  root->SetOverLayer(nullptr);
  root->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  root->ComposeOnRead();
  {
    Guard g(m_LayerMutex);
    m_RootLayerGroup = root;
  }
  {
    Guard g(m_MaskMutex);
    mask->Init(&canvas);
    m_SelectMask = mask;
  }
  {
    Guard g(m_UpdateDataMutex);
    m_AcceptUpdateData = true;
  }
  InitCanvasSize(size);
  return true;
}

bool ImgFile::InitCanvasSize(cv::Size size) {
  // Both images are made before anything changes: when the memory runs
  // short, the document keeps its size and images.
  const int rows = std::max(size.height, 0), cols = std::max(size.width, 0);
  // Recomposed tile by tile: large pages spare the walk of one small page per row.
  auto draw = std::make_unique<cv::Mat>(
      document_detail::ZeroPagesMat(rows, cols, CV_8UC4, document_detail::Pages::kLarge));
  // Without a selection the mask stays zero: its pages are never touched.
  auto draw_mask = std::make_unique<cv::Mat>(document_detail::ZeroPagesMat(rows, cols, CV_8UC1));
  LockCycle();  // never under a running cycle
  m_ImgSize = size;
  {
    Guard g(m_DrawImgMutex);
    m_DrawImg = std::move(draw);
  }
  {
    Guard g(m_DrawMaskImgMutex);
    m_DrawMaskImg = std::move(draw_mask);
  }
  UnlockCycle();
  return true;
}

void ImgFile::Close() {
  EndOpenEdit();  // while the entry and the document still stand
  m_Inited = false;
  LockCycle();  // waits for a cycle under way
  ClearHistory();
  {
    Guard g(m_DrawImgMutex);
    m_DrawImg.reset();
  }
  {
    Guard g(m_DrawMaskImgMutex);
    m_DrawMaskImg.reset();
  }
  {
    Guard g(m_DisplayImgMutex);
    m_DisplayImg.reset();
  }
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    m_HasTransformMat = false;
  }
  {
    Guard g(m_UpdateDataMutex);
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
  Guard g(m_EventMutex);
  m_EventListeners.Add(listener);
}

void ImgFile::DeleteEventListener(ImgFileEventListener* listener) {
  Guard g(m_EventMutex);
  m_EventListeners.Remove(listener);
}
