/*
 * Implements the crypto wrappers on OpenSSL's EVP and one-shot interfaces. The AES-256-GCM
 * functions share gcm_init and gcm_update, and the allocating seal and open build a buffer of the
 * right size and call the _into forms. The tag is checked only at the final decrypt step, after
 * plaintext is already written, so open_into wipes its output on failure and open_in_place
 * re-encrypts it. Contexts and keys sit in unique_ptr with custom deleters, so every early return
 * frees them.
 */
#include "crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace talvex::crypto {

// The current bytes are wiped before the other buffer is taken over, so old contents never outlive
// the assignment.
SecureBytes& SecureBytes::operator=(SecureBytes&& o) noexcept {
  if (this != &o) {
    clear();
    b_ = std::move(o.b_);
  }
  return *this;
}

void SecureBytes::clear() {
  wipe(b_.data(), b_.size());
  b_.clear();
}

// RAND_priv_bytes takes an int length, so larger requests are refused rather than truncated; an
// empty request succeeds without calling the generator.
bool random_bytes(std::span<std::uint8_t> out) {
  if (out.empty()) return true;
  if (out.size() > INT_MAX) return false;
  return RAND_priv_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 32> md{};
  SHA256(data.data(), data.size(), md.data());
  return md;
}

bool scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
            std::uint64_t n, std::uint32_t r, std::uint32_t p, std::span<std::uint8_t> out) {
  // maxmem 0 keeps OpenSSL's default limit (32 MiB), enough for N=2^14, r=8.
  static const char kEmpty[1] = {0};
  // An empty span may carry a null data pointer, so OpenSSL is given a one-byte dummy instead; the
  // length passed stays 0.
  const char* pass = password.empty() ? kEmpty : reinterpret_cast<const char*>(password.data());
  const unsigned char* s = salt.empty() ? reinterpret_cast<const unsigned char*>(kEmpty)
                                        : salt.data();
  // n, r and p pass through unchecked; OpenSSL refuses invalid ones, such as n not a power of two,
  // and the call returns false.
  return EVP_PBE_scrypt(pass, password.size(), s, salt.size(), n, r, p, 0, out.data(),
                        out.size()) == 1;
}

namespace {
struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
// 1 GiB stays below INT_MAX, so the int cast in gcm_update cannot overflow.
constexpr std::size_t kChunk = 1u << 30;  // EVP_*Update takes int lengths
}  // namespace

namespace {
// The first call selects the cipher so the nonce length can be set before the second call installs
// key and nonce; callers check the key length beforehand.
bool gcm_init(EVP_CIPHER_CTX* ctx, bool encrypt, std::span<const std::uint8_t> key32,
              std::span<const std::uint8_t> nonce) {
  auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  return init(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                             nullptr) == 1 &&
         init(ctx, nullptr, nullptr, key32.data(), nonce.data()) == 1;
}

// Runs the cipher over `in` into `out` in chunks that fit the int lengths of EVP_*Update.
bool gcm_update(EVP_CIPHER_CTX* ctx, bool encrypt, const std::uint8_t* in, std::uint8_t* out,
                std::size_t len) {
  auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  std::size_t off = 0;
  while (off < len) {
    const std::size_t n = std::min(kChunk, len - off);
    int got = 0;
    // GCM is a stream mode, so each update must produce exactly as many bytes as it consumed; any
    // other count is failure.
    if (update(ctx, out + off, &got, in + off, static_cast<int>(n)) != 1 ||
        static_cast<std::size_t>(got) != n) {
      return false;
    }
    off += n;
  }
  return true;
}
}  // namespace

// The cap of 2^36 - 32 bytes is the same limit in bytes. out must be exactly plaintext plus the
// tag, e.g. 100 bytes in gives 116 out.
bool aes256gcm_seal_into(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                         std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> out) {
  // GCM's limit for one message: 2^39 - 256 bits.
  if (key32.size() != 32 || nonce.empty() || plaintext.size() > (1ull << 36) - 32 ||
      out.size() != plaintext.size() + kGcmTagLen) {
    return false;
  }
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !gcm_init(ctx.get(), true, key32, nonce) ||
      !gcm_update(ctx.get(), true, plaintext.data(), out.data(), plaintext.size())) {
    return false;
  }
  int fin = 0;
  // The final step emits no bytes for GCM; the tag is then fetched into the 16 bytes after the
  // ciphertext.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + plaintext.size(), &fin) != 1) return false;
  return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagLen,
                             out.data() + plaintext.size()) == 1;
}

bool aes256gcm_open_into(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                         std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out) {
  if (key32.size() != 32 || nonce.empty() || sealed.size() < kGcmTagLen ||
      out.size() != sealed.size() - kGcmTagLen) {
    return false;
  }
  const std::size_t ct_len = sealed.size() - kGcmTagLen;
  std::uint8_t tag[kGcmTagLen];
  // The tag is the last 16 bytes of sealed; it is copied to a writable local because SET_TAG takes
  // a non-const buffer.
  std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(ct_len), sealed.end(), tag);
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  int fin = 0;
  // Plaintext is written to out before DecryptFinal checks the tag, hence the wipe on any failure.
  const bool ok = ctx && gcm_init(ctx.get(), false, key32, nonce) &&
                  gcm_update(ctx.get(), false, sealed.data(), out.data(), ct_len) &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagLen, tag) == 1 &&
                  EVP_DecryptFinal_ex(ctx.get(), out.data() + ct_len, &fin) == 1;
  if (!ok) wipe(out.data(), out.size());
  return ok;
}

