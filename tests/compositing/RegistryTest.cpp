/*
 * Checks the static layer and mask registries through their lookups: how codes are packed, the
 * order of the modes, their display names and the answers for arguments outside the registered
 * range. One table of expected modes serves both the packing test and the round trip from index to
 * code, back to index and on to the name. Registry contents outlive a single test, so the fixture
 * pairs Init with End, and the tests that run without it expect to start from an empty registry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "canvex/LayerSynthesizerMG.h"
#include "canvex/MaskSynthesizerMG.h"

namespace {

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { LayerSynthesizerMG::Init(); }
  void TearDown() override { LayerSynthesizerMG::End(); }
};

struct Expected {
  const char* code;
  uint32_t value;
  const char* name;
};

// The row number is the index the registry must give, so the order matters. Codes are
// case-sensitive and padded with a space to four characters: "mul " has 0x20 in its top byte.
const Expected kTable[] = {
    {"norm", 0x6D726F6E, "通常"},         {"amsk", 0x6B736D61, "アルファマスク"},
    {"mul ", 0x206C756D, "乗算"},         {"burn", 0x6E727562, "焼き込み"},
    {"dark", 0x6B726164, "比較（暗）"},   {"diff", 0x66666964, "差の絶対値"},
    {"dodg", 0x67646F64, "覆い焼き"},     {"hLit", 0x74694C68, "ハードライト"},
    {"lite", 0x6574696C, "比較（明）"},   {"over", 0x7265766F, "オーバーレイ"},
    {"scrn", 0x6E726373, "スクリーン"},   {"sLit", 0x74694C73, "ソフトライト"},
};

}  // namespace

// For "norm" the low byte is 'n' (0x6E) and the high byte 'm' (0x6D), which gives 0x6D726F6E, the
// same value as copying the four characters into an integer.
TEST(SynthFourCC, FirstCharacterInLowByte) {
  for (const Expected& e : kTable) {
    uint32_t bytes;
    std::memcpy(&bytes, e.code, 4);  // little-endian host
    EXPECT_EQ(MakeSynthFourCC(e.code[0], e.code[1], e.code[2], e.code[3]), e.value) << e.code;
    EXPECT_EQ(bytes, e.value) << e.code;
  }
  EXPECT_EQ(SYNTH_FOURCC_SUBA, 1096971635u);
  EXPECT_EQ(SYNTH_FOURCC_ADD, 543450209u);
  EXPECT_EQ(SYNTH_FOURCC_SUB, 543323507u);
  EXPECT_EQ(SYNTH_FOURCC_COPY, 2037411683u);
}

TEST_F(RegistryTest, TwelveModesInDisplayOrderRoundTrip) {
  // The size checks are fatal because the loop below indexes the names from 0 to 11.
  ASSERT_EQ(LayerSynthesizerMG::m_LSynthVec.size(), 12u);
  std::vector<std::string> names = LayerSynthesizerMG::SetDrawModeComboBox();
  ASSERT_EQ(names.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const Expected& e = kTable[i];
    SynthFourCC code = LayerSynthesizerMG::GetLayerSynthFourCC(i);
    EXPECT_EQ(code, e.value) << i;
    EXPECT_EQ(LayerSynthesizerMG::GetLayerSynthIndex(code), i);
    char buf[LAYER_SYNTH_DISPLAY_NAME_SIZE];
    LayerSynthesizerMG::GetLayerSynthDisplayName(code, buf);
    EXPECT_STREQ(buf, e.name);
    EXPECT_EQ(names[i], e.name);
  }
  // This is the longest name in the table: seven characters of three UTF-8 bytes plus the
  // terminator make 22.
  EXPECT_EQ(std::strlen("アルファマスク") + 1, LAYER_SYNTH_DISPLAY_NAME_SIZE);
}

TEST_F(RegistryTest, UnknownCodesAndIndexesGiveEmptyOrDefault) {
  // The buffer starts non-empty so that an empty result proves the call wrote to it.
  char buf[LAYER_SYNTH_DISPLAY_NAME_SIZE] = "xxxx";
  LayerSynthesizerMG::GetLayerSynthDisplayName(SYNTH_FOURCC_SUBA, buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LayerSynthesizerMG::GetLayerSynthIndex(SYNTH_FOURCC_SUBA), -1);
  EXPECT_EQ(LayerSynthesizerMG::GetLayerSynthIndex(MakeSynthFourCC("Norm")), -1);
  for (int bad : {-1, 12, 1000}) {
    EXPECT_EQ(LayerSynthesizerMG::GetLayerSynthFourCC(bad), SYNTH_FOURCC_NORM) << bad;
  }
  // A buffer too small for the name gets an empty string, never a cut one.
  char small[6] = "xxxxx";
  LayerSynthesizerMG::GetLayerSynthDisplayName(SYNTH_FOURCC_AMSK, small, sizeof small);
  EXPECT_STREQ(small, "");
  LayerSynthesizerMG::GetLayerSynthDisplayName(SYNTH_FOURCC_MUL, small, sizeof small);
  EXPECT_STREQ(small, "");  // "乗算" needs 7 bytes
  // Two characters of three bytes plus the terminator fill this exactly; one byte less gave the
  // empty string above.
  char exact[7];
  LayerSynthesizerMG::GetLayerSynthDisplayName(SYNTH_FOURCC_MUL, exact, sizeof exact);
  EXPECT_STREQ(exact, "乗算");
}

TEST(Registry, ConstantsWorkWithoutInitAndEndEmpties) {
  EXPECT_EQ(LayerSynthesizerMG::GetDefaultLayerSynthFourCC(), SYNTH_FOURCC_NORM);
  EXPECT_EQ(LayerSynthesizerMG::GetAlphaMaskLayerSynthFourCC(), SYNTH_FOURCC_AMSK);
  EXPECT_TRUE(LayerSynthesizerMG::SetDrawModeComboBox().empty());
  LayerSynthesizerMG::Init();
  LayerSynthesizerMG::End();
  EXPECT_TRUE(LayerSynthesizerMG::m_LSynthVec.empty());
  EXPECT_EQ(LayerSynthesizerMG::GetLayerSynthIndex(SYNTH_FOURCC_NORM), -1);
  EXPECT_TRUE(LayerSynthesizerMG::SetDrawModeComboBox().empty());
  EXPECT_EQ(LayerSynthesizerMG::GetDefaultLayerSynthFourCC(), SYNTH_FOURCC_NORM);
}

TEST(MaskRegistry, InitAddsOrRecordAndLookupsCheckRange) {
  EXPECT_EQ(MaskSynthesizerMG::GetMaskSynth(0), nullptr);
  EXPECT_NE(MaskSynthesizerMG::GetDefaultMaskSynth(), nullptr);
  EXPECT_EQ(MaskSynthesizerMG::GetDefaultMaskSynthFourCC(), SYNTH_FOURCC_ADD);
  MaskSynthesizerMG::Init();
  // Init registers the default object itself, not a second instance, hence the pointer comparison.
  EXPECT_EQ(MaskSynthesizerMG::GetMaskSynth(0), MaskSynthesizerMG::GetDefaultMaskSynth());
  EXPECT_EQ(MaskSynthesizerMG::GetMaskSynth(1), nullptr);
  EXPECT_EQ(MaskSynthesizerMG::GetMaskSynth(-1), nullptr);
  EXPECT_EQ(MaskSynthesizerMG::SetDrawModeComboBox(), std::vector<std::string>{"Or"});
  MaskSynthesizerMG::End();
  EXPECT_EQ(MaskSynthesizerMG::GetMaskSynth(0), nullptr);
  MaskSynthesizerMG::SetMSynthDir("dir");
  EXPECT_EQ(MaskSynthesizerMG::m_MSynthDir, "dir");
}
