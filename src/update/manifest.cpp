/*
 * Turns the update feed's JSON text into a Manifest for one platform. parse_manifest checks the
 * members in a fixed order: version, notes, pub_date, then the platform entry's url and signature.
 * It returns the first failure as an error text that begins with "update manifest:". The local
 * is_rfc3339 helper checks pub_date and calls digits on each fixed-width field before reading it
 * as a number.
 */
#include "update/manifest.h"

#include "common/json.h"

#include "update/version.h"

namespace talvex::update {

namespace {

// False when the span would run past the end, so callers can test a field before they index into
// it.
bool digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return false;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// RFC 3339 date-time: YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM). Field ranges are checked
// loosely (month 01-12, day 01-31, hour 00-23, minute 00-59, second 00-60).
bool is_rfc3339(std::string_view s) {
  // Reads n decimal digits as an int and does no checking of its own. Every call site first passes
  // the same span to digits; for example, a month field "07" at position 5 makes num(5, 2) give 7.
  auto num = [&](std::size_t pos, std::size_t n) {
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  // 20 characters is the shortest accepted form, YYYY-MM-DDTHH:MM:SSZ. The size test comes before
  // any index past 3, and a lower-case 't' or a space is also taken as the separator.
  if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2) ||
      s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) {
    return false;
  }
  // Second 60 is let through for a leap second. Days are not checked against their month, so day
  // 31 passes in any month.
  if (num(5, 2) < 1 || num(5, 2) > 12 || num(8, 2) < 1 || num(8, 2) > 31 || num(11, 2) > 23 ||
      num(14, 2) > 59 || num(17, 2) > 60) {
    return false;
  }
  // Index 19 follows the seconds and exists because the size is at least 20. A dot must be
  // followed by at least one digit, with no upper limit on how many.
  std::size_t i = 19;
  if (s[i] == '.') {
    const std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start) return false;
  }
  // 'Z' must be the last character: "...:05Z" passes and "...:05Zx" fails.
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
  // An offset must be exactly the last six characters, such as +05:30, with an hour of at most 23
  // and a minute of at most 59.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    return i + 6 == s.size() && digits(s, i + 1, 2) && s[i + 3] == ':' && digits(s, i + 4, 2) &&
           num(i + 1, 2) <= 23 && num(i + 4, 2) <= 59;
  }
  // Nothing after the seconds, or any other character there, is refused.
  return false;
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view json_text, std::string_view platform) {
  // Duplicates are refused: two readers of one manifest could otherwise pick different values.
  auto parsed = json::parse(json_text);
  if (!parsed) return err("update manifest: " + parsed.error());
  const json::Value& doc = parsed.value().value;
  if (!doc.is_object()) return err("update manifest: expected an object");

  Manifest m;
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) {
    return err("update manifest: missing text \"version\"");
  }
  // The text as written is kept for the error message; m.version gets the form that
  // parse_release_version returns.
  const std::string written = version->get<std::string>();
  const auto release = parse_release_version(written);
  if (!release) {
    return err("update manifest: \"version\" is not a semantic version: " + written);
  }
  m.version = *release;

  // A missing or null notes member leaves notes empty. An array is joined with one newline between
  // items, so ["a", "b"] becomes "a\nb", and an empty array gives an empty text rather than none.
  if (const auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
    if (notes->is_string()) {
      m.notes = notes->get<std::string>();
    } else if (notes->is_array()) {
      std::string joined;
      for (const json::Value& line : *notes) {
        if (!line.is_string()) return err("update manifest: \"notes\" holds a non-text item");
        if (!joined.empty()) joined += '\n';
        joined += line.get<std::string>();
      }
      m.notes = std::move(joined);
    } else {
      return err("update manifest: \"notes\" must be a text or an array of texts");
    }
  }

  // A null pub_date counts as absent. Otherwise it is only checked, then stored exactly as
  // written.
  if (const auto date = doc.find("pub_date"); date != doc.end() && !date->is_null()) {
    if (!date->is_string() || !is_rfc3339(date->get<std::string>())) {
      return err("update manifest: \"pub_date\" is not an RFC 3339 date and time");
    }
    m.pub_date = date->get<std::string>();
  }

  const auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) {
    return err("update manifest: missing object \"platforms\"");
  }
  // Only the requested platform's entry is read; entries for other platforms are never validated.
  const std::string key(platform);
  const auto entry = platforms->find(key);
  if (entry == platforms->end() || !entry->is_object()) {
    return err("update manifest: no entry for platform " + key);
  }
  const auto url = entry->find("url");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty()) {
    return err("update manifest: the " + key + " entry has no \"url\"");
  }
  m.url = url->get<std::string>();
  if (m.url.rfind("https://", 0) != 0 && m.url.rfind("http://", 0) != 0) {
    return err("update manifest: the " + key + " \"url\" is not http or https");
  }
  const auto sig = entry->find("signature");
  if (sig == entry->end() || !sig->is_string() || sig->get<std::string>().empty()) {
    return err("update manifest: the " + key + " entry has no \"signature\"");
  }
  m.signature = sig->get<std::string>();
  return m;
}

}  // namespace talvex::update
