#include "wallet/hex.h"

#include <cstdio>

namespace talvex::wallet::hex {

namespace {

int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The offending byte as a quoted character. The decoder works on bytes, so a byte above 0x7F
// stands for the character with that code point; control and invisible characters are escaped
// so the message stays printable.
std::string quoted(unsigned char c) {
  std::string body;
  switch (c) {
    case '\t':
      body = "\\t";
      break;
    case '\r':
      body = "\\r";
      break;
    case '\n':
      body = "\\n";
      break;
    case '\0':
      body = "\\0";
      break;
    case '\'':
      body = "\\'";
      break;
    case '\\':
      body = "\\\\";
      break;
    default:
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", c);
        body = buf;
      } else if (c < 0x80) {
        body = std::string(1, static_cast<char>(c));
      } else {
        body += static_cast<char>(0xC0 | (c >> 6));
        body += static_cast<char>(0x80 | (c & 0x3F));
      }
  }
  return "'" + body + "'";
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

Result<crypto::Bytes> decode(std::string_view text) {
  if (text.size() % 2 != 0) return err("Odd number of digits");
  crypto::Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int v = digit_value(c);
    if (v < 0) {
      return err("Invalid character " + quoted(c) + " at position " + std::to_string(i));
    }
    out[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? v << 4 : out[i / 2] | v);
  }
  return out;
}

}  // namespace talvex::wallet::hex
