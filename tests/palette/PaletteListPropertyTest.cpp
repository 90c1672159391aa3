// The properties the palette fuzz target checks, on the seed corpus and on
// inputs that have broken list readers before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PaletteListCheck.h"
#include "TempDir.h"

namespace {

// The size is passed along with the bytes, so a zero byte inside an input does not end it.
void Check(const std::string& input) {
  CheckPaletteListFile(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

TEST(PaletteListProperties, SeedCorpus) {
  // Counted so that an empty corpus folder fails the test instead of passing with nothing checked.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CX_PALETTE_CORPUS_DIR)) {
    SCOPED_TRACE(entry.path().string());
    Check(ReadAll(entry.path().string()));
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(PaletteListProperties, HostileInputs) {
  std::string deep;
  // Opens 5000 palettes inside one another and closes none, to try both the reader's depth and its
  // handling of unmatched tags.
  for (int i = 0; i < 5000; ++i) deep += "<palette name=\"p\">";
  const std::string long_name(1000, 'n');
  // The name with a zero byte needs its explicit length, or the string would stop there. In the
  // Shift_JIS entry the second byte of the character is 0x5C, the ASCII backslash.
  const std::string inputs[] = {
      "",
      "\xEF\xBB\xBF",
      "not xml at all",
      "<cxpalette>",
      "<cxpalette><palette name=\"a\"><color name=\"x\" value=\"1\"/></palette>",
      "<cxpalette>" + deep + "</cxpalette>",
      "<cxpalette><palette name=\"" + long_name + "\"><color name=\"" + long_name +
          "\" value=\"-2147483648\"/></palette></cxpalette>",
      std::string("<cxpalette><palette name=\"a\0b\"/></cxpalette>", 40),
      "<cxpalette><palette name=\"&#x0;&#xD;&#xA;&#x9;\"><color name=\"&lt;&gt;&amp;&quot;&apos;\" value=\"5\"/>"
      "</palette></cxpalette>",
      "<cxpalette><palette name=\"\xFF\xFE\x81\"/><palette name=\"\xE3\x81\"/></cxpalette>",
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><cxpalette><palette name=\"\x83\x5C\"/></cxpalette>",
  };
  for (const std::string& input : inputs) {
    // The nested input is about 90,000 bytes long, so a failure shows only its start.
    SCOPED_TRACE(input.substr(0, 80));
    Check(input);
  }
}
