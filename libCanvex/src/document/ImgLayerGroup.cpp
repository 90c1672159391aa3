// The layer tree: counting, flat indexes, placement, linking and unlinking.
#include "canvex/ImgLayerGroup.h"

#include <algorithm>

namespace {

// The type tag is what makes the static_cast valid. The raw pointer is good only as long as the
// caller's shared_ptr holds the layer.
ImgLayerGroup* AsGroup(const std::shared_ptr<IImgLayer>& l) {
  return l && l->GetLayerType() == LAYER_TYPE_GROUP ? static_cast<ImgLayerGroup*>(l.get()) : nullptr;
}

}  // namespace

// A spot in the tree as found by FindPlace and used by LinkAt. With kOnly the group is empty and
// ref is null.
struct ImgLayerGroup::Place {
  enum Kind { kOnly, kBelow, kOnTop } kind;
  ImgLayerGroup* group;             // the group the layer is linked into
  std::shared_ptr<IImgLayer> ref;  // the item the layer goes below (kBelow) or above (kOnTop)
};

ImgLayerGroup::ImgLayerGroup(std::shared_ptr<ImgFile> file) : IImgLayer(std::weak_ptr<ImgFile>(file)) {}

ImgLayerGroup::~ImgLayerGroup() {
  // Free the children chain from the bottom without deep recursion.
  std::shared_ptr<IImgLayer> next = std::move(m_BottomChildLayer);
  // Each child owns the one above it, so letting the bottom one go would destroy the chain
  // recursively. The over link is moved out first, so each layer dies alone. A layer with another
  // owner ends the walk, and that owner keeps the rest of the chain.
  while (next && next.use_count() == 1) {
    std::shared_ptr<IImgLayer> after = std::move(next->m_OverLayer);
    next = std::move(after);
  }
}

std::shared_ptr<ImgLayerGroup> CreateCXImgLayerGroup(std::shared_ptr<ImgFile> file) {
  return std::make_shared<ImgLayerGroup>(std::move(file));
}

// Counts the items at every depth, a nested group as one plus its contents.
int ImgLayerGroup::CountNumOfChildLayers() {
  int n = 0;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    ++n;
    if (auto* g = AsGroup(c)) n += g->CountNumOfChildLayers();
  }
  m_NumOfChildLayers = n;
  return n;
}

// Returns the highest flat index, -1 when empty. A nested group takes an opening slot, its
// contents and a closing slot, so an empty one takes two. With A, a group G holding B and C, then
// D from the bottom up, G counts 1 and the whole counts 5: A 0, opening 1, B 2, C 3, G 4, D 5. The
// index methods read the stored counts of nested groups, so recount after the tree changes.
int ImgLayerGroup::CountMaxLayerIndex() {
  int i = -1;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (auto* g = AsGroup(c)) i += g->CountMaxLayerIndex() + 2;
    i += 1;
  }
  m_MaxLayerIndex = i;
  return i;
}

// A group's index is its closing slot. In the example above C has index 1 inside G, which opens at
// 1, giving 1 + 1 + 1 = 3. An expired or unfound layer gives -1.
int ImgLayerGroup::GetLayerIndex(std::weak_ptr<IImgLayer> layer) const {
  std::shared_ptr<IImgLayer> target = layer.lock();
  if (!target) return -1;
  int i = 0;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer, ++i) {
    if (auto* g = AsGroup(c)) {
      const int r = g->GetLayerIndex(target);
      if (r != -1) return i + 1 + r;
      i += g->m_MaxLayerIndex + 2;
    }
    if (c == target) return i;
  }
  return -1;
}

// The inverse of GetLayerIndex: index 3 becomes 3 - 1 - 1 = 1 inside G and yields C, and 4 yields
// G itself. Opening slots and indexes out of range give null.
std::shared_ptr<IImgLayer> ImgLayerGroup::GetLayerAtIndex(int index) const {
  if (index < 0) return nullptr;
  int i = 0;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer, ++i) {
    if (auto* g = AsGroup(c)) {
      if (index == i) return nullptr;  // the group's marker slot
      if (index <= i + 1 + g->m_MaxLayerIndex) return g->GetLayerAtIndex(index - i - 1);
      i += g->m_MaxLayerIndex + 2;
    }
    if (index == i) return c;
  }
  return nullptr;
}

// True for the group itself as well as for anything below it, which is what lets the callers
// refuse links that would form a cycle.
bool ImgLayerGroup::Contains(const IImgLayer* layer) const {
  if (layer == this) return true;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (c.get() == layer) return true;
    if (auto* g = AsGroup(c); g && g->Contains(layer)) return true;
  }
  return false;
}

// An opening slot means below the group, while its closing slot means on top of its contents: in
// the example 1 goes below G and 4 goes above C. Negative values count as 0, and values past the
// end land on top of the last child, where the loop always returns.
ImgLayerGroup::Place ImgLayerGroup::FindPlace(int k) {
  if (!m_BottomChildLayer) return Place{Place::kOnly, this, nullptr};
  if (k < 0) k = 0;
  int i = 0;
  for (auto c = m_BottomChildLayer;; c = c->m_OverLayer, ++i) {
    if (auto* g = AsGroup(c)) {
      if (k == i) return Place{Place::kBelow, this, c};
      if (k <= i + g->m_MaxLayerIndex + 2) return g->FindPlace(k - i - 1);
      i += g->m_MaxLayerIndex + 2;
    }
    if (k == i) return Place{Place::kBelow, this, c};
    if (!c->m_OverLayer) return Place{Place::kOnTop, this, c};
  }
}

