// The protected audio container: the audio key bound to the active key, sealing, opening.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvex::audio {

inline constexpr std::size_t kNonceLen = 12;
inline constexpr std::size_t kTagLen = 16;
// A container is exactly this much longer than its plain file.
inline constexpr std::size_t kContainerOverhead = kNonceLen + kTagLen;

using AudioKey = std::array<std::uint8_t, 32>;

// SHA-256 over the active key's bytes exactly as stored, then the build's track-key salt.
AudioKey derive_audio_key(std::string_view active_key);

// nonce || ciphertext || tag under a fresh nonce; nothing when the cipher refuses the input.
std::optional<std::string> seal_container(const AudioKey& key, std::span<const std::uint8_t> plain);

// The plain bytes of a container in the current layout, else in the legacy layout
// (ciphertext || tag under the all-zero nonce); nothing when neither verifies.
std::optional<std::string> open_container(const AudioKey& key,
                                          std::span<const std::uint8_t> container);

// Seals in the buffer itself: `buffer` holds kNonceLen bytes of room, the plain file and
// kTagLen bytes of room, and becomes the container (a large file needs no second buffer).
bool seal_container_in_place(const AudioKey& key, std::string& buffer);

// Opens a container where it lies, trying both layouts as open_container does: on success
// `bytes` becomes the plain file; on failure it holds exactly what it held before, so the
// caller can serve it as it is. No second buffer of the file's size is ever made.
bool open_container_in_place(const AudioKey& key, std::string& bytes);

inline std::span<const std::uint8_t> byte_span(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace talvex::audio
