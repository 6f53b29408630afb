// The platform layer on every OS; platform_posix_test.cpp and platform_windows_test.cpp hold
// what each OS answers in its own terms.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/temp_home.h"

namespace talvex::platform {
namespace {

using testing::entries_in;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

TEST(AtomicReplace, ReplacesWholeContentAndLeavesNoTemporary) {
  TempHome home;
  auto target = home.path() / "f.bin";
  write_text(target, std::string(10000, 'a'));
  ASSERT_TRUE(atomic_replace(target, "short").ok());
  EXPECT_EQ(read_text(target), "short");
  EXPECT_EQ(entries_in(home.path()), 1u);
}

// What a write killed part-way left: removed by the next write of the same target once it is
// a minute old; a fresh one (a live writer's) and another target's stay.
TEST(AtomicReplace, NextWriteRemovesStaleTemporariesOfTheSameTarget) {
  TempHome home;
  const auto dir = home.path();
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  const struct {
    const char* name;
    bool old;
    bool kept;
  } files[] = {
      {".wallet.json.tmp-0123456789abcdef", true, false},
      {".wallet.json.tmp-fedcba9876543210", false, true},  // a live writer's
      {".other.json.tmp-0123456789abcdef", true, true},    // another target's
      {".wallet.json.tmp-short", true, true},              // not a name this writer makes
      {"wallet.json.bak", true, true},
  };
  for (const auto& f : files) {
    write_text(dir / f.name, "leftover");
    if (f.old) std::filesystem::last_write_time(dir / f.name, old_time);
  }
  ASSERT_TRUE(atomic_replace(dir / "wallet.json", "new").ok());
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(dir / f.name), f.kept) << f.name;
  EXPECT_EQ(read_text(dir / "wallet.json"), "new");
}

TEST(DataDirectory, CreatedWithMissingParents) {
  TempHome home;
  auto nested = home.path() / "a" / "b";
  testing::set_profile(nested);
  auto d = data_directory();
  ASSERT_TRUE(d.path.has_value());
  EXPECT_EQ(*d.path, nested / ".talvex");
  EXPECT_TRUE(std::filesystem::is_directory(*d.path));
}

// A new data folder is the owner's alone whatever the umask; an existing one keeps its mode.
TEST(DataDirectory, AFileUnderTheNameCountsAsPresent) {
  TempHome home;
  write_text(home.path() / ".talvex", "file");
  auto d = data_directory();
  ASSERT_TRUE(d.path.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / ".talvex"));
}

}  // namespace
}  // namespace talvex::platform
