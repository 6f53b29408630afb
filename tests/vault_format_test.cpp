// The vault's building blocks against published vectors and their exact error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "crypto/crypto.h"
#include "crypto/hkdf.h"
#include "wallet/bip39.h"
#include "wallet/hex.h"
#include "wallet/keystore.h"
#include "wallet/utf8.h"
#include "wallet/wallet.h"

namespace talvex::wallet {
namespace {

crypto::Bytes unhex(std::string_view s) {
  // A bad hex literal fails the calling test but still returns empty bytes, so the rest of the
  // test keeps running.
  auto r = hex::decode(s);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? r.value() : crypto::Bytes{};
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  // Views the string's characters as bytes without copying, so the span is valid only while the
  // string lives; every caller passes a literal or a named string that outlives the call.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// RFC 7914, section 12, the fourth test vector (N = 16384, r = 8, p = 1, 64 bytes): the
// parameters of the vault with a longer output.
TEST(Scrypt, Rfc7914Vector) {
  // The array size fixes the derived output length at the vector's 64 bytes.
  std::uint8_t out[64];
  ASSERT_TRUE(crypto::scrypt(bytes("pleaseletmein"), bytes("SodiumChloride"), 16384, 8, 1, out));
  EXPECT_EQ(hex::encode(out),
            "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887");
}

// RFC 5869, appendix A.1 (basic test case with SHA-256).
TEST(Hkdf, Rfc5869Case1) {
  // 22 bytes of 0x0b is the vector's input key; the 42-byte okm array sets the requested output
  // length.
  crypto::Bytes ikm(22, 0x0b);
  std::uint8_t okm[42];
  ASSERT_TRUE(crypto::hkdf_sha256(ikm, unhex("000102030405060708090a0b0c"),
                                  unhex("f0f1f2f3f4f5f6f7f8f9"), okm));
  EXPECT_EQ(hex::encode(okm),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
}

// Entropy -> English phrase, from the reference test vectors published with BIP-39
// (trezor/python-mnemonic, vectors.json, "english").
TEST(Bip39, ReferenceVectors) {
  // Entropy of 16, 24 and 32 bytes gives 12, 18 and 24 words: 128 bits plus a 4-bit checksum is
  // 132 bits, which is 12 words of 11 bits each.
  const std::pair<const char*, const char*> cases[] = {
      {"00000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "legal winner thank year wave sausage worth useful legal winner thank yellow"},
      {"80808080808080808080808080808080",
       "letter advice cage absurd amount doctor acoustic avoid letter advice cage above"},
      {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"},
      {"000000000000000000000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon agent"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "legal winner thank year wave sausage worth useful legal winner thank year wave sausage "
       "worth useful legal will"},
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon art"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo "
       "zoo vote"},
      {"9e885d952ad362caeb4efe34a8e91bd2",
       "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"},
      {"77c2b00716cec7213839159e404db50d",
       "jelly better achieve collect unaware mountain thought cargo oxygen act hood bridge"},
      {"0460ef47585604c5660618db2e6a7e7f",
       "afford alter spike radar gate glance object seek swamp infant panel yellow"},
      {"eaebabb2383351fd31d703840b32e9e2",
       "turtle front uncle idea crush write shrug there lottery flower risk shell"},
      {"18ab19a9f54a9274f03e5209a2ac8a91",
       "board flee heavy tunnel powder denial science ski answer betray cargo cat"},
      {"f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
       "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing "
       "screen patrol group space point ten exist slush involve unfold"},
  };
  for (const auto& [entropy, phrase] : cases) {
    EXPECT_EQ(bip39::phrase_from_entropy(unhex(entropy)), phrase) << entropy;
  }
}

// A single wrong letter anywhere in the list would still pass the vectors above; the SHA-256
// of english.txt as published in the BIP's repository (one word per line) catches it.
TEST(Bip39, WordListIsThePublishedOne) {
  // A newline follows every word including the last, so the hash covers the file byte for byte,
  // trailing newline included.
  std::string joined;
  for (auto w : bip39::english_words()) joined += std::string(w) + "\n";
  EXPECT_EQ(hex::encode(crypto::sha256(bytes(joined))),
            "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

// Reads a phrase back into its 16 bytes of entropy; the phrase is valid when re-encoding that
// entropy (which recomputes the checksum) gives the same phrase.
std::optional<crypto::Bytes> entropy_of(const std::string& phrase) {
  // lower_bound requires the list to be sorted; a word whose position does not hold that exact
  // word is rejected.
  const auto& list = bip39::english_words();
  std::istringstream ss(phrase);
  std::string word;
  std::vector<unsigned> idx;
  while (ss >> word) {
    auto it = std::lower_bound(list.begin(), list.end(), word);
    if (it == list.end() || *it != word) return std::nullopt;
    idx.push_back(static_cast<unsigned>(it - list.begin()));
  }
  // Only 12-word phrases are read, so the bit stream is always 12 × 11 = 132 bits.
  if (idx.size() != 12) return std::nullopt;
  // 17 bytes hold the 132 bits: 16 bytes of entropy plus the 4 checksum bits in the top of the
  // last byte.
  crypto::Bytes e(17, 0);
  for (std::size_t bit = 0; bit < 132; ++bit) {
    // Bits go in most-significant first: bit 13 is word 1's bit at shift 10 − 2 = 8 and lands in
    // byte 1 under mask 0x80 >> 5 = 0x04.
    if ((idx[bit / 11] >> (10 - bit % 11)) & 1u)
      e[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  // The checksum bits are dropped unchecked here; the caller validates them by re-encoding and
  // comparing.
  e.resize(16);
  return e;
}

TEST(Bip39, GeneratedPhrasesAreFreshValidAndCanonical) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const std::string phrase = generate_mnemonic();
    auto entropy = entropy_of(phrase);
    ASSERT_TRUE(entropy.has_value()) << phrase;
    // Because >> skips any whitespace, only this comparison catches a wrong checksum or doubled
    // spaces in the generated phrase.
    EXPECT_EQ(bip39::phrase_from_entropy(*entropy), phrase);  // checksum and single spaces
    // insert returns false on a repeat, so any two equal phrases among the eight fail the test.
    EXPECT_TRUE(seen.insert(phrase).second);
  }
}

TEST(Hex, DecoderMessagesAndOrder) {
  struct Case {
    std::string in;
    // The "=" prefix keeps a successful decode from ever matching an error text.
    std::string expect;  // error text, or "=" + lower-case re-encoding on success
  } cases[] = {
      {"", "="},
      {"00ff", "=00ff"},
      {"AbCdEf", "=abcdef"},
      {"abc", "Odd number of digits"},
      {"g", "Odd number of digits"},  // the length is judged before any character
      {"0g", "Invalid character 'g' at position 1"},
      {"zz00", "Invalid character 'z' at position 0"},
      {"0011 2", "Invalid character ' ' at position 4"},
      {"0x12", "Invalid character 'x' at position 1"},
      {"0\n", "Invalid character '\\n' at position 1"},
      {"\xc3\xa9", "Invalid character '\xc3\x83' at position 0"},  // byte 0xC3 shown as U+00C3
      {"00\x01"
       "0",
       "Invalid character '\\u{1}' at position 2"},
  };
  for (const auto& c : cases) {
    auto r = hex::decode(c.in);
    // Success is re-encoded, so "AbCdEf" shows as "=abcdef", proving the encoder writes lower
    // case.
    const std::string got = r.ok() ? "=" + hex::encode(r.value()) : r.error();
    EXPECT_EQ(got, c.expect) << "input: " << c.in;
  }
}

TEST(Utf8, DecoderMessages) {
  struct Case {
    std::string in;
    std::string expect;  // empty for valid text
  } cases[] = {
      {"plain", ""},
      {"h\xc3\xa9llo \xe9\x8d\xb5 \xf0\x9f\x94\x91", ""},
      {"\xff", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"ab\xc3", "incomplete utf-8 byte sequence from index 2"},
      {"\xe2\x82", "incomplete utf-8 byte sequence from index 0"},
      {"\xe2\x28\xa1", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xe2\x82\x28", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xf0\x9f\x98\x28", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
      {"\xc0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong
      {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // > U+10FFFF
  };
  for (const auto& c : cases) {
    // A missing error maps to the empty string; errors say "incomplete" only when the input ends
    // inside a sequence, otherwise "invalid" with how many bytes of the sequence were accepted
    // before it broke, at least 1.
    EXPECT_EQ(utf8_error(c.in).value_or(""), c.expect) << "input: " << c.in;
  }
}

TEST(KeystoreRecord, ReaderIsLenientAboutFormAndStrictAboutMembers) {
  // Each member's case differs so a swapped or case-folded value would show in the checks below.
  const std::string ok_members = R"("ciphertext":"AA","nonce":"bb","salt":"Cc")";
  struct Case {
    const char* name;
    std::string text;
    // The error check is a substring search, so only a fragment of the message must match.
    std::string expect;  // "" = accepted with the members above; else a fragment of the error
  } cases[] = {
      {"compact", "{" + ok_members + "}", ""},
      {"reordered and spaced",
       "\n{ \"salt\" : \"Cc\",\t\"nonce\":\"bb\" ,\"ciphertext\":\"AA\"}\n ", ""},
      {"unknown members, even nested with repeats",
       R"({"version":3,"kdf":{"n":1,"n":2,"deep":[[[{}]]]},)" + ok_members + "}", ""},
      {"missing salt", R"({"ciphertext":"AA","nonce":"bb"})", "missing field `salt`"},
      {"missing everything", "{}", "missing field `ciphertext`"},
      {"repeated nonce", "{" + ok_members + R"(,"nonce":"bb"})", "duplicate field `nonce`"},
      {"non-string nonce", R"({"ciphertext":"AA","nonce":12,"salt":"Cc"})",
       "invalid type: integer, expected a string for field `nonce`"},
      {"null salt", R"({"ciphertext":"AA","nonce":"bb","salt":null})",
       "invalid type: null, expected a string for field `salt`"},
      {"array ciphertext", R"({"ciphertext":["AA"],"nonce":"bb","salt":"Cc"})",
       "invalid type: sequence, expected a string for field `ciphertext`"},
      {"not an object", R"(["AA","bb","Cc"])", "invalid type: sequence"},
      {"trailing text", "{" + ok_members + "} x", "expected end of input"},
      {"second object", "{" + ok_members + "}{}", "expected end of input"},
      {"truncated", "{" + ok_members, "parse error"},
      {"empty", "", "parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // When several members are missing, ciphertext is reported first, as the "{}" case shows.
    auto r = read_record(c.text);
    if (c.expect.empty()) {
      // An ASSERT inside the loop stops the whole test at the first failing case; SCOPED_TRACE
      // names which one.
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r.value().ciphertext, "AA");
      EXPECT_EQ(r.value().nonce, "bb");
      EXPECT_EQ(r.value().salt, "Cc");
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find(c.expect), std::string::npos) << r.error();
    }
  }
}

// A record sealed with chosen parts, so each failure of opening can be aimed at.
std::string record_with(const KeystoreRecord& base, const char* member, std::string value) {
  // Copies the valid record and replaces one member; a member name other than the three changes
  // nothing.
  KeystoreRecord r = base;
  if (std::string_view(member) == "ciphertext") r.ciphertext = std::move(value);
  if (std::string_view(member) == "nonce") r.nonce = std::move(value);
  if (std::string_view(member) == "salt") r.salt = std::move(value);
  return write_record(r);
}

TEST(KeystoreRecord, OpeningFailuresInDecodingOrder) {
  // A real sealed record supplies a valid salt and nonce, so each case breaks exactly one step of
  // opening.
  auto sealed = seal_record("vault text", "pw");
  ASSERT_TRUE(sealed.ok());
  auto rec = read_record(sealed.value());
  ASSERT_TRUE(rec.ok());
  const KeystoreRecord& base = rec.value();
  // Members are in the order ciphertext, nonce, salt, as the later brace initialisers show; every
  // one is bad hex, so the error text reveals which is decoded first.
  KeystoreRecord all_bad{"zz", "0g", "x"};
  struct Case {
    const char* name;
    std::string text;
    std::string expect;
  } cases[] = {
      {"salt is decoded first", write_record(all_bad), "Odd number of digits"},
      {"then the nonce", write_record({"zz", "0g", base.salt}),
       "Invalid character 'g' at position 1"},
      {"then the ciphertext", write_record({"zz", base.nonce, base.salt}),
       "Invalid character 'z' at position 0"},
      {"short nonce", record_with(base, "nonce", base.nonce.substr(0, 22)), "Invalid nonce length"},
      {"long nonce", record_with(base, "nonce", base.nonce + "00"), "Invalid nonce length"},
      {"empty nonce", record_with(base, "nonce", ""), "Invalid nonce length"},
      {"ciphertext shorter than a tag", record_with(base, "ciphertext", "00112233"),
       "Incorrect password or corrupted file"},
      {"empty salt is still a salt", record_with(base, "salt", ""),
       "Incorrect password or corrupted file"},
      {"record bytes not UTF-8", "{\"ciphertext\":\"\xff\"}",
       "invalid utf-8 sequence of 1 bytes from index 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = open_record(bytes(c.text), "pw");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expect);
  }
  // The untouched record still opens with the same password after all the failing attempts.
  auto good = open_record(bytes(sealed.value()), "pw");
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ(good.value().view(), "vault text");
}

// A record whose plaintext is not UTF-8 authenticates but is refused with the decoder's text.
TEST(KeystoreRecord, PlaintextMustBeUtf8) {
  const crypto::Bytes salt(16, 7), nonce(12, 9);
  std::uint8_t key[32];
  // Uses the vault's own scrypt parameters so the key matches the one open_record derives from
  // "pw" and this salt.
  ASSERT_TRUE(crypto::scrypt(bytes("pw"), salt, kScryptN, kScryptR, kScryptP, key));
  // Only the third plaintext byte is invalid UTF-8, so the expected error points at index 2.
  auto ct = crypto::aes256gcm_seal(key, nonce, bytes("ok\xfe"));
  ASSERT_TRUE(ct.has_value());
  const std::string text = write_record({hex::encode(*ct), hex::encode(nonce), hex::encode(salt)});
  auto r = open_record(bytes(text), "pw");
  ASSERT_FALSE(r.ok());
  // Authentication succeeds first, so the refusal carries the UTF-8 decoder's text rather than the
  // password message.
  EXPECT_EQ(r.error(), "invalid utf-8 sequence of 1 bytes from index 2");
}

}  // namespace
}  // namespace talvex::wallet
