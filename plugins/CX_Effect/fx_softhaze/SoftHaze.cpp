// fx_softhaze: the Gaussian blur of the selected plain layer over the canvas,
// within the selection when there is one. One history entry per use; every
// Edit blurs the pixels as they were at Init with the current radius, and the
// blurred pixels replace the originals (weighted by the selection). Edit may
// run off the GUI thread: it reports progress per tile (from the blur's
// worker threads) and stops between tiles when the dialog asks it to.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>

#include "SoftHazeBlur.h"
#include "canvex/CXPluginExports.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditNode.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ResourceLockScope.h"
#include "canvex/OutputError.h"
#include "canvex/SynthFourCC.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRect.h"

namespace {

constexpr const char* kDisplayName = "ガウシアンフィルター";
constexpr int kInitialRadius = 3;

class fx_softhaze : public IEffect {
 public:
  ~fx_softhaze() override = default;

  bool Init(std::shared_ptr<ImgFile> pFile) override {
    m_radius = kInitialRadius;
    m_entry = nullptr;
    m_node = nullptr;
    if (!pFile) return false;
    std::shared_ptr<IImgLayer> selected = pFile->GetSelectLayer().lock();
    if (!selected) {
      OutputError::Alert("選択レイヤーがありません");
      return false;
    }
    auto layer = std::dynamic_pointer_cast<ImgLayer>(selected);
    if (!layer) {
      OutputError::Alert("編集可能なレイヤーではありません");
      return false;
    }
    // A hidden layer cannot take an edit that could be undone: refuse before
    // anything is recorded, so the history stays as it was.
    if (!layer->IsVisible()) {
      OutputError::Alert("レイヤーが表示されていません");
      return false;
    }
    RECT r;
    layer->GetLayerRect(&r);
    // The blur works on what the canvas shows. A layer moved and moved back
    // keeps the strip it uncovered, transparent, beyond the canvas edge;
    // blurred with it, an opaque picture would fade in along that edge alone.
    const cv::Size canvas = pFile->GetImgSize();
    const RECT whole{0, 0, canvas.width, canvas.height};
    RECT shown;
    AndRect(&r, &whole, &shown);
    r = shown;
    if (pFile->GetMaskState() != 1) {
      RECT mask_rect;
      pFile->GetMaskRect(&mask_rect);
      RECT both;
      AndRect(&r, &mask_rect, &both);
      r = both;
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
      // The layer or the selection lies off the canvas: nothing to blur.
      OutputError::PushLog(LOG_LEVEL_1, "fx_softhaze: empty working rectangle");
      return false;
    }
    m_rect = r;
    m_mask.release();
    if (pFile->GetMaskState() != 1) {
      m_mask = cv::Mat::zeros(h, w, CV_8UC1);
      pFile->CopyFileMask(r.left, r.top, w, h, &m_mask, 0, 0);
    }
    m_layer = layer;

    auto* entry = static_cast<EditLayerHandle*>(pFile->CreateImgFileHandle(IFH_EDIT_LAYER));
    if (entry == nullptr) return false;
    entry->SetHandleName(kDisplayName);
    // The node comes first: an entry without one would sit in the history
    // and take nothing back.
    EditNode* node = entry->CreateEditNode(&m_rect);
    if (node == nullptr) {
      pFile->ReleaseImgFileHandle(entry);
      OutputError::PushLog(LOG_LEVEL_2, "fx_softhaze: can't create the edit node");
      return false;
    }
    node->m_BltRect = m_rect;
    // The blurred pixels take the place of the originals, so a blurred edge
    // may grow more transparent than it was.
    node->m_SynthFourCC = SYNTH_FOURCC_COPY;
    pFile->DoImgFileHandle(entry);
    m_entry = entry;
    m_node = node;

    m_source = cv::Mat::zeros(h, w, CV_8UC4);
    layer->CopyLayerImage(&m_source, 0, 0, r.left, r.top, w, h, nullptr);
    m_blurred.create(h, w, CV_8UC4);
    return true;
  }

