#pragma once
// Combination of 8-bit selection masks. BlendSynth combines the previous mask
// values (under) with what a selection tool painted (over) into the mask image:
// "add " min(255, under + over), "sub " max(0, under - over), "copy" over.
// Only where the over image has blocks does anything change; an optional gate
// image limits the work to the area of its existing blocks (its values are not
// read). The opacity plays no part. An unknown code writes one ERROR log record
// and changes nothing.
//
// The small registry of mask synthesizers (m_MSynthVec) is exported for
// completeness; the engine does not use it. Init and End run on the GUI thread;
// no member takes a lock. BlendSynth keeps no state: the caller keeps other
// users away from the four images for the whole call.

#include <cstddef>
#include <string>
#include <vector>

#include "canvex/SynthFourCC.h"

class IplImageExt;

// Exported interface with no operation of its own.
class IMaskSynthesizer {
 public:
  IMaskSynthesizer() = default;
  IMaskSynthesizer(const IMaskSynthesizer&) = default;
  IMaskSynthesizer& operator=(const IMaskSynthesizer&) = default;
  virtual ~IMaskSynthesizer() = default;
};

class OrMaskSynthesizer : public IMaskSynthesizer {};

// One registry record, owned by MaskSynthesizerMG; it does not own `synth`.
struct _MSYNTH_DATA {
  std::string name;
  IMaskSynthesizer* synth;
};

class MaskSynthesizerMG {
 public:
  MaskSynthesizerMG() = delete;

  // Appends the record "Or" for the default synthesizer (list not emptied first).
  static void Init();
  // Frees every record (not the synthesizers) and empties the list.
  static void End();
  // Record names in list order, for a combo box.
  static std::vector<std::string> SetDrawModeComboBox();
  // The synthesizer at `index`, or null outside the list.
  static IMaskSynthesizer* GetMaskSynth(int index);
  // The static default synthesizer, also before Init.
  static IMaskSynthesizer* GetDefaultMaskSynth();
  static void SetMSynthDir(const char* dir);
  static void SetMSynthDat(const char* dat);

  // Always "add ".
  static SynthFourCC GetDefaultMaskSynthFourCC() { return SYNTH_FOURCC_ADD; }

  // Combines `under` and `over` into `dst` over the rectangle (x, y, w, h) of
  // the destination; (ux, uy), (ox, oy), (gx, gy) are the rectangle's first
  // pixel in the under, over and gate images. The under and over images must
  // have the same block phase at their starts. `gate` may be null.
  static void BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int x, int y, int w,
                         int h, const IplImageExt* under, int ux, int uy, const IplImageExt* over,
                         int ox, int oy, const IplImageExt* gate, int gx, int gy);

  static std::vector<_MSYNTH_DATA*> m_MSynthVec;
  static std::string m_MSynthDir;
  static std::string m_MSynthDat;
};
