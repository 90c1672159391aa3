/*
 * Checks our PSD reader against ag-psd by turning both readings into the same tab-separated text
 * and comparing line by line. The comparison first makes sure ag-psd is installed, then reads the
 * file with our reader, runs a node script on the same path, and formats our document into the
 * lines that script should have printed. Shell work goes through one helper that returns the
 * output and exit status. The install folder is shared between test processes, so a file lock
 * guards it.
 */
#include "AgPsd.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

#include "PsdBlendKey.h"
#include "PsdReader.h"
#include "TempDir.h"

using namespace psd;

namespace {

const std::string kScripts = std::string(CX_SOURCE_DIR) + "/tests/psd/agpsd";

// Photoshop's blend keys as ag-psd names them.
std::string AgPsdBlendName(SynthFourCC code) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"pass", "pass through"}, {"norm", "normal"},      {"diss", "dissolve"},
      {"dark", "darken"},       {"mul ", "multiply"},    {"idiv", "color burn"},
      {"lbrn", "linear burn"},  {"dkCl", "darker color"}, {"lite", "lighten"},
      {"scrn", "screen"},       {"div ", "color dodge"}, {"lddg", "linear dodge"},
      {"lgCl", "lighter color"}, {"over", "overlay"},    {"sLit", "soft light"},
      {"hLit", "hard light"},   {"vLit", "vivid light"}, {"lLit", "linear light"},
      {"pLit", "pin light"},    {"hMix", "hard mix"},    {"diff", "difference"},
      {"smud", "exclusion"},    {"fsub", "subtract"},    {"fdiv", "divide"},
      {"hue ", "hue"},          {"sat ", "saturation"},  {"colr", "color"},
      {"lum ", "luminosity"}};
  // The table is keyed by the four characters stored in the file, so the document's blend code is
  // converted first. Short keys keep their trailing space, as in "mul ".
  const std::string key = FourCCText(FileKeyFromBlendCode(code));
  for (const auto& [k, name] : kNames) {
    if (key == k) return name;
  }
  // Not an error here: the text ends up in the line and shows as a mismatch.
  return "unknown key " + key;
}