  void SetEditDialog(IEffectEditDialog* pEditDialog) override {
    m_dialog = pEditDialog;
    if (!m_dialog) return;
    m_dialog->SetProgRange(0, 100);
    m_dialog->SetProgPos(0);
    m_dialog->AddTrackbar("適用半径", 1, 150, kInitialRadius, &m_radius);
  }

  void Edit(std::shared_ptr<ImgFile>) override {
    if (m_entry == nullptr || m_node == nullptr || m_source.empty()) return;
    Progress(0);
    const int radius = m_radius < 1 ? 1 : (m_radius > 150 ? 150 : m_radius);
    const RECT& a = m_node->m_BltRect;
    const RECT& t = m_node->m_NodeRect;
    const int nx = a.left - t.left, ny = a.top - t.top;
    const cv::Mat* mask = m_mask.empty() ? nullptr : &m_mask;
    // Each tile goes into the node as soon as it is blurred, still in the
    // cache. The blur's band borders lie on the node's block rows, so tiles
    // copied on different threads never share a block.
    const int band_phase = ny + m_node->m_OverImg.y0;
    // The bar moves with the tiles; the copy into the history entry is the
    // last step. A run that is no longer wanted stops between tiles.
    const int tiles = std::max(1, softhaze::TileCountOf(m_source, radius, band_phase));
    // Tiles end on several threads: counting and telling under one lock keeps
    // the bar from stepping back when a slower thread reports a smaller count.
    std::mutex progress_lock;
    int done = 0;
    IEffectEditDialog* dialog = m_dialog;
    const auto stop = [dialog] { return dialog != nullptr && dialog->IsStopRequested(); };
    softhaze::BlurPremultiplied(
        m_source, m_blurred, radius, mask, band_phase,
        [&](const cv::Rect& tile) {
          {
            // The drawing thread may be applying the node meanwhile.
            const ResourceLockScope lock(*m_layer, LAYER_LOCK_EDIT_NODE);
            m_node->m_OverImg.ImgBlt(nx + tile.x, ny + tile.y, tile.width, tile.height, &m_blurred, tile.x, tile.y,
                                     IPLEXT_RASTER_CODE_COPY, mask, tile.x, tile.y);
          }
          const std::lock_guard<std::mutex> told(progress_lock);
          Progress(95 * ++done / tiles);
        },
        stop);
    if (stop()) return;
    m_entry->PushEditNode(&m_node->m_BltRect);
    Progress(100);
  }

  void End(std::shared_ptr<ImgFile>) override {
    if (m_entry != nullptr) m_entry->EndEdit();
    m_entry = nullptr;
    m_node = nullptr;
    m_dialog = nullptr;
    m_source.release();
    m_blurred.release();
    m_mask.release();
  }

 private:
  void Progress(int pos) {
    if (m_dialog) m_dialog->SetProgPos(pos);
  }

  int m_radius = kInitialRadius;
  cv::Mat m_source;
  cv::Mat m_blurred;
  cv::Mat m_mask;  // selection values over the working rectangle; empty without a selection
  std::shared_ptr<ImgLayer> m_layer;
  EditNode* m_node = nullptr;          // owned by the entry
  EditLayerHandle* m_entry = nullptr;  // owned by the document's history
  IEffectEditDialog* m_dialog = nullptr;
  RECT m_rect{0, 0, 0, 0};
};

}  // namespace

extern "C" {
int GetCXModule_ID() { return CX_MODULE_ID_EFFECT; }
IEffect* CreateCXEffect() { return new fx_softhaze; }
void ReleaseCXEffect(IEffect** pp) {
  delete *pp;
  *pp = nullptr;
}
void GetEffectDisplayNameJa(char* dst) { std::strcpy(dst, kDisplayName); }
}
