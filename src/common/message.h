// The answer to one message from the page, and the one-shot callback that delivers it.
#pragma once

#include <functional>
#include <string>

namespace talvex {

// A JSON text to resolve the page's call with, or an error string to reject it with.
struct MessageAnswer {
  bool ok = false;
  std::string json;   // when ok
  std::string error;  // when not ok
};

// Delivers the answer to one message. Called exactly once, from any thread.
using Reply = std::function<void(MessageAnswer)>;

}  // namespace talvex
