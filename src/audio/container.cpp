/*
 * Seals and opens audio containers of nonce, then ciphertext and tag, in place inside a
 * std::string, with AES-256-GCM under a key derived from the active key and a build salt.
 * seal_container and open_container copy their input into such a buffer and call the in-place
 * forms. Opening also accepts a legacy layout of ciphertext and tag under an all-zero nonce.
 */
#include "audio/container.h"

#include "crypto/crypto.h"
#include "talvex_config.h"

namespace talvex::audio {

namespace {

std::span<std::uint8_t> writable(std::string& s, std::size_t off, std::size_t len) {
  return {reinterpret_cast<std::uint8_t*>(s.data()) + off, len};
}

}  // namespace

// The key is the SHA-256 of the active key's bytes followed by the salt.
AudioKey derive_audio_key(std::string_view active_key) {
  const std::string_view salt = config::kTrackKeySalt;
  crypto::SecureBytes material(active_key.size() + salt.size());
  std::copy(active_key.begin(), active_key.end(), material.data());
  std::copy(salt.begin(), salt.end(), material.data() + active_key.size());
  return crypto::sha256(material.span());
}

// The caller sizes the buffer: its size minus kContainerOverhead is the plaintext length, and the
// plaintext sits at offset kNonceLen. A random nonce goes first, then ciphertext and tag overwrite
// the plaintext and trailing space.
bool seal_container_in_place(const AudioKey& key, std::string& buffer) {
  if (buffer.size() < kContainerOverhead) return false;
  const std::size_t n = buffer.size() - kContainerOverhead;
  auto nonce = writable(buffer, 0, kNonceLen);
  if (!crypto::random_bytes(nonce)) return false;
  auto plain = writable(buffer, kNonceLen, n);
  return crypto::aes256gcm_seal_into(key, nonce, plain, writable(buffer, kNonceLen, n + kTagLen));
}

bool open_container_in_place(const AudioKey& key, std::string& bytes) {
  if (bytes.size() >= kContainerOverhead) {
    const std::size_t n = bytes.size() - kContainerOverhead;
    if (crypto::aes256gcm_open_in_place(key, writable(bytes, 0, kNonceLen),
                                        writable(bytes, kNonceLen, n + kTagLen))) {
      // Dropping the nonce and trimming leaves only the n plaintext bytes.
      bytes.erase(0, kNonceLen);
      bytes.resize(n);
      return true;
    }
  }
  if (bytes.size() < kTagLen) return false;
  // The legacy layout is rare: checked first, so a plain file costs no second decryption.
  static constexpr std::uint8_t kZeroNonce[kNonceLen] = {};
  const auto all = writable(bytes, 0, bytes.size());
  if (!crypto::aes256gcm_verify(key, kZeroNonce, all) ||
      !crypto::aes256gcm_open_in_place(key, kZeroNonce, all)) {
    return false;
  }
  // The legacy plaintext is everything but the trailing tag.
  bytes.resize(bytes.size() - kTagLen);
  return true;
}

std::optional<std::string> seal_container(const AudioKey& key,
                                          std::span<const std::uint8_t> plain) {
  std::string out(kNonceLen, '\0');
  out.append(reinterpret_cast<const char*>(plain.data()), plain.size());
  out.append(kTagLen, '\0');
  if (!seal_container_in_place(key, out)) return std::nullopt;
  return out;
}

std::optional<std::string> open_container(const AudioKey& key,
                                          std::span<const std::uint8_t> container) {
  std::string bytes(reinterpret_cast<const char*>(container.data()), container.size());
  if (!open_container_in_place(key, bytes)) {
    crypto::wipe(bytes.data(), bytes.size());
    return std::nullopt;
  }
  return bytes;
}

}  // namespace talvex::audio
