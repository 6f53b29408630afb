// Release versions: the lenient comparison shared with the UI, and the strict form a feed
// manifest or a signed release must use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvex::update {

// Compares two version texts part by part: 1 when a is newer, -1 when b is, 0 when equal.
// One leading "v" is dropped, surrounding white space trimmed, parts split at "."; each part
// reads as a lenient decimal (leading digits, the rest ignored, nothing readable = 0) and a
// missing part counts as 0. So "v1.4.1" equals "1.4.1.0" and "1.10" is newer than "1.9".
int compare_versions(std::string_view a, std::string_view b);

// The strict release version: an optional leading "v", then one to four dot-separated parts
// of 1 to 9 decimal digits each. Answers the text without the "v", or nothing.
std::optional<std::string> parse_release_version(std::string_view text);

}  // namespace talvex::update
