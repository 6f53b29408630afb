#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "testing/temp_home.h"

namespace talvex::platform {
namespace {

using testing::read_text;
using testing::TempHome;
using testing::write_text;

size_t entries_in(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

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

TEST(AtomicReplace, OwnerOnlyFilesAreMode0600) {
  TempHome home;
  auto target = home.path() / "secret";
  ASSERT_TRUE(atomic_replace(target, "s", FileMode::kOwnerOnly).ok());
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicReplace, MissingFolderFailsWithOsTextAndCreatesNothing) {
  TempHome home;
  auto r = atomic_replace(home.path() / "nope" / "f", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "nope"));
}

// A write that fails part way (file size limit) leaves the old content intact.
TEST(AtomicReplace, FailedWriteKeepsPreviousFile) {
  TempHome home;
  auto target = home.path() / "keep";
  const std::string old(4096, 'o');
  write_text(target, old);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    auto r = atomic_replace(target, std::string(1 << 20, 'n'));
    _exit(r.ok() ? 0 : (r.error() == "File too large (os error 27)" ? 3 : 4));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_text(target), old);
  EXPECT_EQ(entries_in(home.path()), 1u);
}

TEST(DataDirectory, CreatedWithMissingParents) {
  TempHome home;
  auto nested = home.path() / "a" / "b";
  setenv("HOME", nested.c_str(), 1);
  auto d = data_directory();
  ASSERT_TRUE(d.path.has_value());
  EXPECT_EQ(*d.path, nested / ".talvex");
  EXPECT_TRUE(std::filesystem::is_directory(*d.path));
}

// A new data folder is the owner's alone whatever the umask; an existing one keeps its mode.
TEST(DataDirectory, NewFolderIsOwnerOnlyAndAnExistingOneIsLeftAlone) {
  TempHome home;
  const mode_t old_mask = ::umask(002);
  auto d = data_directory();
  ::umask(old_mask);
  ASSERT_TRUE(d.path.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(d.path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::filesystem::permissions(*d.path, std::filesystem::perms(0750));
  ASSERT_TRUE(data_directory().path.has_value());
  ASSERT_EQ(::stat(d.path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(DataDirectory, AFileUnderTheNameCountsAsPresent) {
  TempHome home;
  write_text(home.path() / ".talvex", "file");
  auto d = data_directory();
  ASSERT_TRUE(d.path.has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / ".talvex"));
}

TEST(DataDirectory, UncreatableFolderReportsOsError) {
  TempHome home;
  write_text(home.path() / "blocker", "file");
  setenv("HOME", (home.path() / "blocker" / "inner").c_str(), 1);
  auto d = data_directory();
  EXPECT_FALSE(d.path.has_value());
  EXPECT_EQ(d.failure, DataDirFailure::kCreateFailed);
  EXPECT_EQ(d.os_error, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace talvex::platform
