// The platform layer's Linux answers: file modes, errno texts, a write past the file size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/platform.h"
#include "testing/temp_home.h"

namespace talvex::platform {
namespace {

using testing::entries_in;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

// kOwnerOnly must give read and write to the owner alone; masking with 0777 drops the file type
// bits of st_mode.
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
  // The text is strerror's for ENOENT followed by its number in the platform layer's form.
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
  // atomic_replace must not create the missing parent folder.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "nope"));
}

// A write that fails part way (file size limit) leaves the old content intact.
TEST(AtomicReplace, FailedWriteKeepsPreviousFile) {
  TempHome home;
  auto target = home.path() / "keep";
  const std::string old(4096, 'o');
  write_text(target, old);
  // The size limit is set in a forked child so it never binds the test process itself.
  pid_t pid = fork();
  if (pid == 0) {
    // If SIGXFSZ were not ignored, a write past the limit would kill the child instead of failing
    // with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    auto r = atomic_replace(target, std::string(1 << 20, 'n'));
    // Exit code 3 tells the parent the write failed with the expected text, 4 means some other
    // failure, and 0 an unexpected success.
    _exit(r.ok() ? 0 : (r.error() == "File too large (os error 27)" ? 3 : 4));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_text(target), old);
  // Only the target remains, so no temporary was left behind by the failed write.
  EXPECT_EQ(entries_in(home.path()), 1u);
}

TEST(DataDirectory, NewFolderIsOwnerOnlyAndAnExistingOneIsLeftAlone) {
  TempHome home;
  // Under umask 002 a folder made with default permissions would come out 0775, so finding 0700
  // shows the mode is set explicitly.
  const mode_t old_mask = ::umask(002);
  auto d = data_directory();
  ::umask(old_mask);
  ASSERT_TRUE(d.path.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(d.path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Loosening to 0750 and asking again checks that an existing folder's mode is not reset.
  std::filesystem::permissions(*d.path, std::filesystem::perms(0750));
  ASSERT_TRUE(data_directory().path.has_value());
  ASSERT_EQ(::stat(d.path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(DataDirectory, UncreatableFolderReportsOsError) {
  TempHome home;
  write_text(home.path() / "blocker", "file");
  // A regular file on the path makes creating the folder beneath it fail with ENOTDIR, number 20.
  testing::set_profile(home.path() / "blocker" / "inner");
  auto d = data_directory();
  EXPECT_FALSE(d.path.has_value());
  EXPECT_EQ(d.failure, DataDirFailure::kCreateFailed);
  EXPECT_EQ(d.os_error, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace talvex::platform
