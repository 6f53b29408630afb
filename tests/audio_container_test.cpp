/*
 * Checks the track-key derivation, the sealed audio container and the talvex-audio URI path parser
 * against fixed expectations. The container tests rebuild both layouts straight from
 * crypto::aes256gcm_seal, so open_container is tested against bytes the sealer did not produce.
 * The current layout is a nonce followed by ciphertext and tag. The legacy layout has nothing in
 * front of ciphertext and tag and is sealed under an all-zero nonce. The size checks show the
 * current layout costs 28 bytes: 12 of nonce plus a 16-byte tag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/container.h"
#include "audio/scheme.h"
#include "crypto/crypto.h"

namespace talvex::audio {
namespace {

const std::string kKey = "0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318";

// Writes each key byte as two lowercase hex digits, high nibble first, so byte 0x3a becomes "3a";
// this lets derived keys be compared with digest text.
std::string hex(const AudioKey& k) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto b : k) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

// Byte i is (i*131+7) mod 256, e.g. 7, 138, 13 for i = 0, 1, 2. Because 131 is odd, any 256
// consecutive bytes are all different, so a shifted or misplaced block changes the data.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return s;
}

// Built straight from the cipher, not from seal_container, so the layout itself is checked.
std::string legacy_container(const AudioKey& key, const std::string& plain) {
  // Legacy layout: only ciphertext and tag, sealed under kNonceLen zero bytes, with no nonce
  // stored in front.
  const std::uint8_t zero[kNonceLen] = {};
  auto sealed = crypto::aes256gcm_seal(key, zero, byte_span(plain));
  return std::string(sealed->begin(), sealed->end());
}

std::string current_container(const AudioKey& key, const std::string& plain,
                              const std::string& nonce) {
  // The given nonce is stored in front of ciphertext and tag; the "nonce-12byte" text used below
  // is exactly kNonceLen bytes long.
  auto sealed = crypto::aes256gcm_seal(key, byte_span(nonce), byte_span(plain));
  return nonce + std::string(sealed->begin(), sealed->end());
}

TEST(AudioKey, IsSha256OfKeyTextThenSalt) {
  // Expected digests from `printf '%s' "<key>TALVEX-TRACK-KEY-MIXN" | sha256sum`.
  EXPECT_EQ(hex(derive_audio_key(kKey)),
            "35cdfc61e3de59e25f805dade9034acd8f73d903b8d609307ed61df33584e42b");
  EXPECT_EQ(hex(derive_audio_key("")),
            "17042874ca94fd1f9d4dd3916d82813cff06196af7ed39650c72967f4764c144");
}

// Each variant must derive a different key: hex digits upper-cased from index 2 on (so "0x"
// stays), the prefix dropped, a leading space, or a trailing newline. This shows the key text is
// hashed exactly, with no normalizing.
TEST(AudioKey, TakesTheTextExactlyAsStored) {
  std::string upper = kKey;
  for (std::size_t i = 2; i < upper.size(); ++i) upper[i] = static_cast<char>(toupper(upper[i]));
  const std::vector<std::string> variants = {upper, kKey.substr(2), " " + kKey, kKey + "\n"};
  for (const auto& v : variants) {
    SCOPED_TRACE(v);
    EXPECT_NE(derive_audio_key(v), derive_audio_key(kKey));
  }
}

TEST(Container, RoundTripsEverySize) {
  const AudioKey key = derive_audio_key(kKey);
  // Sizes sit on either side of the 12-byte nonce and the 16-byte AES block, plus an odd 4099 and
  // 1 MiB (1u << 20). Each must grow by exactly 28 bytes, e.g. 100 plain bytes give a 128-byte
  // container.
  for (std::size_t n : {0u, 1u, 11u, 12u, 16u, 17u, 4099u, 1u << 20}) {
    SCOPED_TRACE(n);
    const std::string plain = pattern(n);
    auto c = seal_container(key, byte_span(plain));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->size(), n + 28);
    auto opened = open_container(key, byte_span(*c));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, plain);
  }
}

TEST(Container, FreshNonceEachTime) {
  const AudioKey key = derive_audio_key(kKey);
  const std::string plain = pattern(100);
  // Sealing the same plaintext twice must give different nonce prefixes, and so different
  // containers, while either one still opens.
  auto a = seal_container(key, byte_span(plain));
  auto b = seal_container(key, byte_span(plain));
  EXPECT_NE(a->substr(0, kNonceLen), b->substr(0, kNonceLen));
  EXPECT_NE(*a, *b);
  EXPECT_EQ(open_container(key, byte_span(*b)), plain);
}

// All four cases go through the same open_container call with no hint of which layout they use, so
// the opener must tell the layouts apart from the bytes alone.
TEST(Container, OpensBothLayoutsMadeOutsideTheSealer) {
  const AudioKey key = derive_audio_key(kKey);
  struct Case {
    const char* name;
    std::string plain;
    std::string container;
  };
  const std::vector<Case> cases = {
      {"current", pattern(500), current_container(key, pattern(500), "nonce-12byte")},
      {"legacy", pattern(500), legacy_container(key, pattern(500))},
      {"legacy, empty plain (16 bytes)", "", legacy_container(key, "")},
      // 28 bytes long: read as the current layout first, which fails, then as legacy.
      {"legacy, 28 bytes", pattern(12), legacy_container(key, pattern(12))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_container(key, byte_span(c.container));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, c.plain);
  }
}

// The wrong keys are the same key text upper-cased, an unrelated key text, and empty text; neither
// layout may open under any of them.
TEST(Container, OtherKeysDoNotOpen) {
  std::string upper = kKey;
  for (std::size_t i = 2; i < upper.size(); ++i) upper[i] = static_cast<char>(toupper(upper[i]));
  const std::string other = "0x" + std::string(64, '1');
  const AudioKey key = derive_audio_key(kKey);
  const std::string plain = pattern(300);
  const std::string current = *seal_container(key, byte_span(plain));
  const std::string legacy = legacy_container(key, plain);
  for (const std::string& wrong : {upper, other, std::string()}) {
    SCOPED_TRACE(wrong);
    const AudioKey k = derive_audio_key(wrong);
    EXPECT_FALSE(open_container(k, byte_span(current)).has_value());
    EXPECT_FALSE(open_container(k, byte_span(legacy)).has_value());
  }
}

// Every single-byte change and every cut of both layouts is refused.
TEST(Container, TamperedAndTruncatedAreRefused) {
  const AudioKey key = derive_audio_key(kKey);
  const std::string plain = pattern(40);
  const std::vector<std::pair<const char*, std::string>> originals = {
      {"current", *seal_container(key, byte_span(plain))},
      {"legacy", legacy_container(key, plain)},
  };
  for (const auto& [layout, original] : originals) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(open_container(key, byte_span(original)).has_value());
    // Each byte is flipped three ways: lowest bit, highest bit, all bits. For pattern(40) the
    // current container is 68 bytes, giving 204 altered copies; the legacy one is 56 bytes, giving
    // 168.
    for (std::size_t i = 0; i < original.size(); ++i) {
      for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
        std::string t = original;
        t[i] = static_cast<char>(t[i] ^ flip);
        EXPECT_FALSE(open_container(key, byte_span(t)).has_value()) << "byte " << i;
      }
    }
    // For every length below the full size, both the first len bytes and the last len bytes are
    // tried. Losing the nonce, the tag or anything in between is refused, down to length 0.
    for (std::size_t len = 0; len < original.size(); ++len) {
      EXPECT_FALSE(open_container(key, byte_span(original.substr(0, len))).has_value())
          << "cut to " << len;
      EXPECT_FALSE(
          open_container(key, byte_span(original.substr(original.size() - len))).has_value())
          << "head cut, " << len << " left";
    }
    // A single appended zero byte must also fail, so trailing extra data is not ignored.
    EXPECT_FALSE(open_container(key, byte_span(original + '\0')).has_value());
  }
}

// Each URI becomes a file path for the given PathStyle. The query and fragment are dropped at the
// first ? or #. Percent escapes are decoded once, so %2541 gives %41, and broken escapes such as
// %zz, %4 or a trailing % are kept literally.
TEST(SchemePath, FromUri) {
  struct Case {
    const char* uri;
    PathStyle style;
    const char* path;
  } cases[] = {
      {"talvex-audio://localhost/home/u/a.tvx", PathStyle::kPosix, "/home/u/a.tvx"},
      {"talvex-audio://localhost//srv/a.tvx", PathStyle::kPosix, "//srv/a.tvx"},
      {"talvex-audio:///home/u/a.tvx", PathStyle::kPosix, "/home/u/a.tvx"},
      {"talvex-audio://localhost", PathStyle::kPosix, "/"},
      {"talvex-audio://localhost?x", PathStyle::kPosix, "/"},
      {"talvex-audio://localhost/a.tvx?t=1#frag", PathStyle::kPosix, "/a.tvx"},
      {"talvex-audio://localhost/a.tvx#x?y", PathStyle::kPosix, "/a.tvx"},
      {"talvex-audio://localhost/my%20song.tvx", PathStyle::kPosix, "/my song.tvx"},
      {"talvex-audio://localhost/%E6%AD%8C.tvx", PathStyle::kPosix, "/\xE6\xAD\x8C.tvx"},
      {"talvex-audio://localhost/%e6%ad%8c.tvx", PathStyle::kPosix, "/\xE6\xAD\x8C.tvx"},
      {"talvex-audio://localhost/a%23b%3Fc%25d", PathStyle::kPosix, "/a#b?c%d"},
      {"talvex-audio://localhost/%2541", PathStyle::kPosix, "/%41"},
      {"talvex-audio://localhost/100%zz%4", PathStyle::kPosix, "/100%zz%4"},
      {"talvex-audio://localhost/end%", PathStyle::kPosix, "/end%"},
      // Windows: the drive letter comes back, and the separators the page turned into "/".
      {"talvex-audio://localhost/E:/music/a.tvx", PathStyle::kWindows, "E:\\music\\a.tvx"},
      {"talvex-audio://localhost/e:/my%20music/a.tvx", PathStyle::kWindows,
       "e:\\my music\\a.tvx"},
      {"talvex-audio://localhost//server/share/a.tvx", PathStyle::kWindows,
       "\\\\server\\share\\a.tvx"},
      {"talvex-audio://localhost//%3F/C:/a.tvx", PathStyle::kWindows, "\\\\?\\C:\\a.tvx"},
      // WebView2 hands custom-scheme URIs over with non-ASCII letters as they are, or escaped.
      {"talvex-audio://localhost/D:/\xE9\x9F\xB3\xE4\xB9\x90/a.tvx", PathStyle::kWindows,
       "D:\\\xE9\x9F\xB3\xE4\xB9\x90\\a.tvx"},
      {"talvex-audio://localhost/D:/%E9%9F%B3%E4%B9%90/a.tvx", PathStyle::kWindows,
       "D:\\\xE9\x9F\xB3\xE4\xB9\x90\\a.tvx"},
      {"talvex-audio://localhost//%E6%9C%8D/%E6%AD%8C/a%23b.tvx", PathStyle::kWindows,
       "\\\\\xE6\x9C\x8D\\\xE6\xAD\x8C\\a#b.tvx"},
      // The bare form talvex-audio://E:/... puts the drive letter in the authority: it is lost.
      {"talvex-audio://E:/music/a.tvx", PathStyle::kWindows, "\\music\\a.tvx"},
      {"talvex-audio://localhost/E:/music/a.tvx", PathStyle::kPosix, "/E:/music/a.tvx"},
      {"talvex-audio://localhost/1:/x", PathStyle::kWindows, "\\1:\\x"},
  };
  // In Windows style a leading "/X:" drive is kept only when X is a letter ("1:" is not), slashes
  // become backslashes, and a leading "//" becomes a UNC prefix; Posix style leaves "/E:/..."
  // unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(file_path_from_uri(c.uri, c.style), c.path);
  }
}

}  // namespace
}  // namespace talvex::audio
