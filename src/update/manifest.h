// The update feed's manifest: the release version, notes, date and one platform's download.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/os.h"

namespace talvex::update {

// The manifest's platform entry this build reads.
inline constexpr std::string_view kPlatformKey = platform::kUpdatePlatform;

struct Manifest {
  std::string version;                  // the semantic version without a leading "v"
  std::optional<std::string> notes;     // a text as is, an array joined with "\n"; none if absent
  std::optional<std::string> pub_date;  // RFC 3339
  std::string url;                      // the platform entry's download URL (http or https)
  std::string signature;                // Base64 text of the .minisig file
};

// Parses a manifest for `platform`. Refused: invalid JSON, a duplicate member anywhere, a
// "version" that is not a semantic version (parse_release_version), "notes" other than a text or an
// array of texts, a "pub_date" that is not RFC 3339, no entry for the platform, or an entry without
// "url" or "signature". Other keys ("mandatory" among them) are ignored.
Result<Manifest> parse_manifest(std::string_view json_text,
                                std::string_view platform = kPlatformKey);

}  // namespace talvex::update
