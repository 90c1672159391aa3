// The layer-tree entry points of a document and the selected layer.
#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/OutputError.h"
#include "document/ImgFileEvents.h"

namespace {

ImgLayerGroup* AsGroup(const std::shared_ptr<IImgLayer>& l) {
  return l && l->GetLayerType() == LAYER_TYPE_GROUP ? static_cast<ImgLayerGroup*>(l.get()) : nullptr;
}

// Whether layer may join the tree under root: there is a tree and the layer
// is not in it yet (logged).
bool MayJoin(const std::shared_ptr<ImgLayerGroup>& root, const IImgLayer* layer) {
  if (!root) return false;
  if (root->Contains(layer)) {
    OutputError::PushLog(LOG_LEVEL_1, "ImgFile::AddLayer() the layer is already in the tree");
    return false;
  }
  return true;
}

void Recount(ImgLayerGroup* root) {
  root->CountNumOfChildLayers();
  root->CountMaxLayerIndex();
}

}  // namespace

bool ImgFile::AddLayer(std::shared_ptr<ImgLayerGroup> group) {
  return AddLayer(std::static_pointer_cast<IImgLayer>(group));
}

bool ImgFile::AddLayer(std::shared_ptr<IImgLayer> layer) {
  if (!layer) return false;
  int idx = -1;
  int group_max = -1;
  {
    Guard g(m_LayerMutex);
    std::shared_ptr<ImgLayerGroup> root = m_RootLayerGroup;
    if (!MayJoin(root, layer.get())) return false;
    std::shared_ptr<IImgLayer> s = m_SelectLayer.lock();
    bool ok = false;
    if (!s || s == root || !root->Contains(s.get())) {
      ok = root->AddLayer(layer);
    } else if (auto* sg = AsGroup(s)) {
      ok = sg->AddLayer(layer);
    } else {
      auto parent = std::static_pointer_cast<ImgLayerGroup>(s->GetParentLayer().lock());
      ok = parent && parent->AddLayer(layer, parent->GetLayerIndex(s) + 1);
    }
    if (!ok) return false;
    Recount(root.get());
    idx = root->GetLayerIndex(layer);
    if (auto* lg = AsGroup(layer)) group_max = lg->GetMaxLayerIndex();
  }
  const bool is_group = AsGroup(layer) != nullptr;
  FireEvent([&](ImgFileEventListener* l) {
    if (is_group) l->OnAddLayer(nullptr, idx - group_max - 2);
    l->OnAddLayer(layer, idx);
  });
  return true;
}

bool ImgFile::AddLayer(std::shared_ptr<IImgLayer> layer, int index) {
  if (!layer) return false;
  int idx = -1;
  {
    Guard g(m_LayerMutex);
    std::shared_ptr<ImgLayerGroup> root = m_RootLayerGroup;
    if (!MayJoin(root, layer.get())) return false;
    if (!root->AddLayer(layer, index)) return false;
    Recount(root.get());
    idx = root->GetLayerIndex(layer);  // where it really landed
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnAddLayer(layer, idx); });
  return true;
}

bool ImgFile::RemoveLayer(std::shared_ptr<IImgLayer> layer) {
  if (!layer) return false;
  int top = 0;
  int n = 0;
  {
    Guard g(m_LayerMutex);
    std::shared_ptr<ImgLayerGroup> root = m_RootLayerGroup;
    if (!root) return false;
    const bool is_root = layer == root;
    if (!is_root) {
      top = root->GetLayerIndex(layer);
      if (top == -1) {
        OutputError::PushLog(LOG_LEVEL_1, "ImgFile::RemoveLayer() the layer is not in the tree");
        return false;
      }
    }
    // The selection never stays on a layer that leaves the tree.
    std::shared_ptr<IImgLayer> s = m_SelectLayer.lock();
    if (s && (s == layer || (AsGroup(layer) && AsGroup(layer)->Contains(s.get())))) m_SelectLayer.reset();
    if (is_root) {
      top = root->GetMaxLayerIndex() + 1;
      n = root->GetMaxLayerIndex() + 2;
      m_RootLayerGroup.reset();
    } else {
      n = AsGroup(layer) ? AsGroup(layer)->GetMaxLayerIndex() + 2 : 0;
      root->RemoveLayer(layer);
      Recount(root.get());
    }
  }
  FireEvent([&](ImgFileEventListener* l) {
    for (int k = 0; k <= n; ++k) l->OnDeleteLayer(layer, top - k);
  });
  return true;
}

void ImgFile::ChangeLayerLine(int from, int to) {
  if (from == to) return;
  {
    Guard g(m_LayerMutex);
    if (!m_RootLayerGroup) return;
    m_RootLayerGroup->ChangeLayerLine(from, to);
    Recount(m_RootLayerGroup.get());
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeLayerLine(from, to); });
}

void ImgFile::SetRootLayerGroup(std::shared_ptr<ImgLayerGroup> root) {
  {
    Guard g(m_LayerMutex);
    if (root) root->ComposeOnRead();
    m_RootLayerGroup = root;
  }
  if (!root) return;
  const int idx = root->GetMaxLayerIndex() + 1;
  std::shared_ptr<IImgLayer> as_layer = root;
  FireEvent([&](ImgFileEventListener* l) { l->OnAddLayer(as_layer, idx); });
}

std::shared_ptr<ImgLayerGroup> ImgFile::GetRootLayerGroup() const {
  Guard g(m_LayerMutex);
  return m_RootLayerGroup;
}

int ImgFile::GetLayerSize() const {
  Guard g(m_LayerMutex);
  return m_RootLayerGroup ? m_RootLayerGroup->GetNumOfChildLayers() : 0;
}

int ImgFile::GetLayerIndex(std::weak_ptr<IImgLayer> layer) const {
  Guard g(m_LayerMutex);
  return m_RootLayerGroup ? m_RootLayerGroup->GetLayerIndex(layer) : -1;
}

std::shared_ptr<IImgLayer> ImgFile::GetLayerAtIndex(int index) const {
  Guard g(m_LayerMutex);
  return m_RootLayerGroup ? m_RootLayerGroup->GetLayerAtIndex(index) : nullptr;
}

void ImgFile::SetSelectLayer(std::weak_ptr<IImgLayer> layer) {
  // The root group is no item a painter can pick: no row shows it, and the
  // layers pane would fade the whole picture with its opacity, which no file
  // keeps. Picking it picks nothing, which places new items alike, on top of
  // the root (the readers and the image size change build trees that way).
  if (const std::shared_ptr<ImgLayerGroup> root = GetRootLayerGroup();
      root && layer.lock() == std::static_pointer_cast<IImgLayer>(root)) {
    layer.reset();
  }
  std::shared_ptr<IImgLayer> cur = m_SelectLayer.lock();
  if (cur && cur == layer.lock()) return;
  m_SelectLayer = layer;
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeSelectLayer(layer); });
}
