#include "io/PvdTreeOps.h"

#include <cstdio>

#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"

namespace pvd {

namespace {

class LoadEntry : public ImgFileHandle {
 public:
  LoadEntry() { std::snprintf(m_HandleName, sizeof m_HandleName, "%s", "PVDファイル読み込み"); }
  bool Do(std::weak_ptr<ImgFile>) override { return true; }
  void Redo(std::weak_ptr<ImgFile>) override {}
  void Undo(std::weak_ptr<ImgFile>) override {}
};

}  // namespace

std::shared_ptr<ImgLayer> AddNewLayer(const std::shared_ptr<ImgFile>& file, const RECT& rect) {
  const cv::Size canvas = file->GetImgSize();
  RECT rc = rect;
  if (rc.top == 0 && rc.bottom == 0) rc = RECT{0, 0, canvas.width, canvas.height};
  std::shared_ptr<ImgLayer> layer = CreateCXImgLayer(file);
  layer->Init(&rc);
  layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  if (!file->AddLayer(std::static_pointer_cast<IImgLayer>(layer))) return nullptr;
  file->SetSelectLayer(layer);
  return layer;
}

std::shared_ptr<ImgLayerGroup> AddNewGroup(const std::shared_ptr<ImgFile>& file) {
  const cv::Size canvas = file->GetImgSize();
  const RECT rc{0, 0, canvas.width, canvas.height};
  std::shared_ptr<ImgLayerGroup> group = CreateCXImgLayerGroup(file);
  group->Init(&rc);
  group->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  if (!file->AddLayer(group)) return nullptr;
  file->SetSelectLayer(std::static_pointer_cast<IImgLayer>(group));
  return group;
}

void RecordLoadEntry(const std::shared_ptr<ImgFile>& file) { file->DoImgFileHandle(new LoadEntry()); }

}  // namespace pvd
