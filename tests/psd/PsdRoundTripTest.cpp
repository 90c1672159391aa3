// Write -> read: everything the writer stores comes back, and the writer
// never leaves a broken file behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PsdBlendKey.h"
#include "PsdLayerName.h"
#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"

using namespace psd;

namespace {

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(PsdRoundTrip, EveryRecordFieldAndPlaneComesBack) {
  TempDir dir;
  PsdDocument doc = SampleDocument();
  std::string error;
  ASSERT_TRUE(WritePsdFile(dir.File("a.psd"), doc, &error)) << error;

  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("a.psd"), back, result)) << result.message;
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(back.width, doc.width);
  EXPECT_EQ(back.height, doc.height);
  ASSERT_EQ(back.records.size(), doc.records.size());
  for (size_t i = 0; i < doc.records.size(); ++i) {
    SCOPED_TRACE(i);
    PsdLayerRecord expected = doc.records[i];
    if (expected.kind == PsdRecordKind::kGroupBegin) expected.opacity = 0;  // dividers carry 0
    EXPECT_EQ(back.records[i].kind, expected.kind);
    EXPECT_EQ(back.records[i].name, expected.name);
    EXPECT_EQ(back.records[i].blend, expected.blend);
    EXPECT_EQ(back.records[i].opacity, expected.opacity);
    EXPECT_EQ(back.records[i].hidden, expected.hidden);
    EXPECT_EQ(back.records[i].group_open, expected.group_open);
    EXPECT_TRUE(back.records[i] == expected);
  }
  // The merged colour is stored blended with white: exact where opaque,
  // within the rounding of the blend elsewhere.
  EXPECT_EQ(back.merged_alpha, doc.merged_alpha);
  const PsdPlane* sent[3] = {&doc.merged_red, &doc.merged_green, &doc.merged_blue};
  const PsdPlane* got[3] = {&back.merged_red, &back.merged_green, &back.merged_blue};
  for (int c = 0; c < 3; ++c) {
    for (size_t i = 0; i < doc.merged_alpha.data.size(); ++i) {
      int a = doc.merged_alpha.data[i];
      if (a == 0) continue;
      double bound = a == 255 ? 0 : 0.5 * 255 / a + 1;
      ASSERT_LE(std::abs(got[c]->data[i] - sent[c]->data[i]), bound) << "alpha " << a;
    }
  }
}

// Colour burn and dodge go out under Photoshop's keys; the engine's own
// codes never reach the file.
TEST(PsdRoundTrip, BlendCodesAreWrittenUnderPhotoshopKeys) {
  TempDir dir;
  ASSERT_TRUE(WritePsdFile(dir.File("a.psd"), SampleDocument(), nullptr));
  std::vector<uint8_t> bytes = ReadAllBytes(dir.File("a.psd"));
  EXPECT_TRUE(Contains(bytes, "8BIMidiv"));
  EXPECT_TRUE(Contains(bytes, "8BIMdiv "));
  EXPECT_TRUE(Contains(bytes, "8BIMmul "));
  EXPECT_FALSE(Contains(bytes, "8BIMburn"));
  EXPECT_FALSE(Contains(bytes, "8BIMdodg"));
  EXPECT_TRUE(Contains(bytes, "8BIMlsct"));
  EXPECT_TRUE(Contains(bytes, "8BIMluni"));
}

TEST(PsdRoundTrip, DocumentWithoutLayersKeepsItsMergedImage) {
  TempDir dir;
  PsdDocument doc;
  doc.width = 130;  // more than one PackBits packet per row
  doc.height = 3;
  doc.merged_red = PatternPlane(130, 3, 1);
  doc.merged_green = PatternPlane(130, 3, 2, false);
  doc.merged_blue = FilledPlane(130, 3, 7);
  doc.merged_alpha = FilledPlane(130, 3, 255);
  ASSERT_TRUE(WritePsdFile(dir.File("flat.psd"), doc, nullptr));
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("flat.psd"), back, result)) << result.message;
  EXPECT_TRUE(back.records.empty());
  EXPECT_EQ(back.merged_red, doc.merged_red);
  EXPECT_EQ(back.merged_green, doc.merged_green);
  EXPECT_EQ(back.merged_blue, doc.merged_blue);
  EXPECT_EQ(back.merged_alpha, doc.merged_alpha);
}

