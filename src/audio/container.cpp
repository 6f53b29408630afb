#include "audio/container.h"

#include "crypto/crypto.h"
#include "talvex_config.h"

namespace talvex::audio {

namespace {

std::span<std::uint8_t> writable(std::string& s, std::size_t off, std::size_t len) {
  return {reinterpret_cast<std::uint8_t*>(s.data()) + off, len};
}

}  // namespace

AudioKey derive_audio_key(std::string_view active_key) {
  const std::string_view salt = config::kTrackKeySalt;
  crypto::SecureBytes material(active_key.size() + salt.size());
  std::copy(active_key.begin(), active_key.end(), material.data());
  std::copy(salt.begin(), salt.end(), material.data() + active_key.size());
  return crypto::sha256(material.span());
}

std::optional<std::string> seal_container(const AudioKey& key,
                                          std::span<const std::uint8_t> plain) {
  std::string out(plain.size() + kContainerOverhead, '\0');
  auto nonce = writable(out, 0, kNonceLen);
  if (!crypto::random_bytes(nonce)) return std::nullopt;
  if (!crypto::aes256gcm_seal_into(key, nonce, plain,
                                   writable(out, kNonceLen, plain.size() + kTagLen))) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> open_container(const AudioKey& key,
                                          std::span<const std::uint8_t> container) {
  if (container.size() < kTagLen) return std::nullopt;
  // One buffer serves both attempts: sized for the legacy layout, the longer plain text.
  std::string plain(container.size() - kTagLen, '\0');
  if (container.size() >= kContainerOverhead) {
    const std::size_t n = container.size() - kContainerOverhead;
    if (crypto::aes256gcm_open_into(key, container.first(kNonceLen), container.subspan(kNonceLen),
                                    writable(plain, 0, n))) {
      plain.resize(n);
      return plain;
    }
  }
  static constexpr std::uint8_t kZeroNonce[kNonceLen] = {};
  if (crypto::aes256gcm_open_into(key, kZeroNonce, container, writable(plain, 0, plain.size()))) {
    return plain;
  }
  return std::nullopt;
}

}  // namespace talvex::audio
