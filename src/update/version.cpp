#include "update/version.h"

#include <cstdint>
#include <vector>

namespace talvex::update {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// As a lenient decimal parser reads a part: white space, a sign, the leading digits. Saturates
// instead of overflowing, so a huge part still compares above any smaller one.
std::int64_t lenient_part(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  constexpr std::int64_t kCap = INT64_C(1) << 53;
  std::int64_t n = 0;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > kCap) n = kCap;
  }
  return negative ? -n : n;
}

std::vector<std::int64_t> lenient_parts(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  text = trim(text);
  std::vector<std::int64_t> parts;
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.push_back(lenient_part(text.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  const auto pa = lenient_parts(a);
  const auto pb = lenient_parts(b);
  const std::size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t x = i < pa.size() ? pa[i] : 0;
    const std::int64_t y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

std::optional<std::string> parse_release_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  int parts = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0 || ++parts > 4) return std::nullopt;
      digits = 0;
    } else if (is_digit(text[i])) {
      if (++digits > 9) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return std::string(text);
}

}  // namespace talvex::update
