#pragma once
// Layer compositing: the registry of the twelve layer blend modes and the two
// compositing operations of the engine.
//
// Registry: m_LSynthVec lists the modes in display order; a mode's position in
// it is its index everywhere in the user interface (combo boxes, the brush
// tool's stored blend index). Init fills it once at engine start-up and End
// empties it at shut-down, both on the GUI thread; between the two it does not
// change, so every other member may read it from any thread without a lock.
// Display names are UTF-8.
//
// BlendSynth applies an edit: for every pixel of a rectangle the over image is
// blended onto the under image by the mode of `code` (through an optional
// 8-bit mask and at `opacity`), and the result is laid over the destination.
// BltSynth composes a tiled layer image onto a plain or tiled destination with
// the layer's mode and opacity, optionally clipped by the alpha of a clip
// image. Every image of one call has its own start in its own pixel
// coordinates (0, 0 is its first pixel); the rectangle's size is shared.
// Starts and sizes are clipped to the images; absent blocks read as 0; a
// tiled destination gains blocks where the operation may write (see each
// one below). A code BlendSynth
// does not know writes one ERROR log record and touches nothing; BltSynth
// composes a layer whose code is not one of the layer modes as "norm",
// silently (such codes come from files, whose load warned of them once).
//
// The operations keep no state and take no lock: the caller keeps other
// writers away from the destination and the sources for the whole call. They
// do not own or keep any image they are given.

#include <cstddef>
#include <string>
#include <vector>

#include "canvex/SynthFourCC.h"

class IplImageExt;
namespace cv {
class Mat;
}

// Exported interface with no operation of its own; nothing derives from it.
class ILayerSynthesizer {
 public:
  ILayerSynthesizer() = default;
  ILayerSynthesizer(const ILayerSynthesizer&) = default;
  ILayerSynthesizer& operator=(const ILayerSynthesizer&) = default;
  virtual ~ILayerSynthesizer() = default;
};

// One registry record; owned by LayerSynthesizerMG (allocated by Init, freed by End).
struct _LSYNTH_DATA {
  SynthFourCC fourcc;
  std::string display_name;  // UTF-8
};

// Bytes a caller's buffer needs for GetLayerSynthDisplayName: the longest name,
// "アルファマスク" (21 bytes in UTF-8), and its NUL.
inline constexpr size_t LAYER_SYNTH_DISPLAY_NAME_SIZE = 22;

class LayerSynthesizerMG {
 public:
  LayerSynthesizerMG() = delete;

  // Appends the twelve modes in display order (no guard against a second call).
  static void Init();
  // Frees every record and leaves the list empty.
  static void End();

  // The display names in registry order, for a combo box (empty before Init).
  static std::vector<std::string> SetDrawModeComboBox();

  // Copies the display name of `fourcc` with its NUL into `name`, which holds
  // at least LAYER_SYNTH_DISPLAY_NAME_SIZE bytes; an unknown code gives "".
  static void GetLayerSynthDisplayName(SynthFourCC fourcc, char* name);
  // The same into a buffer of `size` bytes; a name that does not fit gives "".
  static void GetLayerSynthDisplayName(SynthFourCC fourcc, char* name, size_t size);

  // The code at `index`; an index outside the registry gives the default code
  // "norm" (the combo boxes report -1 when nothing is selected).
  static SynthFourCC GetLayerSynthFourCC(int index);
  // The index of `fourcc`, or -1.
  static int GetLayerSynthIndex(SynthFourCC fourcc);

  // Constants; they work before Init and after End.
  static SynthFourCC GetDefaultLayerSynthFourCC() { return SYNTH_FOURCC_NORM; }
  static SynthFourCC GetAlphaMaskLayerSynthFourCC() { return SYNTH_FOURCC_AMSK; }

  // The value (0..255) by which a pixel (b, g, r, a) of an alpha-mask layer
  // at `opacity` scales the alpha of the layer below it: its darkest colour
  // channel times its alpha, at the opacity. Any thread.
  static unsigned char GetAlphaMaskValue(unsigned char b, unsigned char g, unsigned char r,
                                         unsigned char a, double opacity);

  // Applies an edit onto `dst` with a tiled 8-bit mask (null: no mask). Only
  // the mask's existing blocks are applied. Codes: the twelve modes, "subA"
  // and "copy" (the edit replaces the under pixels instead of lying over
  // them, weighted by the mask; the opacity is not used).
  static void BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy,
                         int width, int height, const IplImageExt* under, int ux, int uy,
                         const IplImageExt* over, int ox, int oy, const IplImageExt* mask, int mx,
                         int my);
  // The same with a plain 8-bit mask (null: no mask). The rectangle is clipped
  // to the mask as well; a negative mask start skips the columns or rows
  // before the mask's first pixel.
  static void BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy,
                         int width, int height, const IplImageExt* under, int ux, int uy,
                         const IplImageExt* over, int ox, int oy, const cv::Mat* mask, int mx,
                         int my);
  // No mask, for callers that pass a literal nullptr.
  static void BlendSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy,
                         int width, int height, const IplImageExt* under, int ux, int uy,
                         const IplImageExt* over, int ox, int oy, std::nullptr_t, int mx, int my);

  // As BlendSynth with a plain mask, but no alpha byte of `dst` ever changes
  // (for layers that keep their alpha).
  static void BlendSynthLockPixelAlpha(unsigned int fourcc, double opacity, IplImageExt* dst,
                                       int dx, int dy, int width, int height,
                                       const IplImageExt* under, int ux, int uy,
                                       const IplImageExt* over, int ox, int oy,
                                       const cv::Mat* mask, int mx, int my);

  // Composes `src` onto a plain 8-bit, 4-channel image. A negative destination
  // or source start skips what lies before that image's first pixel; runs
  // without a source block are skipped.
  static void BltSynth(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int width,
                       int height, const IplImageExt* src, int sx, int sy);
  // Composes `src` onto a tiled destination, clipped by the alpha of `clip`
  // (null: no clip). Nothing happens where the clip image or the source has
  // no block: the destination gains blocks only where both have some (none
  // without a source), so its blocks follow what is painted, not the
  // rectangle.
  static void BltSynth(unsigned int fourcc, double opacity, IplImageExt* dst, int dx, int dy,
                       int width, int height, const IplImageExt* src, int sx, int sy,
                       const IplImageExt* clip, int cx, int cy);

  static std::vector<_LSYNTH_DATA*> m_LSynthVec;
};
