/*
 * Scans the bytes once from the left and answers the message for the first ill-formed sequence, or
 * nullopt when none is found. The lead byte fixes the width and narrows the allowed range of the
 * second byte; any later bytes need only be continuation bytes. Leads 0x80 to 0xC1 and 0xF5 to
 * 0xFF fail at once as one-byte errors.
 */
#include "wallet/utf8.h"

namespace talvex::wallet {

namespace {

bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string invalid(std::size_t index, int len) {
  return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " +
         std::to_string(index);
}

std::string incomplete(std::size_t index) {
  return "incomplete utf-8 byte sequence from index " + std::to_string(index);
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Overlong forms, surrogates and code points above U+10FFFF are excluded by narrowing the
    // range of the second byte, as the Unicode table of well-formed sequences does.
    unsigned char lo = 0x80, hi = 0xBF;
    int width = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      width = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      width = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      width = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return invalid(i, 1);
    }
    if (i + 1 >= n) return incomplete(i);
    if (s[i + 1] < lo || s[i + 1] > hi) return invalid(i, 1);
    for (int k = 2; k < width; ++k) {
      if (i + k >= n) return incomplete(i);
      // The count in the message is the number of bytes accepted so far: for E2 82 41 the third
      // byte fails, and the message names a sequence of 2 bytes from i.
      if (!is_cont(s[i + k])) return invalid(i, k);
    }
    i += static_cast<std::size_t>(width);
  }
  return std::nullopt;
}

}  // namespace talvex::wallet
