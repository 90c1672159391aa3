#pragma once
// Small helpers shared by the operation kinds: names cut on UTF-8 character
// boundaries, the update records they push, and the queueing of edit nodes.
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>

#include "canvex/EditNode.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/UpdateRegion.h"
#include "document/EditNodeApply.h"

namespace history_detail {

// Copies src into dst (cap bytes, cap >= 1), cut on a character boundary and
// terminated. Null src gives an empty string.
void CopyName(char* dst, size_t cap, const char* src);

// printf into dst (cap bytes), cut on a character boundary and terminated.
void FormatName(char* dst, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The layer's name, at most 255 bytes.
void GetLayerName(const IImgLayer& layer, char (&out)[256]);
// The layer's name whole: what puts a name back must not cut one that a file
// brought in longer (255 bytes of cp932 are up to 765 of UTF-8).
std::string WholeLayerName(const IImgLayer& layer);

// An operation run directly inside another (never recorded), released
// however the outer one leaves; null when the kind is unknown.
using InnerHandle = std::unique_ptr<ImgFileHandle, decltype(&ImgFileHandleMG::ReleaseImgFileHandle)>;
inline InnerHandle CreateInnerHandle(const std::shared_ptr<ImgFile>& file, int kind) {
  return InnerHandle(ImgFileHandleMG::CreateImgFileHandle(file, kind), &ImgFileHandleMG::ReleaseImgFileHandle);
}

// One record with whole_area set, pushed to the receiver; null is ignored.
void PushWholeLayerRecord(const std::shared_ptr<IImgLayer>& layer);
void PushWholeFileRecord(const std::shared_ptr<ImgFile>& file);
void PushWholeMaskRecord(const std::shared_ptr<ImgFile>& file);
// A whole-area layer record to the group that holds (or held) layer.
void PushWholeParentRecord(const std::shared_ptr<IImgLayer>& layer);
// For a new empty item just put into the tree: when the item directly above
// it is an alpha-mask layer or a clipped layer, that one now masks or clips
// the new item instead of the one below, so the group shows something else
// although the new item paints nothing; whole-area records then go to the
// group and the document.
void PushRecordsIfTakesMaskOrClip(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& item);
// A whole-area layer record to the group and to every group inside it.
void PushWholeGroupRecords(const std::shared_ptr<IImgLayer>& group);

// Pixel edits of a layer and of the selection mask (kinds 11 and 12) share
// these; Target is ImgLayer or ImgMask.

// One record over rect to the edited target and one to the document (null
// is ignored).
template <class Target>
void PushEditRecords(const std::shared_ptr<ImgFile>& file, Target& target, const RECT& rect) {
  _UPDATE_DATA* d = target.CreateUpdateData();
  d->rect = rect;
  target.PushUpdateData(d);
  if (!file) return;
  d = file->CreateUpdateData();
  d->rect = rect;
  file->PushUpdateData(d);
}

// One document record per rectangle of the region.
void PushFileRecords(const std::shared_ptr<ImgFile>& file, const UpdateRegion& region);

// Queues a painted change of node over rect on the target, with its records.
template <class Target>
void QueueEditNode(const std::shared_ptr<ImgFile>& file, Target& target, EditNode* node, const RECT& rect) {
  target.PushAddEditNodeQueue(node, UpdateRegion(rect));
  PushEditRecords(file, target, rect);
}

// Queues node on the target to be applied again (take_back false) or taken
// back, over the pixels it touched (per block, their bounding rectangle),
// with a document record for each piece.
template <class Target>
void RequeueEditNode(const std::shared_ptr<ImgFile>& file, Target& target, EditNode* node, bool take_back) {
  const UpdateRegion area = document_detail::TouchedArea(node);
  if (take_back) {
    target.PushSubEditNodeQueue(node, area);
  } else {
    target.PushAddEditNodeQueue(node, area);
  }
  PushFileRecords(file, area);
}

// Deletes *node (if any) and puts a new node of the target over rect there.
template <class Target>
EditNode* ReplaceEditNode(Target& target, EditNode** node, const RECT* rect) {
  if (*node) Target::DestroyEditNode(*node);
  *node = target.CreateEditNode(rect);
  return *node;
}

// The number of flat slots a tree item takes: 1 for a plain layer, the
// marker, the children and its own slot for a group.
int SlotCount(const IImgLayer& layer);

// Takes an item out of the tree and returns its lowest flat slot (-1 when it
// was not in the tree). Putting it back at that slot of the same tree gives it
// the same parent and the same neighbours.
int TakeOutOfTree(ImgFile& file, const std::shared_ptr<IImgLayer>& item);
// Puts the item back at its lowest slot; false when it is not possible.
bool PutBackIntoTree(ImgFile& file, const std::shared_ptr<IImgLayer>& item, int lowest_slot);

// After an undo took out an added item that was selected (the selection went
// with it): the layer selected before the step is selected again (if it is
// still in the tree), so that painting goes on there instead of being
// refused. True when it selected that layer.
bool SelectAgainIfNone(ImgFile& file, const std::weak_ptr<IImgLayer>& before);

// The layer or group that takes an item's place in the eyes of the user when
// the item leaves the tree: the one under it, else the one over it, else its
// group (not the root); null when the item stands alone in the document.
std::shared_ptr<IImgLayer> NeighbourOf(const ImgFile& file, const std::shared_ptr<IImgLayer>& item);

// True when the item is the selected layer or group.
bool IsPicked(const ImgFile& file, const std::shared_ptr<IImgLayer>& item);

// After a redo put the item back: when the item was selected as the undo took
// it out and the selection is still what the undo left (the layer of before
// the step, or none), the item is selected again; a layer the user picked in
// between keeps the selection, and an item that was not selected stays so.
void SelectAgainOnRedo(ImgFile& file, bool picked_at_undo, const std::weak_ptr<IImgLayer>& before,
                       const std::shared_ptr<IImgLayer>& item);

}  // namespace history_detail
