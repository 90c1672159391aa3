#include "PsdBlendKey.h"

namespace psd {

namespace {

constexpr SynthFourCC kPhotoshopColorBurn = MakeSynthFourCC("idiv");
constexpr SynthFourCC kPhotoshopColorDodge = MakeSynthFourCC("div ");

// Modes the engine composes. "amsk" is the engine's alpha-mask mode: written
// files carry masks as user masks, but a key written byte for byte by an
// earlier version is still honoured.
constexpr SynthFourCC kEngineCodes[] = {
    SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
    SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
    SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
};

}  // namespace

SynthFourCC FourCCFromKeyBytes(const uint8_t key[4]) {
  return MakeSynthFourCC(static_cast<char>(key[0]), static_cast<char>(key[1]),
                         static_cast<char>(key[2]), static_cast<char>(key[3]));
}

void KeyBytesFromFourCC(SynthFourCC code, uint8_t key[4]) {
  for (int i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(code >> (8 * i));
}

SynthFourCC BlendCodeFromFileKey(SynthFourCC file_key, bool* known) {
  if (known) *known = true;
  if (file_key == kPhotoshopColorBurn) return SYNTH_FOURCC_BURN;
  if (file_key == kPhotoshopColorDodge) return SYNTH_FOURCC_DODG;
  for (SynthFourCC c : kEngineCodes) {
    if (c == file_key) return c;
  }
  if (known) *known = false;
  return SYNTH_FOURCC_NORM;
}

SynthFourCC FileKeyFromBlendCode(SynthFourCC code) {
  if (code == SYNTH_FOURCC_BURN) return kPhotoshopColorBurn;
  if (code == SYNTH_FOURCC_DODG) return kPhotoshopColorDodge;
  return code;
}

std::string FourCCText(SynthFourCC code) {
  std::string s(4, '?');
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(code >> (8 * i));
    if (c >= 0x20 && c < 0x7F) s[i] = c;
  }
  return s;
}

}  // namespace psd
