#pragma once
// Blend keys at the file boundary. Photoshop names colour burn "idiv" and
// colour dodge "div "; the engine's codes are "burn" and "dodg". Files written
// by earlier versions of this program carry the engine's codes byte for byte,
// so both spellings are read. A key the engine has no mode for is not
// mapped: the reader keeps it on the layer (a save writes it back), the
// compositing draws such a layer as "norm", and the reader warns once per
// file.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>

#include "canvex/SynthFourCC.h"

namespace psd {

// The four key bytes in file order packed like a blend code (first byte lowest).
SynthFourCC FourCCFromKeyBytes(const uint8_t key[4]);
void KeyBytesFromFourCC(SynthFourCC code, uint8_t key[4]);

// File key -> engine code; "norm", with `known` false, for a key the engine
// has no mode for.
SynthFourCC BlendCodeFromFileKey(SynthFourCC file_key, bool* known);
// Engine code -> file key ("burn" -> "idiv", "dodg" -> "div ", others unchanged).
SynthFourCC FileKeyFromBlendCode(SynthFourCC code);

// "norm" as text, for log records; bytes outside printable ASCII become '?'.
std::string FourCCText(SynthFourCC code);

}  // namespace psd
