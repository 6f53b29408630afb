// Start-up failures, run on the real binary with a prepared profile folder. DISPLAY is removed
// so that any attempt to open a window would fail with a different message (Linux: no display;
// Windows under Wine: no WebView2 runtime, and its message box cannot show without a display).
#include <gtest/gtest.h>

#include "testing/temp_home.h"

namespace {

using talvex::testing::get_env;
using talvex::testing::run_process;
using talvex::testing::set_env;
using talvex::testing::TempHome;

class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = get_env("DISPLAY");
    set_env("DISPLAY", std::nullopt);
    set_env("WAYLAND_DISPLAY", std::nullopt);
  }
  void TearDown() override { set_env("DISPLAY", saved_); }
  std::optional<std::string> saved_;
};

TEST_F(NoDisplay, FatalFailuresEndBeforeAnyWindow) {
  struct Case {
    const char* name;
    void (*prepare)(const std::filesystem::path& home);
    const char* message;
  } cases[] = {
      {"cache.db is a text file",
       [](const std::filesystem::path& h) {
         std::filesystem::create_directories(h / ".talvex");
         talvex::testing::write_text(h / ".talvex" / "cache.db", "plain text, not a database\n");
       },
       "Failed to initialize SQLite database cache: file is not a database\n"},
      {".talvex is a file",
       [](const std::filesystem::path& h) { talvex::testing::write_text(h / ".talvex", "x"); },
       "Failed to initialize SQLite database cache: unable to open database file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    c.prepare(home.path());
    auto before = talvex::testing::read_text(home.path() / ".talvex");
    auto r = run_process({TALVEX_HOST_BIN}, home.path(), {}, 30);
    EXPECT_EQ(r.exit_code, 1);
    std::string err = r.err;
    std::erase(err, '\r');  // Windows writes its text-mode line ends
    EXPECT_EQ(err, c.message);
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".talvex" / "wallet.json"));
  }
}

TEST_F(NoDisplay, FirstStartCreatesDataDirectoryAndEmptyTableBeforeTheWindow) {
  TempHome home;
  auto r = run_process({TALVEX_HOST_BIN}, home.path(), {}, 30);
  // Without a display (or, under Wine, a WebView2 runtime) the shell cannot start, but only
  // after the cache was prepared.
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("error while running the application"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(home.data_dir() / "cache.db"));
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "wallet.json"));
}

}  // namespace
