// The platform layer's Windows answers: Windows error codes with their Windows texts (looked up
// here at run time, since Wine's texts differ from Windows'), and atomic replacement with
// unique temporaries.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <regex>

#include "platform/platform.h"
#include "platform/protect.h"
#include "testing/temp_home.h"

namespace talvex::platform {
namespace {

using testing::os_message;
using testing::entries_in;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

// "<text> (os error N)" -> N, after checking that the text is the system's for N.
int windows_code_of(const std::string& error) {
  static const std::regex form(R"(^(.*) \(os error (\d+)\)$)");
  std::smatch m;
  if (!std::regex_match(error, m, form)) {
    ADD_FAILURE() << "not an OS error text: " << error;
    return -1;
  }
  const int code = std::stoi(m[2].str());
  EXPECT_EQ(m[1].str(), os_message(code)) << error;
  return code;
}

TEST(WindowsErrors, MissingFolderAnswersTheWindowsCodeAndText) {
  TempHome home;
  auto r = atomic_replace(home.path() / "nope" / "f", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), os_message(ERROR_PATH_NOT_FOUND) + " (os error 3)");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "nope"));
}

// mingw's std::filesystem reports errno values; read as Windows codes they name other errors
// (errno 20, "Not a directory", is ERROR_BAD_UNIT, "Bad unit."). The folder is made with the
// Win32 API, so the answer is the Windows code and its Windows text.
TEST(WindowsErrors, UncreatableDataFolderAnswersTheWindowsCodeAndText) {
  TempHome home;
  write_text(home.path() / "blocker", "file");
  testing::set_profile(home.path() / "blocker" / "inner");
  auto d = data_directory();
  EXPECT_FALSE(d.path.has_value());
  EXPECT_EQ(d.failure, DataDirFailure::kCreateFailed);
  const int code = windows_code_of(d.os_error);
  EXPECT_TRUE(code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY ||
              code == ERROR_ACCESS_DENIED)
      << d.os_error;
  EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / "blocker"));
}

TEST(WindowsErrors, FilesystemErrorCodesKeepTheirOwnText) {
  // A generic (errno) code is not looked up as a Windows code.
  const std::error_code not_a_dir = std::make_error_code(std::errc::not_a_directory);
  EXPECT_EQ(os_error_text(not_a_dir),
            not_a_dir.message() + " (os error " + std::to_string(not_a_dir.value()) + ")");
  const std::error_code denied(ERROR_ACCESS_DENIED, std::system_category());
  EXPECT_EQ(os_error_text(denied), os_message(ERROR_ACCESS_DENIED) + " (os error 5)");
}

// The temporary has a name of its own: a file that happens to be called "<target>.tmp" (the
// name a fixed scheme would use) is neither overwritten nor removed.
TEST(AtomicReplaceWindows, TemporaryNameIsUniqueAndNothingElseIsTouched) {
  TempHome home;
  const auto target = home.path() / "wallet.json";
  write_text(home.path() / "wallet.json.tmp", "someone's file");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(atomic_replace(target, "v" + std::to_string(i)).ok());
  EXPECT_EQ(read_text(target), "v2");
  EXPECT_EQ(read_text(home.path() / "wallet.json.tmp"), "someone's file");
  EXPECT_EQ(entries_in(home.path()), 2u);
}

// The target held open by another program without delete sharing: the rename fails, the old
// content stays whole and the temporary is gone.
TEST(AtomicReplaceWindows, TargetInUseKeepsThePreviousFileAndNoTemporary) {
  TempHome home;
  const auto target = home.path() / "keep";
  const std::string old(4096, 'o');
  write_text(target, old);
  HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  auto r = atomic_replace(target, std::string(1 << 20, 'n'));
  CloseHandle(holder);
  ASSERT_FALSE(r.ok());
  const int code = windows_code_of(r.error());
  EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << r.error();
  EXPECT_EQ(read_text(target), old);
  EXPECT_EQ(entries_in(home.path()), 1u);
}

// DPAPI under the current user: what protect() wraps, unprotect() gives back unchanged;
// bytes that are no blob are refused. (Windows' refusal of altered blobs is in
// protect_windows_test.cpp, real Windows only.)
TEST(Dpapi, RoundTripsAndRefusesNonBlobs) {
  for (const std::string& plain :
       {std::string(), std::string("{\"k\":1}"), std::string(100000, '\xA5')}) {
    const auto blob = protect(plain);
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_NE(blob.value(), plain);
    const auto back = unprotect(blob.value());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.value().data()), back.value().size()),
              plain);
  }
  for (const std::string& not_a_blob : {std::string(), std::string("{\"ciphertext\": \"00\"}")}) {
    const auto r = unprotect(not_a_blob);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kUnprotectFailed);
  }
}

// Wine refuses these as Windows does.
TEST(Dpapi, CutBlobsAreRefused) {
  const auto blob = protect("vault record");
  ASSERT_TRUE(blob.ok()) << blob.error();
  const std::string& b = blob.value();
  for (size_t keep : {size_t{0}, size_t{1}, b.size() / 2, b.size() - 1}) {
    EXPECT_FALSE(unprotect(b.substr(0, keep)).ok()) << keep;
  }
}

}  // namespace
}  // namespace talvex::platform
