// The OpenSSL wrappers against published vectors, and the in-place forms the audio container
// relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/crypto.h"

namespace talvex::crypto {
namespace {

// Turns hex text into bytes two digits at a time, so "0aff" gives {0x0a, 0xff}. A trailing odd
// digit is skipped, and std::stoi throws on a pair that is not hex.
Bytes hex(std::string_view h) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// AES-256-GCM without associated data: test cases 13, 14 and 15 of "The Galois/Counter Mode of
// Operation (GCM)", McGrew and Viega (the vectors NIST's GCM validation uses).
TEST(AesGcm, PublishedVectors) {
  const std::string k15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
  // Each vector is hex text: key, a 12-byte IV (24 hex digits), plaintext, expected ciphertext and
  // tag. "case 13" has empty plaintext, so there only the tag is checked.
  const struct {
    const char* name;
    std::string key, iv, plain, cipher, tag;
  } cases[] = {
      {"case 13", std::string(64, '0'), std::string(24, '0'), "", "",
       "530f8afbc74536b9a963b4f1c4cb738b"},
      {"case 14", std::string(64, '0'), std::string(24, '0'), std::string(32, '0'),
       "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
      {"case 15", k15, "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
       "b094dac5d93471bdec1a502270e3cc6c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes key = hex(c.key), iv = hex(c.iv), plain = hex(c.plain);
    // aes256gcm_seal returns ciphertext followed by tag, so the expected value is the two joined
    // in that order.
    const Bytes sealed_want = [&] {
      Bytes b = hex(c.cipher);
      const Bytes t = hex(c.tag);
      b.insert(b.end(), t.begin(), t.end());
      return b;
    }();
    auto sealed = aes256gcm_seal(key, iv, plain);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(*sealed, sealed_want);
    auto opened = aes256gcm_open(key, iv, sealed_want);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(Bytes(opened->data(), opened->data() + opened->size()), plain);
    EXPECT_TRUE(aes256gcm_verify(key, iv, sealed_want));

    // In place: the plaintext where the ciphertext was; a failed opening gives the bytes back.
    Bytes buffer = sealed_want;
    ASSERT_TRUE(aes256gcm_open_in_place(key, iv, buffer));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - kGcmTagLen), plain);
    Bytes tampered = sealed_want;
    // Flipping the lowest bit of the last tag byte must make both verify and in-place open fail. A
    // failed in-place open must also leave the buffer exactly as it was.
    tampered.back() ^= 0x01;
    Bytes before = tampered;
    EXPECT_FALSE(aes256gcm_verify(key, iv, tampered));
    EXPECT_FALSE(aes256gcm_open_in_place(key, iv, tampered));
    EXPECT_EQ(tampered, before);
  }
}

// Ed25519: RFC 8032 section 7.1, test 1 (empty message). BLAKE2b-512: RFC 7693 appendix A.
TEST(Signatures, PublishedVectors) {
  const Bytes pub = hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Bytes sig = hex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
      "1cf9b46bd25bf5f0595bbe24655141438e7a100b");
  // The verifier takes fixed-extent spans, 32 bytes of key and 64 of signature; {} passes the
  // empty message.
  std::span<const std::uint8_t, 32> key(pub.data(), 32);
  EXPECT_TRUE(ed25519_verify(key, std::span<const std::uint8_t, 64>(sig.data(), 64), {}));
  Bytes bad = sig;
  // One changed bit in the signature, or a different message ("x" instead of empty), must make
  // verification fail.
  bad[10] ^= 0x40;
  EXPECT_FALSE(ed25519_verify(key, std::span<const std::uint8_t, 64>(bad.data(), 64), {}));
  EXPECT_FALSE(ed25519_verify(key, std::span<const std::uint8_t, 64>(sig.data(), 64),
                              as_bytes("x")));

  const auto digest = blake2b512(as_bytes("abc"));
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(Bytes(digest->begin(), digest->end()),
            hex("ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792d"
                "c252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"));
}

}  // namespace
}  // namespace talvex::crypto
