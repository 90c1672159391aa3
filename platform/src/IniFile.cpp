#include "platform/IniFile.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

namespace platform {
namespace {

std::mutex g_write_mutex;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line of the file without its line ending, and its ending.
struct Line {
  std::string_view text;
  std::string_view eol;
};

std::vector<Line> SplitLines(std::string_view data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    if (nl == std::string_view::npos) {
      lines.push_back({data.substr(pos), {}});
      break;
    }
    size_t end = nl;
    if (end > pos && data[end - 1] == '\r') --end;
    lines.push_back({data.substr(pos, end - pos), data.substr(end, nl + 1 - end)});
    pos = nl + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Splits a "key=value" line; nothing for lines without "=".
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  if (IsComment(line)) return std::nullopt;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

std::string_view SkipBom(std::string_view data) {
  if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  return data;
}

// The value of the key in the first section of that name, from the file's
// lines.
std::optional<std::string> FindValue(const std::vector<std::string_view>& lines, std::string_view section,
                                     std::string_view key) {
  bool in_section = false;
  bool seen_section = false;
  for (std::string_view line : lines) {
    if (auto name = SectionName(line)) {
      // Only the first section of that name counts.
      if (in_section) return std::nullopt;
      in_section = !seen_section && EqualsNoCase(*name, Trim(section));
      seen_section = seen_section || in_section;
      continue;
    }
    if (!in_section) continue;
    if (auto kv = KeyValue(line); kv && EqualsNoCase(kv->first, Trim(key))) {
      std::string_view v = kv->second;
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
      }
      return std::string(v);
    }
  }
  return std::nullopt;
}

std::string StringValue(std::optional<std::string> v, std::string_view default_value) {
  std::string out = v ? std::move(*v) : std::string(Trim(default_value));
  if (out.size() > kIniValueMax) {
    // Cut UTF-8 text at a character boundary so that it stays UTF-8; other
    // text (cp932) is cut at the byte, as the original did.
    out.resize(IsValidUtf8(out) ? Utf8PrefixLength(out, kIniValueMax) : kIniValueMax);
  }
  return out;
}

int IntValue(const std::optional<std::string>& v, int default_value) {
  if (!v) return default_value;
  std::string_view s = *v;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Accumulate modulo 2^32, as the 32-bit original did; "-1" and
  // "4294967295" both read as -1, so colours written as "%d" come back.
  uint32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

}  // namespace

bool IsIniText(std::string_view data) {
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A) return false;
  }
  bool has_content = false;
  for (const Line& line : SplitLines(SkipBom(data))) {
    if (SectionName(line.text) || KeyValue(line.text)) return true;
    const std::string_view text = Trim(line.text);
    has_content = has_content || (!text.empty() && !IsComment(text) && text != "\x1A");
  }
  return !has_content;
}

IniFileSnapshot::IniFileSnapshot(const std::string& path) {
  if (!ReadWholeFile(path, data_)) data_.clear();  // a missing file is an empty one
  for (const Line& line : SplitLines(SkipBom(data_))) lines_.push_back(line.text);
}

std::string IniFileSnapshot::GetString(std::string_view section, std::string_view key,
                                       std::string_view default_value) const {
  return StringValue(Find(section, key), default_value);
}

int IniFileSnapshot::GetInt(std::string_view section, std::string_view key, int default_value) const {
  return IntValue(Find(section, key), default_value);
}

std::optional<std::string> IniFileSnapshot::Find(std::string_view section, std::string_view key) const {
  return FindValue(lines_, section, key);
}

std::string GetIniString(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_value) {
  return IniFileSnapshot(path).GetString(section, key, default_value);
}

int GetIniInt(const std::string& path, std::string_view section, std::string_view key,
              int default_value) {
  return IniFileSnapshot(path).GetInt(section, key, default_value);
}

namespace {

// The file's text with the key's value set (see WriteIniString); section
// and key are trimmed and not empty.
std::string WithValue(const std::string& data, std::string_view section, std::string_view key,
                      std::string_view value) {
  std::string_view body = data;
  std::string_view bom;
  if (SkipBom(body).size() != body.size()) {
    bom = body.substr(0, 3);
    body.remove_prefix(3);
  }
  std::vector<Line> lines = SplitLines(body);
  std::string_view eol = "\r\n";
  for (const Line& l : lines) {
    if (!l.eol.empty()) {
      eol = l.eol;
      break;
    }
  }
  std::string entry = std::string(key) + "=" + std::string(value);

  // Find the section, its last entry and the key.
  std::optional<size_t> section_line, last_entry, key_line;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i].text)) {
      if (section_line) break;
      if (EqualsNoCase(*name, section)) {
        section_line = i;
        last_entry = i;
      }
      continue;
    }
    if (!section_line) continue;
    if (auto kv = KeyValue(lines[i].text)) {
      last_entry = i;
      if (EqualsNoCase(kv->first, key)) {
        key_line = i;
        break;
      }
    } else if (!Trim(lines[i].text).empty()) {
      last_entry = i;  // a comment belongs to the section too
    }
  }

  std::string out(bom);
  auto append_line = [&](std::string_view text, std::string_view end) {
    out.append(text);
    out.append(end);
  };
  if (!section_line) {
    for (const Line& l : lines) append_line(l.text, l.eol.empty() ? eol : l.eol);
    append_line("[" + std::string(section) + "]", eol);
    append_line(entry, eol);
  } else {
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string_view end = lines[i].eol;
      if (key_line && i == *key_line) {
        // Keep the key as the file spells it and any blanks before it.
        std::string_view text = lines[i].text;
        size_t eq = text.find('=');
        std::string_view head = text.substr(0, eq);
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
        append_line(std::string(head) + "=" + std::string(value),
                    end.empty() && i + 1 < lines.size() ? eol : end);
        continue;
      }
      bool insert_after = !key_line && i == *last_entry;
      append_line(lines[i].text, end.empty() && (insert_after || i + 1 < lines.size()) ? eol : end);
      if (insert_after) append_line(entry, eol);
    }
  }
  return out;
}

}  // namespace

bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  const IniEntry entry{key, value};
  return WriteIniStrings(path, section, {&entry, 1});
}

bool WriteIniStrings(const std::string& path, std::string_view section, std::span<const IniEntry> entries) {
  section = Trim(section);
  if (section.empty()) return false;
  for (const IniEntry& e : entries) {
    if (Trim(e.key).empty()) return false;
  }
  std::lock_guard<std::mutex> lock(g_write_mutex);
  std::string data;
  ReadWholeFile(path, data);  // a missing file is an empty one
  // Each value set on the text the one before left, as one write after
  // another would: the same text, written once.
  for (const IniEntry& e : entries) data = WithValue(data, section, Trim(e.key), e.value);
  return AtomicFile::WriteWhole(path, data);
}

}  // namespace platform
