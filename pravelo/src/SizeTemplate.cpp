#include "SizeTemplate.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "canvex/CXAtomicFile.h"
#include "canvex/ConfigFileUtil.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

namespace {

struct DefaultTemplate {
  const char* name;
  int width;  // mm
  int height;
};

constexpr DefaultTemplate kDefaults[] = {{"A4", 210, 297}, {"A3", 297, 420}, {"B5(JIS)", 182, 257}, {"B4(JIS)", 257, 364}};
constexpr int kDefaultResolution = 300;

// The leading digits of a field as an integer; nullopt when there are none.
std::optional<long long> LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  long long v = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    any = true;
    if (v < 1'000'000'000) v = v * 10 + (text[i] - '0');
  }
  if (!any) return std::nullopt;
  return v;
}

// The leading decimal number of a size field ("8.5", "210.000000", ".5");
// nullopt when it has no digits.
std::optional<double> LeadingDecimal(const std::string& text) {
  const auto whole = LeadingInteger(text);
  const size_t dot = text.find_first_not_of(" \t\n\r\f\v0123456789");
  double fraction = 0;
  bool any_fraction = false;
  if (dot != std::string::npos && text[dot] == '.') {
    double scale = 0.1;
    for (size_t i = dot + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      any_fraction = true;
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (!whole && !any_fraction) return std::nullopt;
  return static_cast<double>(whole.value_or(0)) + fraction;
}

// A template's width or height as the file gives it, sign and fraction and
// all ("8.5" inches of a Letter page stay 8.5). Read without the ini
// reader's 32-bit wrap-around, so a hand-typed 5000000000 stays too large
// instead of turning into some other size.
double TemplateSide(const platform::IniFileSnapshot& ini, const char* section, const char* key) {
  return SizeFieldNumber(ini.GetString(section, key, "1000")).value_or(0);
}

constexpr char kUnderOnePixel[] = "幅と高さは 1 ピクセル以上にしてください。";

// A size field holding a negative number (only a template can put one there).
bool IsNegative(const std::string& text) {
  const size_t at = text.find_first_not_of(" \t\n\r\f\v");
  return at != std::string::npos && text[at] == '-';
}

// The four default templates as the file holds them.
std::string DefaultTemplateText() {
  std::string text = "[general]\nnum_of_template=4\n";
  int d = 0;
  for (const auto& t : kDefaults) {
    text += "[template" + std::to_string(d++) + "]\nname=" + t.name + "\nwidth=" + std::to_string(t.width) +
            "\nheight=" + std::to_string(t.height) + "\nunit_name=mm\nresolution=" +
            std::to_string(kDefaultResolution) + "\n";
  }
  return text;
}

std::vector<SizeTemplate> DefaultTemplates() {
  std::vector<SizeTemplate> templates;
  for (const auto& t : kDefaults) {
    templates.push_back({t.name, static_cast<double>(t.width), static_cast<double>(t.height), kUnitMm,
                         kDefaultResolution});
  }
  return templates;
}

// The defaults written to `path` and offered. Offered also when the file
// cannot be written (a full disk, a config folder that is a file): the
// painter still gets the usual paper sizes, and the next File New tries again.
std::vector<SizeTemplate> WriteDefaultTemplates(const std::string& path) {
  if (!CXAtomicFile::WriteWhole(path, DefaultTemplateText())) {
    OutputError::PushLog(LOG_LEVEL_1, "can't write the default size templates: ", path.c_str());
  }
  return DefaultTemplates();
}

}  // namespace

std::vector<SizeTemplate> LoadSizeTemplates(const std::string& path, const std::string& shipped) {
  if (!platform::PathExists(path)) return WriteDefaultTemplates(path);
  std::vector<SizeTemplate> templates = ReadSizeTemplates(path);
  if (!templates.empty()) return templates;
  // Nothing to offer: damaged (or emptied by hand). Treated as the engine's
  // damaged files are; the defaults stand in where nothing usable ships.
  switch (cx::config_file::ReplaceDamaged(path, shipped, "size template ini file")) {
    case cx::config_file::Damaged::kUntouched:
      return DefaultTemplates();  // not to be written over, but offered all the same
    case cx::config_file::Damaged::kReplaced:
      templates = ReadSizeTemplates(path);
      if (!templates.empty()) return templates;
      break;
    case cx::config_file::Damaged::kBackedUp:
      break;
  }
  return WriteDefaultTemplates(path);
}

std::vector<SizeTemplate> ReadSizeTemplates(const std::string& path) {
  std::vector<SizeTemplate> out;
  // Read once: a file of hundreds of templates read key by key held File
  // New for minutes.
  const platform::IniFileSnapshot ini(path);
  const int n = ini.GetInt("general", "num_of_template", 0);
  for (int d = 0; d < n && d < 1000; ++d) {
    char section[32];
    std::snprintf(section, sizeof section, "template%d", d);
    SizeTemplate t;
    // Files from the original program hold their names in cp932.
    t.name = platform::StoredTextToUtf8(ini.GetString(section, "name", ""));
    t.width = TemplateSide(ini, section, "width");
    t.height = TemplateSide(ini, section, "height");
    const std::string unit = ini.GetString(section, "unit_name", "");
    t.resolution = ini.GetInt(section, "resolution", 100);
    if (unit == "pixel") {
      t.unit = kUnitPixel;
    } else if (unit == "inch") {
      t.unit = kUnitInch;
    } else if (unit == "mm") {
      t.unit = kUnitMm;
    } else {
      char msg[600];
      std::snprintf(msg, sizeof msg, "faild load size template: [%s] invalid unit name, %s",
                    t.name.c_str(), unit.c_str());
      OutputError::PushLog(LOG_LEVEL_1, msg);
      continue;
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<double> SizeFieldNumber(const std::string& text) {
  const size_t at = text.find_first_not_of(" \t");
  const bool negative = at != std::string::npos && text[at] == '-';
  const bool sign = at != std::string::npos && (text[at] == '-' || text[at] == '+');
  const auto v = LeadingDecimal(sign ? text.substr(at + 1) : text);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

std::optional<PixelSize> ToPixelSize(const std::string& width, const std::string& height,
                                     int unit, const std::string& resolution, std::string* error) {
  auto fail = [&](const char* msg) -> std::optional<PixelSize> {
    if (error) *error = msg;
    return std::nullopt;
  };
  // Inches and millimetres keep their fraction (8.5 inches are 2550 pixels
  // at 300 dpi); a pixel count is its whole part.
  if (IsNegative(width) || IsNegative(height)) return fail(kUnderOnePixel);
  const auto w = LeadingDecimal(width);
  const auto h = LeadingDecimal(height);
  if (!w || !h) return fail("幅と高さを入力してください。");
  long long r = 1;
  if (unit != kUnitPixel) {
    const auto rr = LeadingInteger(resolution);
    if (!rr || *rr < 1 || *rr > kMaxResolution) return fail("解像度は 1 から 10000 dpi の範囲で入力してください。");
    r = *rr;
  }
  auto to_px = [&](double v) -> long long {
    // The small allowance keeps 2.3 inches at 100 dpi from reading as 229.99...
    constexpr double kAllowance = 1e-6;
    switch (unit) {
      case kUnitInch: return static_cast<long long>(std::trunc(v * static_cast<double>(r) + kAllowance));
      case kUnitMm: return static_cast<long long>(std::trunc(v / 25.4 * static_cast<double>(r) + kAllowance));
      default: return static_cast<long long>(std::trunc(v));
    }
  };
  const long long pw = to_px(*w), ph = to_px(*h);
  if (pw < 1 || ph < 1) return fail(kUnderOnePixel);
  if (pw > kMaxNewDocSide || ph > kMaxNewDocSide) return fail("画像が大きすぎます (一辺 30000 ピクセルまで)。");
  return PixelSize{static_cast<int>(pw), static_cast<int>(ph)};
}