std::string MaskText(const std::optional<PsdUserMask>& mask) {
  if (!mask) return "-";
  const PsdUserMask& m = *mask;
  // A mask without pixels prints a zero rectangle whatever its own says; with default colour 255
  // and enabled it reads "0,0,0,0,255,0,-".
  const bool pixels = !m.rect.IsEmpty() && !m.plane.data.empty();
  return std::to_string(pixels ? m.rect.left : 0) + "," + std::to_string(pixels ? m.rect.top : 0) + "," +
         std::to_string(pixels ? m.rect.right : 0) + "," + std::to_string(pixels ? m.rect.bottom : 0) + "," +
         std::to_string(m.default_color) + "," + (m.IsDisabled() ? "1" : "0") + "," +
         (pixels ? Hex(m.plane.data) : "-");
}

}  // namespace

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
  // Waits for the command to end and yields a wait status, not an exit code, so it is decoded
  // below; a command killed by a signal gives -1.
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveCommand(const char* name) {
  int status = 0;
  RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string EnsureAgPsd() {
  if (!HaveCommand("node") || !HaveCommand("npm")) {
    return "Node.js and npm are needed (make deps installs them)";
  }
  namespace fs = std::filesystem;
  const std::string dir = CX_PSD_AGPSD_DIR;
  fs::create_directories(dir);
  int lock = open((dir + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock < 0) return "cannot create the install lock in " + dir;
  // Blocks while another process installs. The check for a current install comes after this, so a
  // process that waited finds the finished result and does not install again.
  flock(lock, LOCK_EX);
  std::string why;
  // Installed from the lock file, again whenever the lock file changes.
  const std::string lock_file = kScripts + "/package-lock.json";
  const std::string installed_lock = dir + "/package-lock.json";
  const bool current = fs::exists(dir + "/node_modules/ag-psd/package.json") && fs::exists(installed_lock) &&
                       ReadAllBytes(installed_lock) == ReadAllBytes(lock_file);
  if (!current) {
    std::error_code ec;
    fs::copy_file(kScripts + "/package.json", dir + "/package.json", fs::copy_options::overwrite_existing, ec);
    // npm ci installs from the lock file in its working folder, so the copy has to be there before
    // it runs.
    if (!ec) fs::copy_file(lock_file, installed_lock, fs::copy_options::overwrite_existing, ec);
    int status = 0;
    if (!ec) {
      RunCommand("cd " + Quote(dir) + " && npm ci --no-audit --no-fund --loglevel=error > npm.log 2>&1", &status);
    }
    // A failed copy skips npm and leaves status at 0, so ec is tested too.
    if (ec || status != 0 || !fs::exists(dir + "/node_modules/ag-psd/package.json")) {
      int s2 = 0;
      why = "npm could not install ag-psd from " + lock_file + ": " +
            (ec ? ec.message() : RunCommand("tail -5 " + Quote(dir + "/npm.log"), &s2));
      // Without its copied lock file the folder no longer counts as current, so the next call
      // tries again. The error text was taken above, before ec is reused.
      fs::remove(installed_lock, ec);
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
  return why;
}

// args reaches the shell as it is, so callers quote each path themselves.
std::string RunAgPsdScript(const std::string& script, const std::string& args, int* status) {
  const std::string env = "CX_AGPSD_MODULES=" + Quote(std::string(CX_PSD_AGPSD_DIR) + "/node_modules");
  return RunCommand(env + " node " + Quote(kScripts + "/" + script) + " " + args + " 2>&1", status);
}

std::string Hex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(2 * bytes.size());
  for (uint8_t b : bytes) {
    // High half first: 0x4f gives "4", then "f".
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
    // Green, blue and alpha must be at least as long as red, whose size drives the loop. A pixel
    // 1, 2, 3, 255 becomes "010203ff".
    px.insert(px.end(), {r.data[i], g.data[i], b.data[i], a.data[i]});
  }
  return Hex(px);
}

std::vector<std::string> AgPsdLines(const PsdDocument& doc) {
  std::vector<std::string> lines = {"doc\t" + std::to_string(doc.width) + "\t" + std::to_string(doc.height)};
  // A group's line goes before its children but its fields come from its
  // closing record, so lines are collected per level and spliced.
  std::vector<std::vector<std::string>> levels(1);
  for (const PsdLayerRecord& rec : doc.records) {
    const std::string common = "\t" + rec.name + "\t" + (rec.hidden ? "1" : "0") + "\t" +
                               std::to_string(rec.opacity) + "\t" + AgPsdBlendName(rec.blend);
    if (rec.kind == PsdRecordKind::kGroupBegin) {
      levels.emplace_back();
    } else if (rec.kind == PsdRecordKind::kGroupEnd) {
      std::vector<std::string> children = std::move(levels.back());
      levels.pop_back();
      // The level is popped first, so the depth is the parent's: for begin, layer, end at the
      // root, the layer was written with depth 1 and the group gets 0. Begin and end records must
      // balance.
      levels.back().push_back("group\t" + std::to_string(levels.size() - 1) + common + "\t" +
                              (rec.group_open ? "1" : "0") + "\t" + MaskText(rec.mask));
      levels.back().insert(levels.back().end(), children.begin(), children.end());
    } else {
      levels.back().push_back("layer\t" + std::to_string(levels.size() - 1) + common + "\t" +
                              (rec.clipping ? "1" : "0") + "\t" + (rec.transparency_protected ? "1" : "0") +
                              "\t" + std::to_string(rec.rect.left) + "\t" + std::to_string(rec.rect.top) + "\t" +
                              std::to_string(rec.rect.right) + "\t" + std::to_string(rec.rect.bottom) + "\t" +
                              Rgba(rec.red, rec.green, rec.blue, rec.alpha) + "\t" + MaskText(rec.mask));
    }
  }
  lines.insert(lines.end(), levels[0].begin(), levels[0].end());
  lines.push_back("merged\t" + Rgba(doc.merged_red, doc.merged_green, doc.merged_blue, doc.merged_alpha));
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectAgPsdReadsAsWeDo(const std::string& path) {
  SCOPED_TRACE(path);
  REQUIRE_AGPSD();
  PsdDocument ours;
  PsdReadResult result;
  ASSERT_TRUE(ReadPsdFile(path, ours, result)) << result.message;
  int status = 0;
  const std::string out = RunAgPsdScript("read_psd.js", Quote(path), &status);
  ASSERT_EQ(status, 0) << out;
  const std::vector<std::string> got = SplitLines(out);
  const std::vector<std::string> want = AgPsdLines(ours);
  // Stops here on different counts, since the loop indexes both lists by the same i.
  ASSERT_EQ(got.size(), want.size()) << out.substr(0, 2000);
  for (size_t i = 0; i < got.size(); ++i) {
    // Short enough to read in a failure; the whole line must match too.
    EXPECT_EQ(got[i].substr(0, 300), want[i].substr(0, 300)) << "line " << i;
    // Compared as a bool so that a failure does not print the full hex pixels.
    EXPECT_TRUE(got[i] == want[i]) << "line " << i << " differs further on (pixels)";
  }
}
