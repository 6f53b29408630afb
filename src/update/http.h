// A blocking HTTP GET for the updater (http and https only): libcurl on Linux (http.cpp),
// WinHTTP on Windows (windows/http_winhttp.cpp), chosen in src/CMakeLists.txt.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "common/result.h"
#include "update/updater.h"

namespace talvex::update::detail {

struct GetOptions {
  std::chrono::milliseconds connect_timeout{3500};
  std::chrono::milliseconds total_timeout{0};  // 0: no limit on the whole request
  std::chrono::seconds stall_timeout{0};       // 0: no stall limit
  std::size_t max_size = 0;
  const char* accept = nullptr;
  const DownloadListener* listener = nullptr;
};

// The body of a 2xx answer, redirects followed; any other outcome is an error text.
Result<std::string> http_get(const std::string& url, const GetOptions& options);

}  // namespace talvex::update::detail
