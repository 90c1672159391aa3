/*
 * Shared steps of the undoable operations: fitting names into fixed buffers, pushing whole-area or
 * per-rectangle update records, and moving items in and out of the layer tree along with their
 * selection. FormatName and GetLayerName both end in CopyName, which does the cutting. The tree
 * functions work with flat slots: the lowest slot that TakeOutOfTree returns is what
 * PutBackIntoTree needs later.
 */
#include "history/HandleUtil.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "platform/TextEncoding.h"

namespace history_detail {

void CopyName(char* dst, size_t cap, const char* src) {
  // Without this, cap - 1 would wrap around to a huge size.
  if (cap == 0) return;
  if (!src) src = "";
  const size_t n = platform::Utf8PrefixLength(src, cap - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void FormatName(char* dst, size_t cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // The measuring pass uses up ap, so the second pass needs its own copy.
  va_copy(ap2, ap);
  const int len = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text;
  if (len > 0) {
    text.resize(static_cast<size_t>(len) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, ap2);
    text.resize(static_cast<size_t>(len));
  }
  va_end(ap2);
  // The whole text is built first so that the cut falls between characters; a failed or empty
  // format gives an empty string.
  CopyName(dst, cap, text.c_str());
}

void GetLayerName(const IImgLayer& layer, char (&out)[256]) {
  CopyName(out, sizeof out, WholeLayerName(layer).c_str());
}

std::string WholeLayerName(const IImgLayer& layer) {
  std::string name(static_cast<size_t>(layer.GetNameSize()) + 1, '\0');
  layer.GetName(name.data());
  name.resize(static_cast<size_t>(layer.GetNameSize()));
  return name;
}

void PushWholeLayerRecord(const std::shared_ptr<IImgLayer>& layer) {
  if (!layer) return;
  _UPDATE_DATA* d = layer->CreateUpdateData();
  d->whole_area = true;
  layer->PushUpdateData(d);
}

void PushWholeFileRecord(const std::shared_ptr<ImgFile>& file) {
  if (!file) return;
  _UPDATE_DATA* d = file->CreateUpdateData();
  d->whole_area = true;
  file->PushUpdateData(d);
}

void PushWholeMaskRecord(const std::shared_ptr<ImgFile>& file) {
  if (!file) return;
  std::shared_ptr<ImgMask> mask = file->GetSelectMask();
  if (!mask) return;
  _UPDATE_DATA* d = mask->CreateUpdateData();
  d->whole_area = true;
  mask->PushUpdateData(d);
}

void PushWholeParentRecord(const std::shared_ptr<IImgLayer>& layer) {
  if (!layer) return;
  PushWholeLayerRecord(layer->GetParentLayer().lock());
}

void PushRecordsIfTakesMaskOrClip(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& item) {
  if (!file || !item) return;
  const std::shared_ptr<IImgLayer> over = item->GetOverLayer().lock();
  if (!over || over->GetLayerType() == LAYER_TYPE_GROUP) return;
  const auto& plain = static_cast<const ImgLayer&>(*over);
  // A plain layer above that neither masks nor clips looks the same over an empty item, so no
  // record is needed.
  if (!plain.isAlphaMask() && !plain.IsClipWithUnderLayer()) return;
  PushWholeParentRecord(item);
  PushWholeFileRecord(file);
}

void PushFileRecords(const std::shared_ptr<ImgFile>& file, const UpdateRegion& region) {
  if (!file) return;
  for (const RECT& r : region.Rects()) {
    _UPDATE_DATA* d = file->CreateUpdateData();
    d->rect = r;
    file->PushUpdateData(d);
  }
}

void PushWholeGroupRecords(const std::shared_ptr<IImgLayer>& group) {
  if (!group || group->GetLayerType() != LAYER_TYPE_GROUP) return;
  PushWholeLayerRecord(group);
  for (auto c = group->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) PushWholeGroupRecords(c);
}

int SlotCount(const IImgLayer& layer) {
  if (layer.GetLayerType() != LAYER_TYPE_GROUP) return 1;
  // The index starts at 0, so adding 1 counts the slots inside and 2 more cover the marker and the
  // group itself: a highest index of 2 gives 5.
  return static_cast<const ImgLayerGroup&>(layer).GetMaxLayerIndex() + 3;
}

std::shared_ptr<IImgLayer> NeighbourOf(const ImgFile& file, const std::shared_ptr<IImgLayer>& item) {
  if (std::shared_ptr<IImgLayer> under = item->GetUnderLayer().lock()) return under;
  if (std::shared_ptr<IImgLayer> over = item->GetOverLayer().lock()) return over;
  std::shared_ptr<IImgLayer> parent = item->GetParentLayer().lock();
  if (parent && parent != std::static_pointer_cast<IImgLayer>(file.GetRootLayerGroup())) return parent;
  return nullptr;
}

bool SelectAgainIfNone(ImgFile& file, const std::weak_ptr<IImgLayer>& before) {
  if (file.GetSelectLayer().lock()) return false;
  std::shared_ptr<IImgLayer> layer = before.lock();
  // A layer that is alive may still be outside the tree, for example held by an undo step, and
  // must not be selected.
  if (!layer || file.GetLayerIndex(layer) == -1) return false;
  file.SetSelectLayer(layer);
  return true;
}

bool IsPicked(const ImgFile& file, const std::shared_ptr<IImgLayer>& item) {
  return item && file.GetSelectLayer().lock() == item;
}

void SelectAgainOnRedo(ImgFile& file, bool picked_at_undo, const std::weak_ptr<IImgLayer>& before,
                       const std::shared_ptr<IImgLayer>& item) {
  if (!picked_at_undo) return;
  const std::shared_ptr<IImgLayer> selected = file.GetSelectLayer().lock();
  if ((!selected || selected == before.lock()) && file.GetLayerIndex(item) != -1) file.SetSelectLayer(item);
}

int TakeOutOfTree(ImgFile& file, const std::shared_ptr<IImgLayer>& item) {
  // Looked up before the removal, since afterwards the item has no slot.
  const int own = file.GetLayerIndex(item);
  if (own == -1 || !file.RemoveLayer(item)) return -1;
  // The item's own slot is its highest: a group at slot 7 taking 5 slots starts at 7 - 5 + 1 = 3.
  return own - SlotCount(*item) + 1;
}

bool PutBackIntoTree(ImgFile& file, const std::shared_ptr<IImgLayer>& item, int lowest_slot) {
  // The -1 of a failed removal is refused before AddLayer is called.
  return lowest_slot >= 0 && file.AddLayer(item, lowest_slot);
}

}  // namespace history_detail
