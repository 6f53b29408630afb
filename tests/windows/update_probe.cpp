// Stands in for the window program in the Windows update test (tests/windows/update_e2e.sh):
// the window cannot run under Wine, so this program drives the host's own update library the
// way the updater channel does, and is what the test installers install and start again.
//
//   talvex-update-probe.exe install --current V --key BASE64 FEED_URL...
//       check the feed, download with progress, verify, start the installer in passive mode
//       (which ends this process); prints one line per step; exits 3 when nothing is newer,
//       4 when a step fails
//   talvex-update-probe.exe                (as the installer starts the program again)
//       appends "started" to started.txt beside the program
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "update/updater.h"

namespace {

int started_again(const char* argv0) {
  const std::filesystem::path self(argv0);
  std::ofstream(self.parent_path() / "started.txt", std::ios::app) << "started\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return started_again(argv[0]);
  talvex::update::Settings settings;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--current" && i + 1 < argc) {
      settings.current_version = argv[++i];
    } else if (a == "--key" && i + 1 < argc) {
      settings.public_key = argv[++i];
    } else {
      settings.endpoints.push_back(a);
    }
  }
  const talvex::update::Updater updater(settings);
  auto found = updater.check();
  if (!found) {
    std::printf("check failed: %s\n", found.error().c_str());
    return 4;
  }
  if (!found.value()) {
    std::printf("up to date\n");
    return 3;
  }
  const talvex::update::Update& update = *found.value();
  std::printf("found %s\n", update.version.c_str());
  std::uint64_t received = 0;
  auto done = updater.download_and_install(update, [&](const talvex::update::DownloadEvent& ev) {
    using Kind = talvex::update::DownloadEvent::Kind;
    if (ev.kind == Kind::kStarted) {
      std::printf("started %llu\n", static_cast<unsigned long long>(ev.content_length.value_or(0)));
    } else if (ev.kind == Kind::kProgress) {
      received += ev.chunk_length;
    } else {
      std::printf("finished %llu\n", static_cast<unsigned long long>(received));
    }
    std::fflush(stdout);
  });
  // Reached only when a step failed: a started installer ends this process.
  std::printf("install failed: %s\n", done ? "returned" : done.error().c_str());
  return 4;
}
