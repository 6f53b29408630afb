// Shared by the start-up probes: report monotonic time and resident memory, then exit.
#pragma once

#include <time.h>
#include <unistd.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace talvex::bench {

inline double monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident memory of this process and its children (the web process does the rendering).
inline long rss_kib_of(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// This process plus its direct children (the web and network processes).
inline long total_rss_kib() {
  long total = rss_kib_of(getpid());
  const std::string self = std::to_string(getpid());
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string stat;
    std::getline(f, stat);
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 &&
        std::to_string(ppid) == self) {
      total += rss_kib_of(std::stoi(name));
    }
  }
  return total;
}

[[noreturn]] inline void report_and_exit() {
  const double t = monotonic_ms();
  std::printf("first-message-ms %.3f\nrss-kib %ld\n", t, total_rss_kib());
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace talvex::bench
