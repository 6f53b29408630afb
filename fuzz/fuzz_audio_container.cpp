// Arbitrary bytes as a protected audio file: opening never crashes, never opens what a
// different key sealed, and whatever it opens has the length one of the layouts implies.
// Opening in place agrees with opening into a new buffer and leaves the bytes exactly as they
// were when it fails (the scheme then judges them as a plain file); the audio sniffing reads any
// bytes safely; sealing in place makes a container of the same size as sealing into a new
// buffer. The first byte picks what the rest is used as, so sealed inputs reach the success path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "audio/container.h"
#include "audio/scheme.h"

using namespace talvex::audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const AudioKey key = derive_audio_key("0x" + std::string(64, 'c'));
  static const AudioKey other = derive_audio_key("0x" + std::string(64, 'C'));
  const std::uint8_t mode = data[0];
  std::span<const std::uint8_t> rest(data + 1, size - 1);

  if (mode % 3 == 0) {
    // The bytes as a container.
    auto plain = open_container(key, rest);
    if (plain && plain->size() + kContainerOverhead != rest.size() &&
        plain->size() + kTagLen != rest.size()) {
      std::abort();
    }
    const std::string before(reinterpret_cast<const char*>(rest.data()), rest.size());
    std::string bytes = before;
    const bool opened = open_container_in_place(key, bytes);
    if (opened != plain.has_value() || (opened ? bytes != *plain : bytes != before)) {
      std::abort();
    }
    // The scheme then sniffs whatever it holds, opened or not.
    volatile bool audio = looks_like_audio(bytes);
    (void)audio;
  } else if (mode % 3 == 1) {
    // The bytes as a plain file: sealed (in a new buffer, or in place when bit 6 is set),
    // optionally damaged at one spot, then opened.
    const std::string plain(reinterpret_cast<const char*>(rest.data()), rest.size());
    std::optional<std::string> sealed;
    if ((mode & 0x40) != 0) {
      std::string buffer = std::string(kNonceLen, '\0') + plain + std::string(kTagLen, '\0');
      if (!seal_container_in_place(key, buffer) ||
          buffer.size() != plain.size() + kContainerOverhead) {
        std::abort();
      }
      sealed = std::move(buffer);
    } else {
      sealed = seal_container(key, rest);
    }
    if (!sealed) std::abort();
    if (open_container(other, byte_span(*sealed))) std::abort();
    const bool damage = (mode & 0x80) != 0 && !sealed->empty();
    if (damage) (*sealed)[(mode * 7u + rest.size()) % sealed->size()] ^= 0x01;
    auto opened = open_container(key, byte_span(*sealed));
    if (damage ? opened.has_value()
               : !opened || opened->size() != rest.size() ||
                     !std::equal(opened->begin(), opened->end(), rest.begin(),
                                 [](char a, std::uint8_t b) {
                                   return static_cast<std::uint8_t>(a) == b;
                                 })) {
      std::abort();
    }
  } else {
    // The bytes as a request URI: mapping to a path never grows it or crashes.
    std::string_view uri(reinterpret_cast<const char*>(rest.data()), rest.size());
    for (PathStyle style : {PathStyle::kPosix, PathStyle::kWindows}) {
      const std::string path = file_path_from_uri(uri, style);
      if (path.empty() || path.size() > uri.size() + 1) std::abort();
    }
  }
  return 0;
}
