// Other programs read what we write, and we read what they write: the
// JavaScript library ag-psd (installed with npm into the build folder by the
// first test that needs it) and ImageMagick.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PsdReader.h"
#include "PsdTestSupport.h"
#include "PsdWriter.h"

using namespace psd;

namespace {

constexpr char kAgPsdPackage[] = "ag-psd@34.2.3";

// Runs a shell command; its standard output, and the exit status in `status`.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveCommand(const char* name) {
  int status = 0;
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

// Installs ag-psd once into the build folder (other test processes wait on
// the lock). Empty on success, else why it is not there.
std::string EnsureAgPsd() {
  if (!HaveCommand("node") || !HaveCommand("npm")) return "Node.js or npm is not installed";
  std::string dir = CX_PSD_AGPSD_DIR;
  std::filesystem::create_directories(dir);
  std::string marker = dir + "/node_modules/ag-psd/package.json";
  int lock = open((dir + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock < 0) return "cannot create the install lock in " + dir;
  flock(lock, LOCK_EX);
  std::string why;
  if (!std::filesystem::exists(marker)) {
    int status = 0;
    RunCommand("npm install --prefix " + Quote(dir) + " --no-audit --no-fund --loglevel=error " +
            kAgPsdPackage + " > " + Quote(dir + "/npm.log") + " 2>&1",
        &status);
    if (status != 0 || !std::filesystem::exists(marker)) {
      int s2 = 0;
      why = "npm could not install " + std::string(kAgPsdPackage) + ": " +
            RunCommand("tail -5 " + Quote(dir + "/npm.log"), &s2);
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
  return why;
}

std::string NodeScript(const std::string& script, const std::string& args, int* status) {
  std::string env = "CX_AGPSD_MODULES=" + Quote(std::string(CX_PSD_AGPSD_DIR) + "/node_modules");
  return RunCommand(env + " node " + Quote(std::string(CX_SOURCE_DIR) + "/tests/psd/agpsd/" + script) +
                 " " + args + " 2>&1",
             status);
}

#define REQUIRE_AGPSD()                       \
  do {                                        \
    std::string why = EnsureAgPsd();          \
    if (!why.empty()) GTEST_SKIP() << why;    \
  } while (0)

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(2 * bytes.size());
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string Rgba(const PsdPlane& r, const PsdPlane& g, const PsdPlane& b, const PsdPlane& a) {
  if (r.data.empty()) return "-";
  std::vector<uint8_t> px;
  px.reserve(4 * r.data.size());
  for (size_t i = 0; i < r.data.size(); ++i) {
    px.insert(px.end(), {r.data[i], g.data[i], b.data[i], a.data[i]});
  }
  return Hex(px);
}

std::string AgPsdBlendName(SynthFourCC code) {
  switch (code) {
    case SYNTH_FOURCC_MUL: return "multiply";
    case SYNTH_FOURCC_BURN: return "color burn";
    case SYNTH_FOURCC_DODG: return "color dodge";
    case SYNTH_FOURCC_DARK: return "darken";
    case SYNTH_FOURCC_DIFF: return "difference";
    case SYNTH_FOURCC_HLIT: return "hard light";
    case SYNTH_FOURCC_LITE: return "lighten";
    case SYNTH_FOURCC_OVER: return "overlay";
    case SYNTH_FOURCC_SCRN: return "screen";
    case SYNTH_FOURCC_SLIT: return "soft light";
    default: return "normal";
  }
}

// Our document in the script's line format.
std::vector<std::string> ExpectedLines(const PsdDocument& doc) {
  std::vector<std::string> lines = {"doc\t" + std::to_string(doc.width) + "\t" +
                                    std::to_string(doc.height)};
  // A group's line goes before its children but its fields come from its
  // closing record, so lines are collected per level and spliced.
  std::vector<std::vector<std::string>> levels(1);
  for (const PsdLayerRecord& rec : doc.records) {
    std::string depth = std::to_string(levels.size() - 1);
    std::string common = depth + "\t" + rec.name + "\t" + (rec.hidden ? "1" : "0") + "\t" +
                         std::to_string(rec.opacity) + "\t" + AgPsdBlendName(rec.blend);
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      levels.emplace_back();
    } else if (rec.kind == PsdRecordKind::kGroupEnd) {
      std::vector<std::string> children = std::move(levels.back());
      levels.pop_back();
      levels.back().push_back("group\t" + std::to_string(levels.size() - 1) + "\t" + rec.name +
                              "\t" + (rec.hidden ? "1" : "0") + "\t" +
                              std::to_string(rec.opacity) + "\t" + AgPsdBlendName(rec.blend) +
                              "\t" + (rec.group_open ? "1" : "0"));
      levels.back().insert(levels.back().end(), children.begin(), children.end());
    } else {
      std::string mask = "-";
      if (rec.mask) {
        const PsdUserMask& m = *rec.mask;
        mask = std::to_string(m.rect.left) + "," + std::to_string(m.rect.top) + "," +
               std::to_string(m.rect.right) + "," + std::to_string(m.rect.bottom) + "," +
               std::to_string(m.default_color) + "," + (m.IsDisabled() ? "1" : "0") + "," +
               Hex(m.plane.data);
      }
      levels.back().push_back("layer\t" + common + "\t" + std::to_string(rec.rect.left) + "\t" +
                              std::to_string(rec.rect.top) + "\t" + std::to_string(rec.rect.right) +
                              "\t" + std::to_string(rec.rect.bottom) + "\t" +
                              Rgba(rec.red, rec.green, rec.blue, rec.alpha) + "\t" + mask);
    }
  }
  lines.insert(lines.end(), levels[0].begin(), levels[0].end());
  lines.push_back("merged\t" +
                  Rgba(doc.merged_red, doc.merged_green, doc.merged_blue, doc.merged_alpha));
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The merged image of our sample is opaque where ag-psd and ImageMagick
// would otherwise be free to treat colour under zero alpha differently.
PsdDocument InteropSample() {
  PsdDocument doc = SampleDocument();
  doc.merged_alpha = FilledPlane(doc.width, doc.height, 255);
  return doc;
}

TEST(PsdInterop, AgPsdReadsWhatWeWrite) {
  REQUIRE_AGPSD();
  TempDir dir;
  PsdDocument doc = InteropSample();
  // A document with transparency too: ag-psd reads the merged alpha as is.
  doc.merged_alpha = PatternPlane(doc.width, doc.height, 5);
  for (uint8_t& a : doc.merged_alpha.data) a |= 1;
  ASSERT_TRUE(WritePsdFile(dir.File("ours.psd"), doc, nullptr));
  int status = 0;
  std::string out = NodeScript("read_psd.js", Quote(dir.File("ours.psd")), &status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> got = SplitLines(out);
  // The merged colour goes out blended with white; both readers take the
  // white back out the same way, so compare with what we read back.
  PsdDocument back;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("ours.psd"), back, result)) << result.message;
  doc.merged_red = back.merged_red;
  doc.merged_green = back.merged_green;
  doc.merged_blue = back.merged_blue;
  std::vector<std::string> expected = ExpectedLines(doc);
  ASSERT_EQ(got.size(), expected.size()) << out.substr(0, 2000);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].substr(0, 300), expected[i].substr(0, 300)) << "line " << i;
    EXPECT_TRUE(got[i] == expected[i]) << "line " << i << " differs in its pixels";
  }
}

