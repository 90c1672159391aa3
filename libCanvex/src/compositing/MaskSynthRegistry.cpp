// The registry of mask synthesizers: exported, unused by the engine itself.
#include "canvex/MaskSynthesizerMG.h"

// Keeps a static list of mask synthesizers that Init fills with the single entry "Or" and End
// empties, next to two strings that are only stored here. Lookups by index depend on Init, while
// the default synthesizer is reachable at any time.
std::vector<_MSYNTH_DATA*> MaskSynthesizerMG::m_MSynthVec;
std::string MaskSynthesizerMG::m_MSynthDir;
std::string MaskSynthesizerMG::m_MSynthDat;

namespace {
OrMaskSynthesizer g_default_mask_synth;
}

void MaskSynthesizerMG::Init() {
  m_MSynthVec.push_back(new _MSYNTH_DATA{"Or", &g_default_mask_synth});
}

void MaskSynthesizerMG::End() {
  // Only the records are freed; the synthesizer they point to has static storage.
  for (_MSYNTH_DATA* d : m_MSynthVec) delete d;
  m_MSynthVec.clear();
}

std::vector<std::string> MaskSynthesizerMG::SetDrawModeComboBox() {
  std::vector<std::string> names;
  for (const _MSYNTH_DATA* d : m_MSynthVec) names.push_back(d->name);
  return names;
}

IMaskSynthesizer* MaskSynthesizerMG::GetMaskSynth(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_MSynthVec.size()) return nullptr;
  return m_MSynthVec[static_cast<size_t>(index)]->synth;
}

IMaskSynthesizer* MaskSynthesizerMG::GetDefaultMaskSynth() { return &g_default_mask_synth; }

// Null is stored as an empty string, because assigning a null pointer to a std::string is
// undefined.
void MaskSynthesizerMG::SetMSynthDir(const char* dir) { m_MSynthDir = dir ? dir : ""; }

void MaskSynthesizerMG::SetMSynthDat(const char* dat) { m_MSynthDat = dat ? dat : ""; }
