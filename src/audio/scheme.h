// The talvex-audio request handling below the asynchronous shell: URI to file path, and the
// answer for one file under one key.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/scheme.h"
#include "platform/os.h"

namespace talvex::audio {

// How the path component maps to a file: POSIX paths keep their leading "/"; Windows paths
// arrive as "/E:/..." and lose the "/" before the drive letter, and every "/" becomes "\"
// ("//srv/share/..." is the share \\srv\share\...). See docs/DESIGN.md.
using platform::kNativePathStyle;
using platform::PathStyle;

// The file path a talvex-audio URI names: its path component ("/" when it has none) with
// every well-formed percent escape decoded as a byte; authority, query and fragment ignored.
std::string file_path_from_uri(std::string_view uri, PathStyle style = kNativePathStyle);

// The whole answer for the file at `path` with the active key text `key` (empty when no key
// is set), including the line written to standard output. Blocks on the file read.
SchemeResponse serve_audio_file(std::string_view path, std::string_view key);

}  // namespace talvex::audio
