#pragma once
// One session with the scanner library: start it, list the devices, open
// one, read what it offers, scan with the user's settings, close. Each call
// blocks until the library answers (a network search may take seconds), so
// the program runs a session in background jobs, never on the GUI thread.
// One thread at a time uses a session; successive calls may come from
// different threads.
//
// A scan converts every page as it comes (ScanPageBuilder) and hands back
// all pages or none: a failure or a cancel on any page drops the others.
// With a document feeder as source, pages are scanned until the feeder is
// empty; any other source gives one page.
//
// Messages in errors and outcomes are for the user (Japanese, with the
// library's own status text).
//
// Not thread-safe: one thread uses a session from start to end. The
// library's entry points are shared; the library keeps one session per
// process, so two sessions must not be alive at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sane/sane.h>

#include "scan/SaneApi.h"
#include "scan/ScanTypes.h"

class SaneSession {
 public:
  explicit SaneSession(std::shared_ptr<const SaneApi> api);
  // Closes the device and ends the library's session.
  ~SaneSession();
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  bool Start(std::string* error);
  bool ListDevices(std::vector<ScanDevice>* devices, std::string* error);
  // Opens the device (closing one opened before) and reads what it offers.
  bool Open(const std::string& name, ScanCaps* caps, std::string* error);
  // cancelled is asked between reads; progress gets the page number (from
  // 0) and its share received (negative while the height is unknown).
  ScanOutcome Scan(const ScanSettings& settings, bool first_page_only,
                   const std::function<bool()>& cancelled,
                   const std::function<void(int page, double share)>& progress);
  void CloseDevice();

 private:
  int FindOption(const char* name) const;
  bool SetNumber(const char* name, double value, std::string* error);
  bool SetString(const char* name, const std::string& value, std::string* error);
  bool Apply(const ScanSettings& settings, std::string* error);
  void ReadCaps(ScanCaps* caps) const;
  bool IsFeeder() const;
  std::string Status(SANE_Status status) const;

  std::shared_ptr<const SaneApi> m_Api;
  bool m_Started = false;
  SANE_Handle m_Device = nullptr;
  std::string m_DeviceName;
};
