// Alerts gathered at the start or the quit shown in one box: each text once,
// and a long list cut to the first eight and a count, so the box and its OK
// button stay on the screen.

#include <gtest/gtest.h>

#include "AlertDigest.h"

namespace {

TEST(AlertDigestTest, EachTextOnceInTheOrderFirstRaised) {
  const std::vector<std::string> raised = {"a", "b", "a", "c", "b", "a"};
  const AlertDigest digest = DigestAlerts(raised, "\n");
  EXPECT_EQ(digest.shown, "a\nb\nc");
  EXPECT_EQ(digest.all, "a\nb\nc");
  EXPECT_FALSE(digest.more);
}

TEST(AlertDigestTest, PastEightTheRestAreCounted) {
  struct Case {
    int distinct;
    const char* shown_tail;
    bool more;
  };
  for (const Case& c : {Case{8, "t7", false}, Case{9, "t7\n\nほか 1 件", true}, Case{60, "t7\n\nほか 52 件", true}}) {
    SCOPED_TRACE(c.distinct);
    std::vector<std::string> raised;
    for (int i = 0; i < c.distinct; ++i) raised.insert(raised.end(), 3, "t" + std::to_string(i));
    const AlertDigest digest = DigestAlerts(raised, "\n\n");
    EXPECT_EQ(digest.more, c.more);
    EXPECT_TRUE(digest.shown.starts_with("t0\n\nt1\n\n"));
    EXPECT_TRUE(digest.shown.ends_with(c.shown_tail)) << digest.shown;
    EXPECT_EQ(digest.shown.find("t8"), std::string::npos);
    EXPECT_TRUE(digest.all.ends_with("\n\nt" + std::to_string(c.distinct - 1)));
  }
  EXPECT_EQ(DigestAlerts({}, "\n").shown, "");
}

}  // namespace
