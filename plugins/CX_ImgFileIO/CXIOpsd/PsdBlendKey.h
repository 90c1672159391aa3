#pragma once
// Blend keys at the file boundary. Photoshop names colour burn "idiv" and
// colour dodge "div "; the engine's codes are "burn" and "dodg". Files written
// by earlier versions of this program carry the engine's codes byte for byte,
// so both spellings are read. Any other key that the engine has no mode for
// reads as "norm" (the caller logs a WARNING naming the key): an unknown code
// would make the layer invisible.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>

#include "canvex/SynthFourCC.h"

namespace psd {

// The four key bytes in file order packed like a blend code (first byte lowest).
SynthFourCC FourCCFromKeyBytes(const uint8_t key[4]);
void KeyBytesFromFourCC(SynthFourCC code, uint8_t key[4]);

// File key -> engine code. `known` is false when the key fell back to "norm".
SynthFourCC BlendCodeFromFileKey(SynthFourCC file_key, bool* known);
// Engine code -> file key ("burn" -> "idiv", "dodg" -> "div ", others unchanged).
SynthFourCC FileKeyFromBlendCode(SynthFourCC code);

// "norm" as text, for log records; bytes outside printable ASCII become '?'.
std::string FourCCText(SynthFourCC code);

}  // namespace psd
