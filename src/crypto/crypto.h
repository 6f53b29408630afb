// Thin wrappers over OpenSSL: secure random, SHA-256, BLAKE2b-512, scrypt, AES-256-GCM,
// Ed25519 verification and wiping.
// Each returns plain success or failure; none logs or throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/wipe.h"

namespace talvex::crypto {

using Bytes = std::vector<std::uint8_t>;

using talvex::wipe;

// A byte buffer that is wiped when it goes away (for keys and plaintext).
class SecureBytes {
 public:
  SecureBytes() = default;
  explicit SecureBytes(std::size_t n) : b_(n) {}
  explicit SecureBytes(Bytes b) : b_(std::move(b)) {}
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  SecureBytes(SecureBytes&& o) noexcept : b_(std::move(o.b_)) {}
  SecureBytes& operator=(SecureBytes&& o) noexcept;
  ~SecureBytes() { clear(); }

  void clear();
  std::uint8_t* data() { return b_.data(); }
  const std::uint8_t* data() const { return b_.data(); }
  std::size_t size() const { return b_.size(); }
  void resize(std::size_t n) { b_.resize(n); }
  std::span<const std::uint8_t> span() const { return b_; }
  std::span<std::uint8_t> span() { return b_; }

 private:
  Bytes b_;
};

// Fills `out` from the OS-seeded generator. False only if the generator fails.
bool random_bytes(std::span<std::uint8_t> out);

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);

// scrypt (RFC 7914) into `out`. False if the parameters are refused or memory runs out.
bool scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint64_t n, std::uint32_t r, std::uint32_t p, std::span<std::uint8_t> out);

inline constexpr std::size_t kGcmTagLen = 16;

// AES-256-GCM without associated data: ciphertext followed by the 16-byte tag.
// Fails (nullopt) only when the cipher refuses the input.
std::optional<Bytes> aes256gcm_seal(std::span<const std::uint8_t> key32,
                                    std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> plaintext);

// Opens ciphertext||tag. nullopt when the tag does not verify; never yields partial plaintext.
std::optional<SecureBytes> aes256gcm_open(std::span<const std::uint8_t> key32,
                                          std::span<const std::uint8_t> nonce,
                                          std::span<const std::uint8_t> sealed);

// As aes256gcm_seal, writing ciphertext||tag into `out`, which must hold exactly
// plaintext.size() + 16 bytes. `out` may start at the plaintext itself (in-place sealing:
// the audio encryption seals a large file in the buffer it was read into). False when the
// cipher refuses the input.
bool aes256gcm_seal_into(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                         std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out);

// As aes256gcm_open, writing the plaintext into `out`, which must hold exactly
// sealed.size() - 16 bytes. On failure `out` is wiped, so no unverified plaintext remains.
bool aes256gcm_open_into(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                         std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out);

// Opens ciphertext||tag where it lies: on success the first sealed.size() - 16 bytes hold the
// plaintext. On failure `sealed` holds again exactly what it held before (the key stream is
// applied a second time), so a caller can try another reading of the same bytes.
bool aes256gcm_open_in_place(std::span<const std::uint8_t> key32,
                             std::span<const std::uint8_t> nonce, std::span<std::uint8_t> sealed);

// Whether ciphertext||tag verifies under the key and nonce; no plaintext is kept.
bool aes256gcm_verify(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> sealed);

// Ed25519 (RFC 8032) signature check of `msg` under a raw 32-byte public key.
bool ed25519_verify(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 64> sig,
                    std::span<const std::uint8_t> msg);

// BLAKE2b-512 (RFC 7693); nothing only when the library lacks it.
std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data);

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::span<std::uint8_t> as_writable_bytes(std::string& s) {
  return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

// A text that is wiped when it goes (a password, a vault text, the active key). Move-only; a
// moved-from or reassigned text is wiped too, the short-string buffer included.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : s_(text) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& o) noexcept : s_(std::move(o.s_)) { o.clear(); }
  SecretText& operator=(SecretText&& o) noexcept {
    if (this != &o) {
      clear();
      s_ = std::move(o.s_);
      o.clear();
    }
    return *this;
  }
  ~SecretText() { clear(); }

  std::string_view view() const { return s_; }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  // Wipes the whole buffer, not only the used part.
  void clear() {
    wipe(s_.data(), s_.capacity());
    s_.clear();
  }

 private:
  std::string s_;
};

}  // namespace talvex::crypto
