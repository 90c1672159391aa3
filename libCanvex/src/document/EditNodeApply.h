#pragma once
// Applying an edit node to its target image and taking it back: the part
// that layers and the selection mask share. The caller holds the target's
// LAYER_LOCK_EDIT_NODE (and whatever guards the target's pixels) and supplies
// how the backup and the over image combine into the target.
//
// Apply leaves the target under the node's marker as the node laid once over
// the backup, however often it runs: pixels the node has not touched are
// backed up afresh (so a combination that writes the backup where nothing is
// laid keeps them), pixels it has touched are put back from the backup before
// the combination runs, unless the combination does not read the target.
// The first take-back of a fixed node keeps the blocks it touched as the node
// had left them, and completes the backup of those blocks; from then on undo
// and redo put those blocks back (the pixels the node did not touch are the
// same in both: every later step is undone before): whole blocks that line up
// with the target's change places with them, the rest are copied.

#include <memory>
#include <type_traits>

#include "canvex/EditNode.h"
#include "canvex/UpdateRegion.h"
#include "document/EditNodeBackup.h"
#include "platform/WinTypes.h"

namespace document_detail {

// A node's piece of work: the area (document coordinates) cut to the node's
// apply area, its size and where it starts in the node's images and in the
// target's image.
struct NodeSpan {
  RECT r;
  int w, h, nx, ny, tx, ty;
};

// The target of a node: its image and rectangle.
struct NodeTarget {
  IplImageExt* img;
  RECT rect;
  // Whether the combination reads the target (a layer's blend lays the edit
  // over what the target shows; a mask's combination does not).
  bool combine_reads_target;
  // Whether it writes every pixel of the over image's blocks, zeros included
  // (the selection's "copy"): all of them are then backed up.
  bool writes_whole_blocks = false;
};

// A borrowed callable f(EditNode&, const NodeSpan&): no copy and no
// allocation per call (a stroke applies its node once per dab). It must
// outlive the call it is passed to.
class CombineRef {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CombineRef>>>
  CombineRef(F&& f)  // NOLINT(google-explicit-constructor): stands for the callable
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* obj, EditNode& n, const NodeSpan& s) { (*static_cast<std::remove_reference_t<F>*>(obj))(n, s); }) {}
  void operator()(EditNode& n, const NodeSpan& s) const { call_(obj_, n, s); }

 private:
  void* obj_;
  void (*call_)(void*, EditNode&, const NodeSpan&);
};

struct EditNodeWork {
  using Combine = CombineRef;
  // With `lay` (a layer's blend as rows), a node that is being painted is
  // backed up, marked and laid in one pass where LayEditNodeOnePass fits;
  // otherwise the steps run one by one and `combine` lays it.
  static void Apply(EditNode* node, const NodeTarget& t, const RECT& area, Combine combine,
                    const LayRows* lay = nullptr);
  static void TakeBack(EditNode* node, const NodeTarget& t, const RECT& area);
  // See TouchedArea below.
  static UpdateRegion TouchedAreaOf(EditNode* node);

 private:
  static void KeepApplied(EditNode* node, const NodeTarget& t);
  static void ForgetKept(EditNode* node, const NodeTarget& t);
};

// The blocks a node has touched (where its marker has blocks), cut to its
// apply area, in document coordinates: what taking it back or applying it
// again changes.
UpdateRegion TouchedBlocks(const EditNode& node);

// What taking a node back or applying it again changes, in document
// coordinates: in each block the node touched, the bounding rectangle of the
// pixels its marker holds inside its apply area (a take-back and a redo write
// no other pixel), its sides moved out to multiples of 8 columns inside that
// part of the block. A fixed node works it out once and keeps it.
inline UpdateRegion TouchedArea(EditNode* node) { return EditNodeWork::TouchedAreaOf(node); }

}  // namespace document_detail
