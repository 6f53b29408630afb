/*
 * Splits what the page posts into a call id and its request, and builds the texts sent back to it:
 * answers keyed by that id, and host events. json_string escapes the error and event-name strings
 * that reply_text and event_text embed.
 */
#include "shell/webview2/channel.h"

namespace talvex::shell::webview2 {

std::optional<Envelope> parse_envelope(std::string_view message) {
  const std::size_t space = message.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  const std::string_view digits = message.substr(0, space);
  // 16 digits hold every id up to the limit; a longer run could only overflow.
  if (digits.size() > 16 || digits.front() == '0') return std::nullopt;
  // A leading '0' was refused just above, so "0 x" and "012 x" never get here. Sixteen digits stay
  // far below 2^64, so the sum cannot wrap before the bound check.
  std::uint64_t id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (id > kMaxMessageId) return std::nullopt;
  // The request is everything after the first space, even when empty: "12 " yields id 12 and an
  // empty request.
  return Envelope{id, message.substr(space + 1)};
}

std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string reply_text(std::uint64_t id, const MessageAnswer& answer) {
  std::string out = "{\"id\":" + std::to_string(id);
  if (answer.ok) {
    out += ",\"ok\":";
    out += answer.json;
  } else {
    out += ",\"err\":";
    out += json_string(answer.error);
  }
  out += '}';
  return out;
}

std::string event_text(std::string_view name, std::string_view payload_json) {
  std::string out = "{\"event\":" + json_string(name) + ",\"payload\":";
  out += payload_json;
  out += '}';
  return out;
}

}  // namespace talvex::shell::webview2
