#pragma once
// Blend codes: four ASCII characters packed into an unsigned 32-bit value with
// the first character in the lowest byte ("norm" is 'n' | 'o' << 8 | ...).
// Trailing blanks belong to the code ("mul ", "add "). Codes are compared as
// whole values, case-sensitively. Build them with MakeSynthFourCC, never with
// multi-character literals (their byte order is the compiler's choice).
//
// Plain constants and constexpr functions only: safe from any thread.

#include <cstdint>

using SynthFourCC = uint32_t;

constexpr SynthFourCC MakeSynthFourCC(char c0, char c1, char c2, char c3) {
  return static_cast<SynthFourCC>(static_cast<uint8_t>(c0)) |
         (static_cast<SynthFourCC>(static_cast<uint8_t>(c1)) << 8) |
         (static_cast<SynthFourCC>(static_cast<uint8_t>(c2)) << 16) |
         (static_cast<SynthFourCC>(static_cast<uint8_t>(c3)) << 24);
}

// MakeSynthFourCC("norm"): the literal must have exactly four characters.
constexpr SynthFourCC MakeSynthFourCC(const char (&code)[5]) {
  return MakeSynthFourCC(code[0], code[1], code[2], code[3]);
}

// The twelve layer blend modes, in the order the user interface lists them.
inline constexpr SynthFourCC SYNTH_FOURCC_NORM = MakeSynthFourCC("norm");  // normal
inline constexpr SynthFourCC SYNTH_FOURCC_AMSK = MakeSynthFourCC("amsk");  // alpha mask
inline constexpr SynthFourCC SYNTH_FOURCC_MUL = MakeSynthFourCC("mul ");   // multiply
inline constexpr SynthFourCC SYNTH_FOURCC_BURN = MakeSynthFourCC("burn");  // colour burn
inline constexpr SynthFourCC SYNTH_FOURCC_DARK = MakeSynthFourCC("dark");  // darken
inline constexpr SynthFourCC SYNTH_FOURCC_DIFF = MakeSynthFourCC("diff");  // difference
inline constexpr SynthFourCC SYNTH_FOURCC_DODG = MakeSynthFourCC("dodg");  // colour dodge
inline constexpr SynthFourCC SYNTH_FOURCC_HLIT = MakeSynthFourCC("hLit");  // hard light
inline constexpr SynthFourCC SYNTH_FOURCC_LITE = MakeSynthFourCC("lite");  // lighten
inline constexpr SynthFourCC SYNTH_FOURCC_OVER = MakeSynthFourCC("over");  // overlay
inline constexpr SynthFourCC SYNTH_FOURCC_SCRN = MakeSynthFourCC("scrn");  // screen
inline constexpr SynthFourCC SYNTH_FOURCC_SLIT = MakeSynthFourCC("sLit");  // soft light

// Alpha subtraction: accepted by LayerSynthesizerMG::BlendSynth only, not a
// registered mode.
inline constexpr SynthFourCC SYNTH_FOURCC_SUBA = MakeSynthFourCC("subA");

// Selection-mask combinations (MaskSynthesizerMG). "copy" is also the layer
// edit that replaces pixels (LayerSynthesizerMG::BlendSynth), for effects
// whose result may be more transparent than the original.
inline constexpr SynthFourCC SYNTH_FOURCC_ADD = MakeSynthFourCC("add ");
inline constexpr SynthFourCC SYNTH_FOURCC_SUB = MakeSynthFourCC("sub ");
inline constexpr SynthFourCC SYNTH_FOURCC_COPY = MakeSynthFourCC("copy");

static_assert(SYNTH_FOURCC_NORM == 0x6D726F6Eu);
static_assert(SYNTH_FOURCC_SUBA == 0x41627573u);
static_assert(SYNTH_FOURCC_COPY == 0x79706F63u);
