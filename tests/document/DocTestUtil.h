#pragma once
// Small builders shared by the document tests.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/OutputError.h"
#include "canvex/SynthFourCC.h"

namespace doctest_util {

inline std::shared_ptr<ImgFile> NewDoc(int w, int h) {
  auto f = CreateCXImgFile();
  f->Init(cv::Size(w, h));
  return f;
}

inline std::shared_ptr<ImgLayer> NewLayer(const std::shared_ptr<ImgFile>& f, const char* name,
                                          RECT rect = RECT{0, 0, 0, 0}) {
  auto l = CreateCXImgLayer(f);
  if (rect.right == 0 && rect.bottom == 0) rect = RECT{0, 0, f->GetImgSize().width, f->GetImgSize().height};
  l->Init(&rect);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  l->SetName(name);
  return l;
}

inline std::shared_ptr<ImgLayerGroup> NewGroup(const std::shared_ptr<ImgFile>& f, const char* name) {
  auto g = CreateCXImgLayerGroup(f);
  RECT rect{0, 0, f->GetImgSize().width, f->GetImgSize().height};
  g->Init(&rect);
  g->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  g->SetName(name);
  return g;
}

inline std::string NameOf(const std::shared_ptr<IImgLayer>& l) {
  if (!l) return "-";
  std::string s(l->GetNameSize() + 1, '\0');
  l->GetName(s.data());
  s.resize(l->GetNameSize());
  return s;
}

// The flat slots of the root, bottom up: names, "-" for a marker slot.
inline std::string Slots(const std::shared_ptr<ImgFile>& f) {
  auto root = f->GetRootLayerGroup();
  root->CountNumOfChildLayers();
  root->CountMaxLayerIndex();
  std::string s;
  for (int i = 0; i <= root->GetMaxLayerIndex(); ++i) {
    if (i) s += ' ';
    s += NameOf(root->GetLayerAtIndex(i));
  }
  return s;
}

// Starts the log once for the binary so that warnings can be captured.
inline void StartLog() {
  if (OutputError::m_IsInited) return;
  auto dir = std::filesystem::temp_directory_path() / ("cx_doc_test_log_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  OutputError::Init("test_document", dir.c_str(), LOG_LEVEL_0);
}

// A layer's rectangle as {left, top, right, bottom}, to compare whole.
using RectSides = std::array<int32_t, 4>;
inline RectSides LayerRectOf(const IImgLayer& layer) {
  RECT r;
  layer.GetLayerRect(&r);
  return {r.left, r.top, r.right, r.bottom};
}

inline _UPDATE_DATA* Rec(_UPDATE_DATA* d, RECT r, bool whole = false) {
  d->rect = r;
  d->whole_area = whole;
  return d;
}

// One full update cycle on the calling thread.
inline bool Cycle(const std::shared_ptr<ImgFile>& f) {
  RECT r{0, 0, 0, 0};
  f->LockUpdateData();
  bool changed = f->Update(nullptr, &r);
  f->ClearUpdateData();
  f->UnlockUpdateData();
  return changed;
}

}  // namespace doctest_util
