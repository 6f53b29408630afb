// Runs the bridge driver over a list of request lines and answers one parsed JSON per line.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/temp_home.h"

namespace talvex::testing {

inline std::vector<nlohmann::ordered_json> bridge_session(const std::filesystem::path& home,
                                                          const std::vector<std::string>& lines,
                                                          std::string* stdout_text = nullptr) {
  std::string input;
  for (const auto& l : lines) input += l + "\n";
  ProcessResult r = run_process({TALVEX_BRIDGE_BIN}, home, input);
  std::vector<nlohmann::ordered_json> out;
  std::istringstream ss(r.out);
  std::string line;
  std::string other;
  while (std::getline(ss, line)) {
    // The Windows driver's standard output is in text mode: its lines end in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '{') {
      out.push_back(nlohmann::ordered_json::parse(line));
    } else {
      other += line + "\n";  // diagnostics the host writes to standard output
    }
  }
  if (stdout_text) *stdout_text = other;
  return out;
}

}  // namespace talvex::testing