// The Pascal field holds at most 255 bytes of cp932 and never half a
// double-byte character; the Unicode block keeps the whole name.
TEST(PsdRoundTrip, LongNamesAreCutOnCharacterBoundariesOnlyInThePascalField) {
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "あ";
  std::string pascal = PascalBytesFromName(kana);
  EXPECT_EQ(pascal.size(), 254u);
  EXPECT_EQ(NameFromPascalBytes(pascal), kana.substr(0, 127 * 3));
  EXPECT_EQ(PascalBytesFromName("a" + kana).size(), 255u);

  TempDir dir;
  PsdDocument doc = SampleDocument();
  doc.records[1].name = kana;
  ASSERT_TRUE(WritePsdFile(dir.File("a.psd"), doc, nullptr));
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("a.psd"), back, result)) << result.message;
  EXPECT_EQ(back.records[1].name, kana);
}

TEST(PsdRoundTrip, WriterRefusalsLeaveTheTargetAsItWas) {
  TempDir dir;
  std::string target = dir.File("keep.psd");
  WriteAllBytes(target, {'o', 'l', 'd'});

  struct Broken {
    const char* what;
    void (*spoil)(PsdDocument&);
    const char* message_part;
  };
  const Broken kBroken[] = {
      {"zero width", [](PsdDocument& d) { d.width = 0; }, "image size"},
      {"too wide", [](PsdDocument& d) { d.width = 30001; }, "image size"},
      {"plane of the wrong size", [](PsdDocument& d) { d.records[0].red.data.pop_back(); },
       "planes do not match"},
      {"mask plane of the wrong size",
       [](PsdDocument& d) { d.records[1].mask->rect.right += 1; }, "mask plane"},
      {"group never closed", [](PsdDocument& d) { d.records.push_back(GroupBegin()); },
       "not closed"},
      {"group closed twice", [](PsdDocument& d) { d.records.push_back(GroupEnd("x")); },
       "closed without being opened"},
      {"merged image of the wrong size", [](PsdDocument& d) { d.merged_alpha.width = 3; },
       "merged image"},
  };
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(b.what);
    PsdDocument doc = SampleDocument();
    b.spoil(doc);
    std::string error;
    EXPECT_FALSE(WritePsdFile(target, doc, &error));
    EXPECT_NE(error.find(b.message_part), std::string::npos) << error;
    EXPECT_EQ(ReadAllBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
  std::string error;
  EXPECT_FALSE(WritePsdFile(dir.File("missing/folder/a.psd"), SampleDocument(), &error));
  EXPECT_FALSE(error.empty());
  // No temporary file is left beside the target.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// The layer section's length is a 32-bit field: a document whose layers
// need more is refused before anything is written (the limit stands in for
// 4 GiB here), and the length the check counts is the length written.
TEST(PsdRoundTrip, ALayerSectionBeyondItsLengthFieldIsRefusedBeforeWriting) {
  TempDir dir;
  const PsdDocument doc = SampleDocument();
  ASSERT_TRUE(WritePsdFile(dir.File("free.psd"), doc, nullptr));
  const std::vector<uint8_t> written = ReadAllBytes(dir.File("free.psd"));
  // After the 26-byte header and the two empty sections' lengths.
  ASSERT_GT(written.size(), 38u);
  const uint64_t length = (uint64_t{written[34]} << 24) | (written[35] << 16) | (written[36] << 8) | written[37];
  ASSERT_GT(length, 1000u);

  PsdWriteLimits exact;
  exact.max_layer_section = length;
  std::string error;
  ASSERT_TRUE(WritePsdFile(dir.File("exact.psd"), doc, &error, exact)) << error;
  EXPECT_EQ(ReadAllBytes(dir.File("exact.psd")), written);

  PsdWriteLimits tight;
  tight.max_layer_section = length - 1;
  EXPECT_FALSE(WritePsdFile(dir.File("exact.psd"), doc, &error, tight));
  EXPECT_NE(error.find(std::to_string(length) + " bytes"), std::string::npos) << error;
  EXPECT_EQ(ReadAllBytes(dir.File("exact.psd")), written);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u);  // no temporary beside the target
}

// A write that fails half way (here: the file system refuses to grow the
// file) reports failure and leaves the old document in place.
TEST(PsdRoundTrip, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  std::string target = dir.File("keep.psd");
  WriteAllBytes(target, {'o', 'l', 'd'});
  PsdDocument doc = SampleDocument();
  doc.width = doc.height = 2000;
  doc.records.clear();
  doc.merged_red = PatternPlane(2000, 2000, 1, false);
  doc.merged_green = doc.merged_blue = doc.merged_alpha = doc.merged_red;

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool ok = WritePsdFile(target, doc, &error);
    _exit(ok ? 1 : (error.empty() ? 2 : 0));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAllBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
