// The webview's data folder is created for the current user alone: its access list, read back.
// Windows itself only (label real-windows): Wine keeps no access lists on folders.
#include <windows.h>
//
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/webview2/private_folder.h"

namespace talvex::shell::webview2 {
namespace {

namespace fs = std::filesystem;

// Returns this process user's SID as raw bytes: the first GetTokenInformation call only reports
// the size, the second fills the buffer, and the SID is copied out before that buffer is freed.
std::vector<unsigned char> current_user_sid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buf(size);
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buf.data(), size, &size));
  ::CloseHandle(token);
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
  const auto* first = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(first, first + ::GetLengthSid(sid));
}

// One folder's DACL in comparable form: whether it is protected from inheritance, each
// access-allowed entry as SID bytes and mask, and a count of all other entry types.
struct Access {
  bool is_protected = false;
  std::vector<std::pair<std::vector<unsigned char>, ACCESS_MASK>> allowed;  // sid, mask
  int other_entries = 0;
};

Access access_of(const fs::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Access out;
  const DWORD rc = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, &dacl, nullptr, &descriptor);
  EXPECT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS)) << path;
  if (rc != ERROR_SUCCESS) return out;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  out.is_protected = (control & SE_DACL_PROTECTED) != 0;
  // A null DACL skips the loop and leaves allowed empty, which the tests' size checks then reject.
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      // The SID is stored inline in the entry, starting at SidStart.
      const auto* sid = reinterpret_cast<const unsigned char*>(&allowed->SidStart);
      out.allowed.emplace_back(
          std::vector<unsigned char>(sid, sid + ::GetLengthSid(const_cast<unsigned char*>(sid))),
          allowed->Mask);
    } else {
      ++out.other_entries;
    }
  }
  ::LocalFree(descriptor);
  return out;
}

class PrivateFolderAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs and tests apart; leftovers of an earlier run are removed
    // first.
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

TEST_F(PrivateFolderAccess, NewFoldersAreTheUsersAlone) {
  const fs::path folder = base_ / "com.talvex.treasury-terminal" / "WebView2";
  // An empty string means success.
  ASSERT_EQ(create_private_folders(base_, folder), "");
  ASSERT_TRUE(fs::is_directory(folder));
  const std::vector<unsigned char> me = current_user_sid();
  // Both created levels are checked: the app folder and WebView2 below it.
  for (const fs::path& p : {folder.parent_path(), folder}) {
    SCOPED_TRACE(p.string());
    const Access access = access_of(p);
    EXPECT_TRUE(access.is_protected) << "inherits from the folder above";
    ASSERT_EQ(access.allowed.size(), 1u);
    EXPECT_EQ(access.allowed[0].first, me);
    // Masking with FILE_ALL_ACCESS checks that every file right is granted, whatever other bits
    // the mask carries.
    EXPECT_EQ(access.allowed[0].second & FILE_ALL_ACCESS,
              static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    EXPECT_EQ(access.other_entries, 0);
  }
  // What the webview writes inside takes the folder's list.
  const fs::path inner = folder / "EBWebView";
  // Created with no security attributes, so its DACL comes from inheritance alone.
  ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
  const Access inherited = access_of(inner);
  ASSERT_EQ(inherited.allowed.size(), 1u);
  EXPECT_EQ(inherited.allowed[0].first, me);
}

}  // namespace
}  // namespace talvex::shell::webview2
