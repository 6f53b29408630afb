// The answer to one message from the page, and the one-shot callback that delivers it.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "common/wipe.h"

namespace talvex {

// A JSON text to resolve the page's call with, or an error string to reject it with. Wiped
// when it goes: an answer may carry the vault text.
struct MessageAnswer {
  bool ok = false;
  std::string json;   // when ok
  std::string error;  // when not ok

  MessageAnswer() = default;
  MessageAnswer(bool ok_, std::string json_, std::string error_)
      : ok(ok_), json(std::move(json_)), error(std::move(error_)) {}
  MessageAnswer(const MessageAnswer&) = delete;
  MessageAnswer& operator=(const MessageAnswer&) = delete;
  MessageAnswer(MessageAnswer&& o) noexcept
      : ok(o.ok), json(std::move(o.json)), error(std::move(o.error)) {
    o.clear();
  }
  MessageAnswer& operator=(MessageAnswer&& o) noexcept {
    if (this != &o) {
      clear();
      ok = o.ok;
      json = std::move(o.json);
      error = std::move(o.error);
      o.clear();
    }
    return *this;
  }
  ~MessageAnswer() { clear(); }

 private:
  void clear() {
    wipe(json.data(), json.capacity());
    wipe(error.data(), error.capacity());
    json.clear();
    error.clear();
  }
};

// Delivers the answer to one message. Called exactly once, from any thread.
using Reply = std::function<void(MessageAnswer)>;

}  // namespace talvex
