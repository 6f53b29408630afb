// A stand-in program for the restart test: checks the feed, installs the release over itself
// and restarts into it.   update_restart_probe <manifest URL> <public key> <marker file>
#include <cstdio>

#include "update/updater.h"

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  talvex::update::Settings settings;
  settings.endpoints = {argv[1]};
  settings.public_key = argv[2];
  settings.current_version = "1.4.1";
  const talvex::update::Updater updater(settings);  // program_path empty: this very program
  const auto check = updater.check();
  if (!check.ok() || !check.value().has_value()) {
    std::fprintf(stderr, "check: %s\n", check.ok() ? "no update" : check.error().c_str());
    return 2;
  }
  if (const auto r = updater.download_and_install(*check.value(), {}); !r.ok()) {
    std::fprintf(stderr, "install: %s\n", r.error().c_str());
    return 3;
  }
  const auto r = updater.restart();
  std::fprintf(stderr, "restart: %s\n", r.error().c_str());
  return 4;
}
