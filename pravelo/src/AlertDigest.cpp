/*
 * Collects distinct texts in first-seen order, then joins them into a full and a shortened string.
 */
#include "AlertDigest.h"

#include <algorithm>

namespace {

constexpr size_t kTextsInBox = 8;

}  // namespace

AlertDigest DigestAlerts(const std::vector<std::string>& texts, const std::string& separator) {
  // Points into `texts`, avoiding copies.
  std::vector<const std::string*> distinct;
  for (const std::string& t : texts)
    if (std::none_of(distinct.begin(), distinct.end(), [&](const std::string* d) { return *d == t; }))
      distinct.push_back(&t);
  AlertDigest digest;
  for (size_t i = 0; i < distinct.size(); ++i) {
    const std::string part = (i == 0 ? "" : separator) + *distinct[i];
    digest.all += part;
    if (i < kTextsInBox) digest.shown += part;
  }
  // Ten distinct texts show eight, then a count of 2.
  digest.more = distinct.size() > kTextsInBox;
  if (digest.more) digest.shown += separator + "ほか " + std::to_string(distinct.size() - kTextsInBox) + " 件";
  return digest;
}
