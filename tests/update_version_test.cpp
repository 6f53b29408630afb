// Release versions: the semantic version of a manifest, its precedence and the signed version.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "update/updater.h"
#include "update/version.h"

namespace talvex::update {
namespace {

// One text in, what the reader makes of it (nullptr: nothing).
struct Case {
  const char* text;
  const char* expected;
};

// Takes a plain function pointer, so every reader tested here must have exactly the signature
// optional<string>(string_view); each case's text is streamed into the failure message so a
// failing input can be identified.
void expect_reads(std::optional<std::string> (*read)(std::string_view),
                  std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto got = read(c.text);
    // A null expectation means the reader must return nothing at all, not an empty string.
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      // value_or turns an unexpected empty result into a readable mismatch against "<nothing>"
      // instead of throwing bad_optional_access from value().
      EXPECT_EQ(got.value_or("<nothing>"), c.expected) << c.text;
    }
  }
}

// The list encodes the precedence rules: numeric identifiers compare as numbers (beta.2 before
// beta.11, 1.9.0 before 1.10.0), a numeric identifier sorts below an alphanumeric one, a
// pre-release sorts below its release, and the leading v is ignored.
TEST(CompareReleaseVersions, SemanticPrecedence) {
  // Each is newer than the one before it; build parts play no part.
  const char* ordered[] = {"0.9.9",
                           "1.0.0-alpha",
                           "1.0.0-alpha.1",
                           "1.0.0-alpha.beta",
                           "1.0.0-beta",
                           "1.0.0-beta.2",
                           "1.0.0-beta.11",
                           "1.0.0-rc.1",
                           "1.0.0",
                           "1.4.1",
                           "1.9.0",
                           "1.10.0",
                           "v2.0.0",
                           "10.0.0",
                           "12345678901234567890.0.0"};
  // Every ordered pair is compared, 15 by 15 giving 225 checks, so reflexivity and antisymmetry
  // are covered too.
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    for (std::size_t j = 0; j < std::size(ordered); ++j) {
      // The comparison must return exactly -1, 0 or 1, not just any value of the right sign; for
      // example i=2 ("1.0.0-alpha.1") against j=5 ("1.0.0-beta.2") expects -1.
      const int expected = i == j ? 0 : (i > j ? 1 : -1);
      EXPECT_EQ(compare_release_versions(ordered[i], ordered[j]), expected)
          << ordered[i] << " vs " << ordered[j];
    }
  }
  // Build metadata after + never affects precedence, and a v prefix and a build part together
  // still compare equal to the bare version.
  EXPECT_EQ(compare_release_versions("1.5.0+build.7", "1.5.0"), 0);
  EXPECT_EQ(compare_release_versions("v1.5.0", "1.5.0+x"), 0);
}

TEST(ParseReleaseVersion, AcceptsOnlySemanticVersions) {
  // Only a lower-case v is dropped, and only one; build metadata is kept in the output. Leading
  // zeros are refused in the three numeric parts and in numeric pre-release identifiers but
  // allowed in build identifiers, and any surrounding whitespace is refused.
  expect_reads(
      parse_release_version,
      {
          {"1.5.0", "1.5.0"},
          {"v1.5.0", "1.5.0"},
          {"0.0.0", "0.0.0"},
          {"1.5.0-rc.1", "1.5.0-rc.1"},
          {"1.5.0-0.x-y.7", "1.5.0-0.x-y.7"},
          {"1.5.0+build.07", "1.5.0+build.07"},  // build identifiers may have leading zeros
          {"1.5.0-beta+exp.sha.5114f85", "1.5.0-beta+exp.sha.5114f85"},
          {"1.4.1.1", nullptr},  // four parts
          {"1.5", nullptr},      // two parts
          {"7", nullptr},
          {"01.5.0", nullptr},  // leading zero
          {"1.05.0", nullptr},
          {"1.5.0-01", nullptr},  // numeric pre-release with a leading zero
          {"1.5.0-", nullptr},
          {"1.5.0+", nullptr},
          {"1.5.0-rc..1", nullptr},
          {"1.5.0-rc_1", nullptr},
          {"", nullptr},
          {"v", nullptr},
          {"1..2", nullptr},
          {"1.2.", nullptr},
          {"1.5.0 ", nullptr},
          {"V1.5.0", nullptr},
          {"vv1.5.0", nullptr},
          {"+1.2.3", nullptr},
      });
}

TEST(SignedVersion, ReadsOnlyALeadingVersionField) {
  // The version must be the first field, separated from the next by a space or tab, and must fill
  // the whole field value ("1.5.0x" is refused); field names are case-sensitive and the v prefix
  // is dropped as in parsing.
  expect_reads(signed_version, {
                                   {"version:1.5.0 timestamp:1700000000 file:talvex", "1.5.0"},
                                   {"version:v1.5.0\tfile:talvex", "1.5.0"},
                                   {"version:1.5.0", "1.5.0"},
                                   {"timestamp:1700000000 version:1.5.0",
                                    nullptr},  // minisign's own default comes first
                                   {"version: 1.5.0", nullptr},
                                   {"version:", nullptr},
                                   {"version:1.5.0x file:a", nullptr},
                                   {"Version:1.5.0", nullptr},
                                   {"", nullptr},
                               });
}

TEST(SignedPlatform, ReadsThePlatformField) {
  // The platform field may sit anywhere after the first field but must begin its own field, so
  // "platform:" inside another field's value is not matched; an empty value counts as absent.
  expect_reads(signed_platform,
               {
                   {"version:1.5.0 platform:linux-x86_64 timestamp:1 file:a", "linux-x86_64"},
                   {"version:1.5.0\tplatform:windows-x86_64", "windows-x86_64"},
                   {"version:1.5.0 file:platform:x", nullptr},  // inside another field
                   {"version:1.5.0 platform:", nullptr},
                   {"version:1.5.0 Platform:linux-x86_64", nullptr},
                   {"version:1.5.0 file:a", nullptr},
                   {"", nullptr},
               });
}

}  // namespace
}  // namespace talvex::update
