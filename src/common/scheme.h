// A custom-scheme request's answer, and the asynchronous handler shape the shell calls.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvex {

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
  std::string reason;  // status text, e.g. "OK"
};

// Called exactly once, from any thread; the shell finishes the request on its main loop.
using SchemeResponder = std::function<void(SchemeResponse)>;

// Receives the full request URI; must not block the caller's thread for long.
using SchemeHandler = std::function<void(const std::string& uri, SchemeResponder respond)>;

}  // namespace talvex
