// The webview's data folder: created with its parents, existing folders left as they are, a
// file in the way refused. Windows build, run under Wine too (the access list itself is read
// back in webview2_folder_acl_windows_test, on Windows only).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/webview2/private_folder.h"

namespace talvex::shell::webview2 {
namespace {

namespace fs = std::filesystem;

// The folder's security descriptor as Windows reports it, bytes and all.
std::vector<unsigned char> descriptor_of(const fs::path& path) {
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), what, nullptr, 0, &size);
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(size > 0 && ::GetFileSecurityW(path.c_str(), what, out.data(), size, &size)) << path;
  return out;
}

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("talvex-private-" + std::to_string(::GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  fs::path base_;
};

TEST_F(PrivateFolder, MissingFoldersAreCreatedUpToTheBase) {
  const fs::path folder = base_ / "com.talvex.treasury-terminal" / "WebView2";
  ASSERT_EQ(create_private_folders(base_, folder), "");
  EXPECT_TRUE(fs::is_directory(folder));
  // A second run finds everything in place.
  EXPECT_EQ(create_private_folders(base_, folder), "");
}

TEST_F(PrivateFolder, ExistingFoldersAreLeftAsTheyAre) {
  const fs::path mine = base_ / "app";
  fs::create_directories(mine);
  const std::vector<unsigned char> before = descriptor_of(mine);
  ASSERT_EQ(create_private_folders(base_, mine / "WebView2"), "");
  EXPECT_EQ(descriptor_of(mine), before);
  EXPECT_TRUE(fs::is_directory(mine / "WebView2"));
  // Nothing to create: nothing changes, and no error.
  EXPECT_EQ(create_private_folders(base_, mine), "");
}

TEST_F(PrivateFolder, AFileInTheWayIsAnError) {
  const fs::path blocker = base_ / "app";
  { std::ofstream(blocker) << "x"; }
  const std::string error = create_private_folders(base_, blocker / "WebView2");
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_regular_file(blocker));
}

}  // namespace
}  // namespace talvex::shell::webview2
