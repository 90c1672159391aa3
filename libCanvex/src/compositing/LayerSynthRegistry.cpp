// The registry of layer blend modes: codes and display names in display order.
#include <cstring>

#include "canvex/LayerSynthesizerMG.h"
#include "compositing/BlendRules.h"

// Keeps a static vector of heap-allocated records, one per blend mode, and answers lookups in it
// by code or by list position. Init fills it from kModes, and End frees the records. A record's
// place in the vector is the index that the combo-box names, GetLayerSynthFourCC and
// GetLayerSynthIndex share, so reordering kModes changes what a stored index means. No lock guards
// the vector.
std::vector<_LSYNTH_DATA*> LayerSynthesizerMG::m_LSynthVec;

namespace {

struct ModeEntry {
  SynthFourCC fourcc;
  const char* name;
};

constexpr ModeEntry kModes[] = {
    {SYNTH_FOURCC_NORM, "通常"},         {SYNTH_FOURCC_AMSK, "アルファマスク"},
    {SYNTH_FOURCC_MUL, "乗算"},          {SYNTH_FOURCC_BURN, "焼き込み"},
    {SYNTH_FOURCC_DARK, "比較（暗）"},   {SYNTH_FOURCC_DIFF, "差の絶対値"},
    {SYNTH_FOURCC_DODG, "覆い焼き"},     {SYNTH_FOURCC_HLIT, "ハードライト"},
    {SYNTH_FOURCC_LITE, "比較（明）"},   {SYNTH_FOURCC_OVER, "オーバーレイ"},
    {SYNTH_FOURCC_SCRN, "スクリーン"},   {SYNTH_FOURCC_SLIT, "ソフトライト"},
};

const _LSYNTH_DATA* FindRecord(SynthFourCC fourcc) {
  for (const _LSYNTH_DATA* d : LayerSynthesizerMG::m_LSynthVec) {
    if (d->fourcc == fourcc) return d;
  }
  return nullptr;
}

}  // namespace

// Appends to whatever the vector already holds, so End has to run between two calls for each mode
// to be listed once.
void LayerSynthesizerMG::Init() {
  for (const ModeEntry& m : kModes) {
    m_LSynthVec.push_back(new _LSYNTH_DATA{m.fourcc, m.name});
  }
}

void LayerSynthesizerMG::End() {
  for (_LSYNTH_DATA* d : m_LSynthVec) delete d;
  m_LSynthVec.clear();
}

std::vector<std::string> LayerSynthesizerMG::SetDrawModeComboBox() {
  std::vector<std::string> names;
  names.reserve(m_LSynthVec.size());
  for (const _LSYNTH_DATA* d : m_LSynthVec) names.push_back(d->display_name);
  return names;
}

void LayerSynthesizerMG::GetLayerSynthDisplayName(SynthFourCC fourcc, char* name) {
  GetLayerSynthDisplayName(fourcc, name, LAYER_SYNTH_DISPLAY_NAME_SIZE);
}

void LayerSynthesizerMG::GetLayerSynthDisplayName(SynthFourCC fourcc, char* name, size_t size) {
  if (name == nullptr || size == 0) return;
  name[0] = '\0';
  const _LSYNTH_DATA* d = FindRecord(fourcc);
  // The name is copied whole with its terminator or not at all, and the caller then gets the empty
  // string set above. Sizes count bytes: cutting at the limit could split a multi-byte character.
  if (d == nullptr || d->display_name.size() + 1 > size) return;
  std::memcpy(name, d->display_name.c_str(), d->display_name.size() + 1);
}

SynthFourCC LayerSynthesizerMG::GetLayerSynthFourCC(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_LSynthVec.size()) {
    return GetDefaultLayerSynthFourCC();
  }
  return m_LSynthVec[static_cast<size_t>(index)]->fourcc;
}

int LayerSynthesizerMG::GetLayerSynthIndex(SynthFourCC fourcc) {
  for (size_t i = 0; i < m_LSynthVec.size(); ++i) {
    if (m_LSynthVec[i]->fourcc == fourcc) return static_cast<int>(i);
  }
  // GetLayerSynthFourCC turns this -1 back into the default mode's code, not into an error.
  return -1;
}

unsigned char LayerSynthesizerMG::GetAlphaMaskValue(unsigned char b, unsigned char g, unsigned char r,
                                                    unsigned char a, double opacity) {
  const uint8_t px[4] = {b, g, r, a};
  return static_cast<unsigned char>(
      cx::compositing::MaskValue(px, cx::compositing::OpacityLevel(opacity)));
}
