/*
 * Drives one SANE device from the search to finished pages. Open reads what the device offers into
 * a ScanCaps, and Scan sends the chosen settings back through Apply before it fetches image data.
 * Options are looked up by name, and one that is missing or has an unexpected form is passed over
 * without an error. The bytes of a page go to a ScanPageBuilder, frame by frame. The library must
 * be started before a device is opened and the device closed before the library ends; m_Started
 * and m_Device keep track of that.
 */
#include "scan/SaneSession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "scan/ScanPageBuilder.h"

namespace {

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, so a byte above 127 goes through unsigned char
  // first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A single number that software may set.
bool IsNumberOption(const SANE_Option_Descriptor* d) {
  // The size test rules out arrays of numbers: the callers pass the address of a single SANE_Word
  // to control_option.
  return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) &&
         (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == sizeof(SANE_Word);
}

bool IsStringListOption(const SANE_Option_Descriptor* d) {
  // A size above 0 lets SetString compute size - 1 without wrapping around.
  return d != nullptr && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) &&
         d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->size > 0;
}

// A fixed-point word counts in 1/65536 steps, so 98304 becomes 1.5; an integer word is taken as it
// is.
double FromWord(const SANE_Option_Descriptor* d, SANE_Word w) {
  return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

bool RangeOf(const SANE_Option_Descriptor* d, ScanRange* r) {
  if (d->constraint_type != SANE_CONSTRAINT_RANGE || d->constraint.range == nullptr) return false;
  r->min = FromWord(d, d->constraint.range->min);
  r->max = FromWord(d, d->constraint.range->max);
  r->step = FromWord(d, d->constraint.range->quant);
  // An inverted range is refused. The fields of r are filled by then, so the caller must go by the
  // return value.
  return r->min <= r->max;
}

}  // namespace

SaneSession::SaneSession(std::shared_ptr<const SaneApi> api) : m_Api(std::move(api)) {}

SaneSession::~SaneSession() {
  CloseDevice();
  // exit pairs with a successful init; a session that was not started leaves the library alone.
  if (m_Started) m_Api->exit();
}

std::string SaneSession::Status(SANE_Status status) const {
  const char* text = m_Api->strstatus(status);
  return text ? text : std::to_string(int(status));
}

bool SaneSession::Start(std::string* error) {
  // ListDevices and Open both call Start, so a repeated call must not run init again.
  if (m_Started) return true;
  SANE_Int version = 0;
  const SANE_Status s = m_Api->init(&version, nullptr);
  if (s != SANE_STATUS_GOOD) {
    if (error) *error = "スキャナのライブラリを開始できませんでした (" + Status(s) + ")";
    return false;
  }
  // Set after init has succeeded, so that a failed start can be tried again.
  m_Started = true;
  return true;
}

bool SaneSession::ListDevices(std::vector<ScanDevice>* devices, std::string* error) {
  devices->clear();
  if (!Start(error)) return false;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network scanners as well as local ones.
  const SANE_Status s = m_Api->get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD) {
    if (error) *error = "スキャナを探せませんでした (" + Status(s) + ")";
    return false;
  }
  auto text = [](const char* t) { return std::string(t ? t : ""); };
  // The list ends with a null pointer. Its texts are copied because the library owns them.
  for (int i = 0; list && list[i]; ++i) {
    devices->push_back({text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
  }
  return true;
}

bool SaneSession::Open(const std::string& name, ScanCaps* caps, std::string* error) {
  // The old device is closed before the new one is tried, so a failed Open leaves no device open.
  CloseDevice();
  if (!Start(error)) return false;
  SANE_Handle handle = nullptr;
  const SANE_Status s = m_Api->open(name.c_str(), &handle);
  // A good status without a handle also counts as a failure and is reported as SANE_STATUS_INVAL.
  if (s != SANE_STATUS_GOOD || handle == nullptr) {
    if (error) {
      *error = "スキャナ " + name + " を開けませんでした。つながっているか確かめてください (" +
               Status(s == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : s) + ")";
    }
    return false;
  }
  // Handle and name must be in place before ReadCaps, which works on both members.
  m_Device = handle;
  m_DeviceName = name;
  *caps = ScanCaps();
  ReadCaps(caps);
  return true;
}

void SaneSession::CloseDevice() {
  // The null check makes repeated calls harmless: Open and the destructor call this whether or not
  // a device is open.
  if (m_Device == nullptr) return;
  m_Api->close(m_Device);
  m_Device = nullptr;
  m_DeviceName.clear();
}

int SaneSession::FindOption(const char* name) const {
  // Option 0 holds the number of options, so the search starts at 1 and ends at the first null
  // descriptor. The result is -1 when no option has the name.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = m_Api->get_option_descriptor(m_Device, i);
    if (d == nullptr) return -1;
    if (d->name != nullptr && std::string(d->name) == name) return i;
  }
}