void ImgLayerGroup::LinkAt(const Place& place, std::shared_ptr<IImgLayer> layer) {
  ImgLayerGroup* group = place.group;
  // The group must itself be owned by a shared_ptr, as CreateCXImgLayerGroup arranges.
  std::shared_ptr<IImgLayer> self = group->shared_from_this();
  switch (place.kind) {
    case Place::kOnly:
      layer->m_OverLayer.reset();
      layer->m_UnderLayer.reset();
      layer->m_ParentLayer = self;
      group->m_BottomChildLayer = layer;
      break;
    case Place::kBelow: {
      const std::shared_ptr<IImgLayer>& c = place.ref;
      std::shared_ptr<IImgLayer> d = c->m_UnderLayer.lock();
      layer->m_OverLayer = c;  // take hold of c before d lets go of it
      layer->m_UnderLayer = d;
      layer->m_ParentLayer = self;
      c->m_UnderLayer = layer;
      // With nothing below c, c was the bottom child, so the group's entry into the chain has to
      // change instead.
      if (d) {
        d->m_OverLayer = layer;
      } else {
        group->m_BottomChildLayer = layer;
      }
      break;
    }
    case Place::kOnTop:
      layer->m_OverLayer.reset();
      layer->m_UnderLayer = place.ref;
      layer->m_ParentLayer = self;
      place.ref->m_OverLayer = layer;
      break;
  }
}

namespace {

// Takes the layer out of its sibling chain. Its own links stay as they were.
void Unlink(const std::shared_ptr<IImgLayer>& layer) {
  std::shared_ptr<IImgLayer> under = layer->GetUnderLayer().lock();
  std::shared_ptr<IImgLayer> over = layer->GetOverLayer().lock();
  std::shared_ptr<IImgLayer> parent = layer->GetParentLayer().lock();
  if (under) under->SetOverLayer(over);
  if (over) over->SetUnderLayer(under);
  // Only the bottom child is held by the parent directly. If it was the sole child, over is null
  // and the group becomes empty.
  if (parent && parent->GetBottomChildLayer() == layer) parent->SetBottomChildLayer(over);
}

}  // namespace

bool ImgLayerGroup::AddLayer(std::shared_ptr<IImgLayer> layer) {
  if (!layer) return false;
  if (auto* g = AsGroup(layer); g && g->Contains(this)) return false;  // itself or an ancestor
  if (!m_BottomChildLayer) {
    LinkAt(Place{Place::kOnly, this, nullptr}, layer);
    return true;
  }
  auto top = m_BottomChildLayer;
  while (top->m_OverLayer) top = top->m_OverLayer;
  LinkAt(Place{Place::kOnTop, this, top}, layer);
  return true;
}

bool ImgLayerGroup::AddLayer(std::shared_ptr<IImgLayer> layer, int index) {
  if (!layer) return false;
  if (auto* g = AsGroup(layer); g && g->Contains(this)) return false;
  LinkAt(FindPlace(index), layer);
  return true;
}

// Searches depth first, so a layer inside a nested group is found from any ancestor.
bool ImgLayerGroup::RemoveLayer(std::shared_ptr<IImgLayer> layer) {
  if (!layer) return false;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    if (c == layer) {
      Unlink(layer);
      return true;
    }
    if (auto* g = AsGroup(c); g && g->RemoveLayer(layer)) return true;
  }
  return false;
}

void ImgLayerGroup::ChangeLayerLine(int from, int to) {
  if (from == to) return;
  std::shared_ptr<IImgLayer> item = GetLayerAtIndex(from);
  if (!item) return;
  ChangeLayerLine(item, to);
}

void ImgLayerGroup::ChangeLayerLine(std::shared_ptr<IImgLayer> layer, int to) {
  if (!layer || layer.get() == this) return;
  // The place is found before the layer is taken out, so the index counts the layer in its old
  // slot and the stored counts still fit. With A, B, C, moving A to 2 gives B, A, C, and to 3
  // gives B, C, A.
  const Place place = FindPlace(to);
  // Linking a layer below itself would make its over link point to itself, and walks up the chain
  // would not end.
  if ((place.kind != Place::kOnly && place.ref == layer)) return;  // directly below or above itself
  if (auto* g = AsGroup(layer); g && g->Contains(place.group)) return;  // into itself or a descendant
  Unlink(layer);
  LinkAt(place, layer);
}

// Each direct child gets its own heap copy, so no two queues hold the same record; data stays with
// the caller.
void ImgLayerGroup::PushUpdateDataToAllLayer(_UPDATE_DATA* const data) {
  if (!data) return;
  for (auto c = m_BottomChildLayer; c; c = c->m_OverLayer) {
    auto* copy = new _UPDATE_DATA(*data);
    c->PushUpdateData(copy);
  }
}
