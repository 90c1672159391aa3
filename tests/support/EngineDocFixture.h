#pragma once
// A started engine for the command and effect tests: a fresh start folder that
// holds the command libraries a test names, alerts collected instead of shown,
// and (once a test asks for it) one document whose selected layer it works on.
// Edits go through the same history entries a tool would record. Everything
// runs on the test's thread; the fixture owns the engine, the document and the
// folder, which go in TearDown.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "platform/Alert.h"
#include "tesselkit/IplImageExt.h"

class EngineDocFixture : public ::testing::Test {
 protected:
  // Collects alerts, copies the named command libraries of the build's start
  // folder into the test's one and starts the engine there.
  void StartEngine(std::initializer_list<const char*> commands) {
    namespace fs = std::filesystem;
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    for (const char* name : commands) {
      const std::string file = std::string(name) + ".so";
      fs::copy_file(fs::path(CX_RUN_DIR) / "data" / "command_dll" / file, folder / file);
    }
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
  }
  // A new w x h document (`fill` may be null) keeping `history` undo steps;
  // its selected layer becomes layer_.
  void OpenDocument(int w, int h, const TskPixel32* fill, int history = 30) {
    w_ = w, h_ = h;
    doc_ = c_.CreateNewFile(w, h, fill);
    ASSERT_NE(doc_, nullptr);
    doc_->SetNumOfHistory(history);
    layer_ = doc_->GetSelectLayer().lock();
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override {
    layer_.reset();
    doc_.reset();
    c_.End();
    platform::SetAlertHook({});
  }

  // One history entry named `name` over r: `draw` paints the node's image
  // (node coordinates start at n->m_NodeRect), which is blended onto the
  // selected layer.
  void EditLayer(RECT r, const char* name, const std::function<void(EditNode*)>& draw) {
    auto* h = static_cast<EditLayerHandle*>(doc_->CreateImgFileHandle(IFH_EDIT_LAYER));
    h->SetHandleName(name);
    ASSERT_TRUE(doc_->DoImgFileHandle(h));
    EditNode* n = h->CreateEditNode(&r);
    ASSERT_NE(n, nullptr);
    n->m_BltRect = r;
    draw(n);
    h->PushEditNode(&r);
    h->EndEdit();
  }
  // The same over the whole document.
  void PaintLayer(const std::function<void(EditNode*)>& draw) { EditLayer(RECT{0, 0, w_, h_}, "paint", draw); }
  // One history entry that draws the selection inside `box` (node coordinates
  // start at the node's own rectangle, n->m_NodeRect).
  void EditSelection(RECT box, const std::function<void(EditNode*)>& draw) {
    auto* h = static_cast<EditMaskHandle*>(doc_->CreateImgFileHandle(IFH_EDIT_MASK));
    h->SetHandleName("select");
    ASSERT_TRUE(doc_->DoImgFileHandle(h));
    EditNode* n = h->CreateEditNode(&box);
    ASSERT_NE(n, nullptr);
    draw(n);
    h->PushEditNode(&box);
    h->EndEdit();
  }
  void SelectRect(RECT r) {
    EditSelection(r, [&](EditNode* n) {
      n->m_OverImg.RectFillMask(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                                r.bottom - r.top, 255);
    });
  }

  cv::Mat Pixels(const std::shared_ptr<IImgLayer>& layer) const {
    cv::Mat m = cv::Mat::zeros(h_, w_, CV_8UC4);
    layer->CopyLayerImage(&m, 0, 0, 0, 0, w_, h_, nullptr);
    return m;
  }
  cv::Mat Pixels() const { return Pixels(layer_); }
  // Undo and redo queue their changes; an update cycle applies them.
  void Cycle() {
    doc_->LockUpdateData();
    doc_->Update(nullptr, nullptr);
    doc_->ClearUpdateData();
    doc_->UnlockUpdateData();
  }
  void UndoOne() {
    doc_->Undo(1);
    Cycle();
  }

  TempDir dir_;
  std::vector<std::string> alerts_;
  Canvex c_;
  std::shared_ptr<ImgFile> doc_;
  std::shared_ptr<IImgLayer> layer_;
  int w_ = 0, h_ = 0;
};
