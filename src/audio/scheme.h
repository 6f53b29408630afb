// The talvex-audio request handling below the asynchronous shell: URI to file path, and the
// answer for one file under one key.
#pragma once

#include <cstddef>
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

// The largest file the host reads for the player or for encryption: 512 MiB holds hours of
// any ordinary audio format, and each request holds the whole file in memory (the page's copy
// comes on top), so the cap is what keeps a wrong path from taking all of it.
inline constexpr std::size_t kMaxAudioFileSize = std::size_t{512} << 20;

// Requests are answered by this many worker threads; further requests wait their turn. Two
// keep one slow file from holding up the next while the memory in use stays at most about
// two files.
inline constexpr std::size_t kAudioWorkers = 2;

// The file path a talvex-audio URI names: its path component ("/" when it has none) with
// every well-formed percent escape decoded as a byte; authority, query and fragment ignored.
std::string file_path_from_uri(std::string_view uri, PathStyle style = kNativePathStyle);

// Whether bytes start the way an audio file does (MP3 or AAC frames, possibly behind an ID3 tag
// or zero padding; Ogg, FLAC, WAV, AIFF, MP4/M4A, WebM/Matroska, CAF, AMR, AU). Empty counts:
// there is nothing in it to give away. Only such bytes are ever served to the page.
bool looks_like_audio(std::string_view bytes);

// The whole answer for the file at `path` with the active key text `key` (empty when no key
// is set), including the line written to standard output. Blocks on the file read. Only a
// regular file outside the host's own folders is read (platform::read_user_file; the host's
// own files are answered as missing), and only audio is served: a container that opens under
// the key and holds audio, or a plain audio file. Anything else (a text, a key file, a
// container under another key) is refused, so a script in the page cannot read the user's
// other files through the scheme. The file is read once and opened where it lies.
SchemeResponse serve_audio_file(std::string_view path, std::string_view key);

}  // namespace talvex::audio