// Appends to the lists in c and leaves what the device does not offer untouched, so the caller
// must pass a fresh ScanCaps.
void SaneSession::ReadCaps(ScanCaps* c) const {
  c->device = m_DeviceName;
  // Gives null and an index of -1 for a missing option; the Is...Option checks accept null, so
  // they must come before any use of d.
  auto descriptor = [&](const char* name, int* index) -> const SANE_Option_Descriptor* {
    *index = FindOption(name);
    return *index < 0 ? nullptr : m_Api->get_option_descriptor(m_Device, *index);
  };
  auto number = [&](int index, const SANE_Option_Descriptor* d, double* out) {
    SANE_Word w = 0;
    if (m_Api->control_option(m_Device, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return false;
    *out = FromWord(d, w);
    return true;
  };
  auto string = [&](int index, const SANE_Option_Descriptor* d) {
    // The library fills a buffer of the option's full size. The return through c_str() cuts the
    // text at its first NUL: "Gray" in a 32-byte option gives 4 characters, which can then be
    // compared with the list entries.
    std::string value(static_cast<std::size_t>(d->size), '\0');
    if (m_Api->control_option(m_Device, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) {
      return std::string();
    }
    return std::string(value.c_str());
  };

  int index;
  const SANE_Option_Descriptor* d = descriptor("resolution", &index);
  double value = 0;
  // A resolution whose current value cannot be read is treated as not offered.
  if (IsNumberOption(d) && number(index, d, &value)) {
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list != nullptr) {
      // Element 0 of a word list is the count: {3, 75, 150, 300} gives 75, 150 and 300.
      for (SANE_Word k = 1; k <= d->constraint.word_list[0]; ++k) {
        c->resolution_list.push_back(int(std::lround(FromWord(d, d->constraint.word_list[k]))));
      }
      c->has_resolution = !c->resolution_list.empty();
    } else {
      // A number with neither a word list nor a valid range leaves has_resolution false, though
      // its current value is still stored below.
      c->has_resolution = RangeOf(d, &c->resolution_range);
    }
    c->resolution = int(std::lround(value));
  }

  d = descriptor("mode", &index);
  if (IsStringListOption(d)) {
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) {
      const std::string lower = Lower(*s);
      // This test comes first because a name such as "Color Halftone" would otherwise be taken for
      // the colour mode.
      if (Contains(lower, "lineart") || Contains(lower, "halftone")) continue;
      // The first match wins, and the device's own spelling is kept because Apply sends it back.
      // {"Lineart", "Gray", "Color"} gives "Gray" and "Color".
      if (c->color_mode.empty() && (Contains(lower, "color") || Contains(lower, "colour"))) c->color_mode = *s;
      if (c->gray_mode.empty() && (Contains(lower, "gray") || Contains(lower, "grey"))) c->gray_mode = *s;
    }
    const std::string current = string(index, d);
    // Without the empty check, a failed read would equal a mode the device lacks, as both are
    // empty strings. A current mode that matches neither name leaves c->mode at its default.
    if (!current.empty() && current == c->color_mode) c->mode = ScanMode::kColor;
    if (!current.empty() && current == c->gray_mode) c->mode = ScanMode::kGray;
  }

  const char* edges[4] = {"tl-x", "tl-y", "br-x", "br-y"};
  double area[4];
  ScanRange ranges[4];
  SANE_Unit unit = SANE_UNIT_NONE;
  bool area_ok = true;
  // The area counts only if all four edges are settable numbers with a range, a readable value and
  // one common unit, mm or pixels. The loop stops at the first edge that fails.
  for (int e = 0; e < 4 && area_ok; ++e) {
    d = descriptor(edges[e], &index);
    area_ok = IsNumberOption(d) && (d->unit == SANE_UNIT_MM || d->unit == SANE_UNIT_PIXEL) &&
              (e == 0 || d->unit == unit) && RangeOf(d, &ranges[e]) && number(index, d, &area[e]);
    if (area_ok) unit = d->unit;
  }
  if (area_ok) {
    // Nothing of the area is written to c before all four edges have passed, so a partly supported
    // area does not show.
    c->has_area = true;
    c->area_in_pixels = unit == SANE_UNIT_PIXEL;
    c->x_range = ranges[0];
    c->y_range = ranges[1];
    c->left = area[0], c->top = area[1], c->right = area[2], c->bottom = area[3];
  }

  d = descriptor("source", &index);
  if (IsStringListOption(d)) {
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) c->sources.push_back(*s);
    c->source = string(index, d);
  }
}