uint8_t Formula(int x, int y, int c, int seed) { return static_cast<uint8_t>((x * 7 + y * 13 + c * 50 + seed) & 255); }

void ExpectFormulaPlanes(const PsdLayerRecord& rec, int seed, bool opaque) {
  const PsdPlane* planes[4] = {&rec.red, &rec.green, &rec.blue, &rec.alpha};
  for (int c = 0; c < 4; ++c) {
    const PsdPlane& p = *planes[c];
    ASSERT_EQ(p.width, rec.rect.Width());
    ASSERT_EQ(p.height, rec.rect.Height());
    bool same = true;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        uint8_t want = (c == 3 && opaque) ? 255 : Formula(x, y, c, seed);
        same &= p.Row(y)[x] == want;
      }
    }
    EXPECT_TRUE(same) << rec.name << " channel " << c;
  }
}

TEST(PsdInterop, WeReadWhatAgPsdWrites) {
  REQUIRE_AGPSD();
  TempDir dir;
  int status = 0;
  std::string out = NodeScript("write_psd.js", Quote(dir.File("theirs.psd")), &status);
  ASSERT_EQ(status, 0) << out;
  PsdDocument doc;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(dir.File("theirs.psd"), doc, result)) << result.message;
  EXPECT_TRUE(result.warnings.empty());
  ASSERT_EQ(doc.width, 40);
  ASSERT_EQ(doc.height, 30);
  ASSERT_EQ(doc.records.size(), 5u);
  const PsdRecordKind kinds[] = {PsdRecordKind::kLayer, PsdRecordKind::kGroupBegin,
                                 PsdRecordKind::kLayer, PsdRecordKind::kGroupEnd,
                                 PsdRecordKind::kLayer};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(doc.records[i].kind, kinds[i]) << i;
  const PsdLayerRecord& bottom = doc.records[0];
  const PsdLayerRecord& child = doc.records[2];
  const PsdLayerRecord& group = doc.records[3];
  const PsdLayerRecord& top = doc.records[4];
  EXPECT_EQ(bottom.name, "bottom");
  EXPECT_EQ(group.name, "グループ");
  EXPECT_TRUE(group.group_open);
  EXPECT_EQ(child.name, "child");
  EXPECT_EQ(child.blend, SYNTH_FOURCC_MUL);
  EXPECT_NEAR(child.opacity, 128, 1);
  EXPECT_TRUE(child.hidden);
  EXPECT_EQ(top.blend, SYNTH_FOURCC_BURN);
  EXPECT_EQ(top.rect, (PsdRect{20, -3, 35, 9}));
  ExpectFormulaPlanes(bottom, 0, true);
  ExpectFormulaPlanes(child, 1, false);
  ExpectFormulaPlanes(top, 2, false);
  ASSERT_TRUE(child.mask.has_value());
  EXPECT_EQ(child.mask->rect, (PsdRect{6, 8, 12, 18}));
  ASSERT_EQ(child.mask->plane.data.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(child.mask->plane.data[i], Formula(i % 10, i / 10, 0, 3)) << i;
  }

  // The merged image as ag-psd itself reads it back.
  std::string theirs = NodeScript("read_psd.js", Quote(dir.File("theirs.psd")), &status);
  ASSERT_EQ(status, 0) << theirs;
  std::vector<std::string> lines = SplitLines(theirs);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back() == "merged\t" + Rgba(doc.merged_red, doc.merged_green,
                                                   doc.merged_blue, doc.merged_alpha));
}

TEST(PsdInterop, ImageMagickReadsOurMergedImage) {
  if (!HaveCommand("convert") || !HaveCommand("identify")) {
    GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
  }
  TempDir dir;
  PsdDocument doc = InteropSample();
  ASSERT_TRUE(WritePsdFile(dir.File("ours.psd"), doc, nullptr));
  int status = 0;
  std::string info = RunCommand("identify -format '%m %w %h\\n' " + Quote(dir.File("ours.psd") + "[0]") +
                             " 2>&1",
                         &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_EQ(info, "PSD 48 40\n");
  RunCommand("convert " + Quote(dir.File("ours.psd") + "[0]") + " -depth 8 " +
          Quote("RGBA:" + dir.File("merged.rgba")) + " 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> raw = ReadAllBytes(dir.File("merged.rgba"));
  std::string expected = Rgba(doc.merged_red, doc.merged_green, doc.merged_blue, doc.merged_alpha);
  EXPECT_TRUE(Hex(raw) == expected) << "ImageMagick's merged image differs from ours";
}

}  // namespace
