// The texts of the WebView2 message channel (the page's half is ui/src/host/invoke.ts). WebView2
// has no reply to a posted message, so calls are matched to answers by an id:
//   page -> host: "<id> <request JSON text>", id a positive decimal integer;
//   host -> page: {"id":<id>,"ok":<value>} or {"id":<id>,"err":"<text>"};
//   host -> page: {"event":"<name>","payload":<value>} for host events.
// Plain text work only: no webview here, so all of it is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace talvex::shell::webview2 {

// The largest id the page can count to exactly (2^53 - 1, JavaScript's safe integers).
inline constexpr std::uint64_t kMaxMessageId = 9007199254740991ULL;

struct Envelope {
  std::uint64_t id = 0;
  std::string_view request;  // the JSON text after the space, unchecked
};

// Splits a posted message. Nothing for anything but digits (no sign, no leading zero), one
// space and the rest; an id of 0 or above kMaxMessageId is refused too, since no answer
// could reach the call that sent it.
std::optional<Envelope> parse_envelope(std::string_view message);

// The answer's text for call `id`. A success carries the host's JSON text as it is (member
// order kept); an error becomes one JSON string.
std::string reply_text(std::uint64_t id, const MessageAnswer& answer);

// The text of one host event; `payload_json` must be a JSON text.
std::string event_text(std::string_view name, std::string_view payload_json);

// `text` as a JSON string literal: quotes, backslashes and control characters escaped; other
// bytes copied (the UTF-16 conversion on the way to the page replaces invalid UTF-8).
std::string json_string(std::string_view text);

}  // namespace talvex::shell::webview2
