#pragma once
// Alerts gathered while no box could show them (the start, the quit) come up
// together in one box. Each text is named once (brushes sharing a texture
// that is gone raise the same alert each), and past the first eight the rest
// are only counted, so the box stays on the screen with its OK button.
// Pure; any thread.

#include <string>
#include <vector>

struct AlertDigest {
  std::string shown;  // the first distinct texts, then "ほか N 件" when there are more
  std::string all;    // every distinct text, in the order first raised
  bool more = false;  // some texts are only in `all`
};

AlertDigest DigestAlerts(const std::vector<std::string>& texts, const std::string& separator);
