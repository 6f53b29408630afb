/*
 * Validates and orders semantic versions without converting any number to an integer, so digit
 * strings of any length compare correctly. split_semver peels an optional "v", then the "+" build
 * part, then the "-" pre-release part, checks each with valid_identifiers, and requires exactly
 * three decimal core parts. parse_release_version and compare_release_versions both run it first.
 * Comparison walks the core with compare_numbers, then applies pre-release precedence through
 * compare_identifiers. A SemVer holds views into the caller's text, so it must not outlive that
 * text.
 */
#include "update/version.h"

#include <vector>

namespace talvex::update {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  // An empty piece is not a number, so "" never counts as numeric, neither in the core check nor
  // in compare_identifiers.
  return !s.empty();
}

// Splits at "." keeping empty pieces, so that "1..2" shows an empty identifier.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t dot = s.find('.');
    out.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

// Every dot piece must be non-empty and use only letters, digits and "-". The flag adds the
// pre-release rule against leading zeros in numeric pieces, so pre-release "rc.01" fails while
// build "001" passes.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (std::string_view id : split_dots(s)) {
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') {
      return false;
    }
  }
  return true;
}

struct SemVer {
  std::vector<std::string_view> core;        // three numeric parts
  std::vector<std::string_view> prerelease;  // empty for a release
};

std::optional<SemVer> split_semver(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::string_view build;
  // The "+" is cut off first, so a "-" inside the build part ("1.0.0+exp-1") is not taken for a
  // pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    build = text.substr(plus + 1);
    text = text.substr(0, plus);
    if (!valid_identifiers(build, false)) return std::nullopt;
  }
  std::string_view pre;
  // The first "-" starts the pre-release, so "1.0.0-rc-1" has the single identifier "rc-1".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (!valid_identifiers(pre, true)) return std::nullopt;
  }
  SemVer v;
  v.core = split_dots(text);
  if (v.core.size() != 3) return std::nullopt;
  for (std::string_view part : v.core) {
    if (!all_digits(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
  }
  if (dash != std::string_view::npos) v.prerelease = split_dots(pre);
  return v;
}

// Numbers without leading zeros compare by length, then digit by digit: no overflow.
int compare_numbers(std::string_view a, std::string_view b) {
  // Example: "10" against "9" differs in length, so 10 wins; "12" against "19" has equal length
  // and compares as text, giving -1.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  const int c = a.compare(b);
  return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool na = all_digits(a);
  const bool nb = all_digits(b);
  if (na && nb) return compare_numbers(a, b);
  // A numeric identifier ranks below an alphanumeric one, so "1" < "alpha".
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

}  // namespace

std::optional<std::string> parse_release_version(std::string_view text) {
  if (!split_semver(text)) return std::nullopt;
  // The check above passed on this same text, so stripping the "v" here yields the validated form.
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return std::string(text);
}

int compare_release_versions(std::string_view a, std::string_view b) {
  const auto va = split_semver(a);
  const auto vb = split_semver(b);
  // Refused text gives 0, so a malformed version is never reported as newer.
  if (!va || !vb) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (int c = compare_numbers(va->core[i], vb->core[i]); c != 0) return c;
  }
  const auto& pa = va->prerelease;
  const auto& pb = vb->prerelease;
  if (pa.empty() || pb.empty()) {
    if (pa.empty() == pb.empty()) return 0;
    return pa.empty() ? 1 : -1;  // the release is newer than its pre-releases
  }
  // Example: "1.0.0-rc.1" against "1.0.0-rc.1.2" is equal over the shared identifiers, and the
  // longer list then wins, giving -1.
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    if (int c = compare_identifiers(pa[i], pb[i]); c != 0) return c;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() > pb.size() ? 1 : -1;
}

}  // namespace talvex::update
