// Release versions: the semantic version a feed manifest or a signed release must use, and its
// precedence. (The page's own manifest reader compares leniently; that comparison is the UI's.)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvex::update {

// The strict release version, a semantic version: an optional leading "v", then
// MAJOR.MINOR.PATCH (decimal, no leading zeros), an optional "-" pre-release and an optional "+"
// build part (dot-separated identifiers of letters, digits and "-"; numeric pre-release
// identifiers without leading zeros). Answers the text without the "v", or nothing.
std::optional<std::string> parse_release_version(std::string_view text);

// Semantic-version precedence of two texts that parse_release_version accepts: 1 when a is
// newer, -1 when b is, 0 when equal. A pre-release comes before its release ("1.5.0-rc.1" <
// "1.5.0"); pre-release identifiers compare numerically when both are numbers, else as text,
// a number before a text; build parts are ignored. Texts it refuses compare as equal.
int compare_release_versions(std::string_view a, std::string_view b);

}  // namespace talvex::update
