// Release versions: the lenient comparison, the strict manifest form and the signed version.
#include <gtest/gtest.h>

#include "update/updater.h"
#include "update/version.h"

namespace talvex::update {
namespace {

TEST(CompareVersions, Table) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"v1.4.1", "1.4.1.0", 0},  // leading "v" and a missing part counting as 0
      {"1.4.1", "1.4.1", 0},
      {"1.10", "1.9", 1},  // numeric, not text, order
      {"1.4.2", "1.4.1", 1},
      {"1.4.1.1", "1.4.1", 1},  // a fourth part decides
      {"1.4", "1.4.1", -1},
      {"2", "1.99.99", 1},
      {"1.x.3", "1.0.3", 0},       // a part with no number is 0
      {"1.4junk.1", "1.4.1", 0},   // digits before the junk count
      {"1.4.1-beta", "1.4.1", 0},  // so does a suffix
      {" 1.5 ", "1.5", 0},         // surrounding white space
      {"v 1.5", "1.5", 0},         // "v" is removed before trimming
      {"1.-2", "1.0", -1},         // a sign is read like a lenient parser does
      {"1.+2", "1.2", 0},
      {"", "0", 0},
      {"vv1", "0", 0},                                // only one "v" is removed
      {"1.99999999999999999999", "1.9999999999", 1},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(ParseReleaseVersion, AcceptsOnlyDottedDigits) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: refused
  };
  const Case cases[] = {
      {"1.5.0", "1.5.0"}, {"v1.5.0", "1.5.0"},    {"1.4.1.1", "1.4.1.1"},    {"7", "7"},
      {"", nullptr},      {"v", nullptr},         {"1..2", nullptr},         {"1.2.", nullptr},
      {".1", nullptr},    {"1.2.3.4.5", nullptr}, {"1.5.0-rc.1", nullptr},   {"1.5.0 ", nullptr},
      {"V1.5", nullptr},  {"vv1", nullptr},       {"1234567890.0", nullptr}, {"+1.2", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = parse_release_version(c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      EXPECT_EQ(got.value_or("<refused>"), c.expected) << c.text;
    }
  }
}

TEST(SignedVersion, ReadsOnlyALeadingVersionField) {
  struct Case {
    const char* comment;
    const char* expected;
  };
  const Case cases[] = {
      {"version:1.5.0 timestamp:1700000000 file:talvex", "1.5.0"},
      {"version:v1.5.0\tfile:talvex", "1.5.0"},
      {"version:1.5.0", "1.5.0"},
      {"timestamp:1700000000 version:1.5.0", nullptr},  // minisign's own default comes first
      {"version: 1.5.0", nullptr},
      {"version:", nullptr},
      {"version:1.5.0x file:a", nullptr},
      {"Version:1.5.0", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = signed_version(c.comment);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.comment;
    } else {
      EXPECT_EQ(got.value_or("<none>"), c.expected) << c.comment;
    }
  }
}

}  // namespace
}  // namespace talvex::update
