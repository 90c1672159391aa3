#pragma once
// The JavaScript library ag-psd as a second reader of the files we write:
// the version the lock file in tests/psd/agpsd pins, installed with npm into
// the build folder by the first test that needs it.

#include <span>
#include <string>
#include <vector>

#include "PsdDocument.h"

// Installs ag-psd once per build folder (other test processes wait for it).
// Empty on success, else why it is not there.
std::string EnsureAgPsd();

// Fails the test (it does not skip: a clean clone's `make test` installs
// ag-psd) when ag-psd cannot be installed.
#define REQUIRE_AGPSD()                     \
  do {                                      \
    const std::string why = EnsureAgPsd();  \
    if (!why.empty()) GTEST_FAIL() << why;  \
  } while (0)

// Runs a shell command; its standard output, and the exit status.
std::string RunCommand(const std::string& command, int* status);
std::string Quote(const std::string& s);
bool HaveCommand(const char* name);

// Runs tests/psd/agpsd/<script> with node; its output (stderr included).
std::string RunAgPsdScript(const std::string& script, const std::string& args, int* status);

// A document in read_psd.js's line format: one line per item, bottom to
// top, children after their group.
std::vector<std::string> AgPsdLines(const psd::PsdDocument& doc);
std::vector<std::string> SplitLines(const std::string& text);
std::string Hex(std::span<const uint8_t> bytes);
std::string Rgba(const psd::PsdPlane& r, const psd::PsdPlane& g, const psd::PsdPlane& b,
                 const psd::PsdPlane& a);

// Reads the file with ag-psd (installing it first when needed) and with our
// reader and expects the same tree, names, blend modes, flags, pixels, masks
// and composite.
void ExpectAgPsdReadsAsWeDo(const std::string& path);