bool aes256gcm_open_in_place(std::span<const std::uint8_t> key32,
                             std::span<const std::uint8_t> nonce, std::span<std::uint8_t> sealed) {
  if (key32.size() != 32 || nonce.empty() || sealed.size() < kGcmTagLen) return false;
  const std::size_t ct_len = sealed.size() - kGcmTagLen;
  std::uint8_t tag[kGcmTagLen];
  std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(ct_len), sealed.end(), tag);
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !gcm_init(ctx.get(), false, key32, nonce)) return false;
  std::uint8_t last[kGcmTagLen];  // GCM's final step writes nothing; room for it all the same
  int fin = 0;
  const bool applied = gcm_update(ctx.get(), false, sealed.data(), sealed.data(), ct_len);
  if (applied && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagLen, tag) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), last, &fin) == 1) {
    return true;
  }
  // A fresh encrypting context with the same key and nonce restores the original bytes for another
  // attempt; if that cannot run, the region is wiped instead.
  if (applied) {
    // The key stream is its own inverse: applying it again gives back the ciphertext.
    CtxPtr again(EVP_CIPHER_CTX_new());
    if (!again || !gcm_init(again.get(), true, key32, nonce) ||
        !gcm_update(again.get(), true, sealed.data(), sealed.data(), ct_len)) {
      wipe(sealed.data(), ct_len);  // never leave unverified plaintext behind
    }
  }
  return false;
}

bool aes256gcm_verify(std::span<const std::uint8_t> key32, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> sealed) {
  if (key32.size() != 32 || nonce.empty() || sealed.size() < kGcmTagLen) return false;
  const std::size_t ct_len = sealed.size() - kGcmTagLen;
  std::uint8_t tag[kGcmTagLen];
  std::copy(sealed.begin() + static_cast<std::ptrdiff_t>(ct_len), sealed.end(), tag);
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !gcm_init(ctx.get(), false, key32, nonce)) return false;
  // The plaintext passes through a small scratch buffer and is dropped.
  constexpr std::size_t kScratch = 1u << 16;
  // The plaintext passes through 64 KiB at a time, so no buffer as large as the input is needed:
  // 150000 bytes take updates of 65536, 65536 and 18928.
  std::unique_ptr<std::uint8_t[]> scratch(new std::uint8_t[kScratch]);
  bool ok = true;
  for (std::size_t off = 0; ok && off < ct_len; off += kScratch) {
    ok = gcm_update(ctx.get(), false, sealed.data() + off, scratch.get(),
                    std::min(kScratch, ct_len - off));
  }
  int fin = 0;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagLen, tag) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), scratch.get(), &fin) == 1;
  // Wiped whatever the outcome, since it holds the last chunk of plaintext.
  wipe(scratch.get(), kScratch);
  return ok;
}

namespace {
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

bool ed25519_verify(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 64> sig,
                    std::span<const std::uint8_t> msg) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 hashes the message itself, so no digest is named and the whole message goes to the
  // one-shot EVP_DigestVerify.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  // A null pointer with length 0 is fine for OpenSSL; an empty span may carry one.
  static const std::uint8_t kEmpty = 0;
  const std::uint8_t* data = msg.empty() ? &kEmpty : msg.data();
  // Only exactly 1 means valid; 0 is a bad signature and negative values are other errors.
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), data, msg.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::array<std::uint8_t, 64> out{};
  unsigned int len = 0;
  // A digest length other than 64 also fails, so a returned array is always fully written.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size()) {
    return std::nullopt;
  }
  return out;
}

std::optional<Bytes> aes256gcm_seal(std::span<const std::uint8_t> key32,
                                    std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> plaintext) {
  // Checked here as well, so no huge buffer is allocated before seal_into would refuse it.
  if (plaintext.size() > (1ull << 36) - 32) return std::nullopt;
  Bytes out(plaintext.size() + kGcmTagLen);
  if (!aes256gcm_seal_into(key32, nonce, plaintext, out)) return std::nullopt;
  return out;
}

std::optional<SecureBytes> aes256gcm_open(std::span<const std::uint8_t> key32,
                                          std::span<const std::uint8_t> nonce,
                                          std::span<const std::uint8_t> sealed) {
  // Checked before the subtraction below, which would wrap for inputs shorter than the tag.
  if (sealed.size() < kGcmTagLen) return std::nullopt;
  SecureBytes out(sealed.size() - kGcmTagLen);
  // On failure out is already wiped by open_into, and SecureBytes wipes it again when it goes.
  if (!aes256gcm_open_into(key32, nonce, sealed, out.span())) return std::nullopt;
  return out;
}

}  // namespace talvex::crypto
