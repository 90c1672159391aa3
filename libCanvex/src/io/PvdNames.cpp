// Layer names of the native format: cp932 bytes in the file, UTF-8 in memory.
#include "canvex/SynthFourCC.h"
#include "io/PvdFormat.h"
#include "platform/TextEncoding.h"

namespace pvd {

namespace {

bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

bool IsLayerBlendCode(SynthFourCC code) {
  static constexpr SynthFourCC kCodes[] = {SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,
                                           SYNTH_FOURCC_BURN, SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF,
                                           SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT, SYNTH_FOURCC_LITE,
                                           SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT};
  for (SynthFourCC c : kCodes) {
    if (c == code) return true;
  }
  return false;
}

std::string EncodeName(std::string_view utf8, bool& lossy) {
  std::string bytes;
  lossy = !platform::Utf8ToCp932(utf8, bytes);
  // Never split a double-byte character: the reader would see a broken one.
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t len = IsCp932LeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
    if (end + len > static_cast<size_t>(kMaxNameBytes)) break;
    end += len;
  }
  bytes.resize(end);
  return bytes;
}

std::string DecodeName(std::string_view stored, bool& lossy) {
  const size_t nul = stored.find('\0');
  if (nul != std::string_view::npos) stored = stored.substr(0, nul);
  std::string utf8;
  lossy = !platform::Cp932ToUtf8(stored, utf8);
  return utf8;
}

}  // namespace pvd