bool SaneSession::SetNumber(const char* name, double value, std::string* error) {
  const int index = FindOption(name);
  const SANE_Option_Descriptor* d = index < 0 ? nullptr : m_Api->get_option_descriptor(m_Device, index);
  if (!IsNumberOption(d)) return true;  // not offered (any more): the device's own value stands
  // Fixed-point options get the value times 65536 (210.5 becomes 13795328); integer options get it
  // rounded (299.6 becomes 300).
  SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(std::lround(value));
  SANE_Int info = 0;
  const SANE_Status s = m_Api->control_option(m_Device, index, SANE_ACTION_SET_VALUE, &w, &info);
  if (s == SANE_STATUS_GOOD) return true;
  if (error) *error = std::string("スキャナが設定を受け付けませんでした: ") + name + " (" + Status(s) + ")";
  return false;
}

bool SaneSession::SetString(const char* name, const std::string& value, std::string* error) {
  const int index = FindOption(name);
  const SANE_Option_Descriptor* d = index < 0 ? nullptr : m_Api->get_option_descriptor(m_Device, index);
  // As in SetNumber, an option that is not offered counts as success.
  if (!IsStringListOption(d)) return true;
  std::string buffer(static_cast<std::size_t>(d->size), '\0');
  // Copies at most size - 1 bytes over as many zeros, so the buffer keeps its length and ends with
  // a NUL. With a size of 6, "Color" fits exactly; with a size of 4, "Col" is sent.
  buffer.replace(0, std::min(value.size(), buffer.size() - 1), value, 0, buffer.size() - 1);
  SANE_Int info = 0;
  const SANE_Status s = m_Api->control_option(m_Device, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
  if (s == SANE_STATUS_GOOD) return true;
  if (error) *error = std::string("スキャナが設定を受け付けませんでした: ") + name + " (" + Status(s) + ")";
  return false;
}

// Stops at the first setting the device refuses; those sent before it stay set.
bool SaneSession::Apply(const ScanSettings& s, std::string* error) {
  // The source and the mode first: they may change what the others offer.
  if (!s.source.empty() && !SetString("source", s.source, error)) return false;
  if (s.mode != ScanMode::kDeviceDefault) {
    // The capabilities are read again here because the new source may come with other mode names
    // than those Open saw.
    ScanCaps caps;
    ReadCaps(&caps);
    const std::string& value = s.mode == ScanMode::kColor ? caps.color_mode : caps.gray_mode;
    if (!value.empty() && !SetString("mode", value, error)) return false;
  }
  if (s.resolution > 0 && !SetNumber("resolution", s.resolution, error)) return false;
  if (s.set_area) {
    if (!SetNumber("tl-x", s.left, error) || !SetNumber("tl-y", s.top, error) ||
        !SetNumber("br-x", s.right, error) || !SetNumber("br-y", s.bottom, error)) {
      return false;
    }
  }
  return true;
}

// Asks the device for its current source instead of looking at the settings, so a feeder that is
// the device's default is recognised too. It must run after Apply. A failure gives false, and with
// it a scan of one page.
bool SaneSession::IsFeeder() const {
  const int index = FindOption("source");
  const SANE_Option_Descriptor* d = index < 0 ? nullptr : m_Api->get_option_descriptor(m_Device, index);
  if (!IsStringListOption(d)) return false;
  std::string value(static_cast<std::size_t>(d->size), '\0');
  if (m_Api->control_option(m_Device, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD) {
    return false;
  }
  const std::string lower = Lower(value.c_str());
  return Contains(lower, "adf") || Contains(lower, "feeder") || Contains(lower, "duplex");
}

ScanOutcome SaneSession::Scan(const ScanSettings& settings, bool first_page_only,
                              const std::function<bool()>& cancelled,
                              const std::function<void(int, double)>& progress) {
  ScanOutcome out;
  if (m_Device == nullptr) {
    out.message = "スキャナが開かれていません";
    return out;
  }
  std::string error;
  // No scan has been started yet, so this way out needs no cancel.
  if (!Apply(settings, &error)) {
    out.message = error;
    return out;
  }
  // A preview takes one page even when the source is a feeder.
  const bool feeder = !first_page_only && IsFeeder();
  // Every way out puts the device back to rest; the pages go only with kDone.
  auto finish = [&](ScanStatus status, std::string message) {
    m_Api->cancel(m_Device);
    out.status = status;
    out.message = std::move(message);
    if (status != ScanStatus::kDone) out.pages.clear();
    return out;
  };
  auto cancelled_by_user = [&] { return finish(ScanStatus::kCancelled, ""); };
  // The try block covers the read buffer and the growing pages, so running out of memory also ends
  // in finish, which cancels the device and drops the pages.
  try {
    std::vector<unsigned char> buffer(64 * 1024);
    for (int page = 0;; ++page) {
      ScanPageBuilder builder;
      // -2 differs from -1 (height unknown) and from 0 and up, so the first report of a page goes
      // out.
      int reported = -2;  // permille last reported
      auto report = [&] {
        const double share = builder.Progress();
        const int permille = share < 0 ? -1 : int(share * 1000);
        // Shares of 0.5001 and 0.5009 both give 500, and the second is not reported. This keeps
        // small reads from flooding the receiver.
        if (permille == reported) return;
        reported = permille;
        progress(page, share);
      };
      bool first_frame = true;
      // A page may come as several frames, for example one per colour; each needs its own start,
      // and the builder decides when the page is complete.
      while (!builder.IsComplete()) {
        if (cancelled()) return cancelled_by_user();
        SANE_Status s = m_Api->start(m_Device);
        // "No documents" is a normal end only between pages. On page 0 it means the feeder was
        // empty from the beginning, and between the frames of a page it means the page is
        // incomplete; both are handled as failures below.
        if (s == SANE_STATUS_NO_DOCS && feeder && page > 0 && first_frame) {
          return finish(ScanStatus::kDone, "");  // the feeder is empty: every page is in
        }
        if (s == SANE_STATUS_CANCELLED) return cancelled_by_user();
        if (s != SANE_STATUS_GOOD) return finish(ScanStatus::kFailed, "スキャンを始められませんでした (" + Status(s) + ")");
        first_frame = false;
        // The parameters are asked for after start, when they describe the frame about to be read.
        SANE_Parameters params{};
        s = m_Api->get_parameters(m_Device, &params);
        if (s != SANE_STATUS_GOOD) return finish(ScanStatus::kFailed, "スキャンを始められませんでした (" + Status(s) + ")");
        if (!builder.BeginFrame(params, &error)) {
          return finish(ScanStatus::kFailed, "スキャナから受け取った画像を読み込めません (" + error + ")");
        }
        report();
        for (;;) {
          // Asked before every read, so a cancel waits for at most the read in progress.
          if (cancelled()) return cancelled_by_user();
          SANE_Int n = 0;
          s = m_Api->read(m_Device, buffer.data(), SANE_Int(buffer.size()), &n);
          // The end of data closes the frame, not necessarily the page.
          if (s == SANE_STATUS_EOF) break;
          if (s == SANE_STATUS_CANCELLED) return cancelled_by_user();
          if (s != SANE_STATUS_GOOD) {
            return finish(ScanStatus::kFailed, "スキャン中にスキャナとのやりとりが途切れました (" + Status(s) + ")");
          }
          // A good read may bring 0 bytes; it is skipped and the loop reads again.
          if (n > 0 && !builder.Append(buffer.data(), std::size_t(n), &error)) {
            return finish(ScanStatus::kFailed, "スキャナから受け取った画像を読み込めません (" + error + ")");
          }
          report();
        }
        if (!builder.EndFrame(&error)) {
          return finish(ScanStatus::kFailed, "スキャナから受け取った画像を読み込めません (" + error + ")");
        }
      }
      out.pages.push_back(builder.TakePage());
      report();
      if (!feeder) break;
    }
  } catch (const std::bad_alloc&) {
    return finish(ScanStatus::kFailed, "スキャンした画像を置くメモリが足りません");
  }
  return finish(ScanStatus::kDone, "");
}
