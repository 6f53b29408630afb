/*
 * Encrypts and decrypts vault records. seal_record derives an AES-256-GCM key from the password
 * and a fresh salt with scrypt, seals the text, and writes salt, nonce and ciphertext as hex into
 * a three-member JSON object. open_record reverses this through read_record and hex::decode, and
 * requires valid UTF-8 both in the file and in the decrypted text. Key buffers are SecureBytes.
 */
#include "wallet/keystore.h"

#include <optional>

#include "common/json.h"
#include "crypto/crypto.h"
#include "wallet/hex.h"
#include "wallet/utf8.h"

namespace talvex::wallet {

namespace {

// A wrong password and a tampered ciphertext both fail the GCM tag check and share this message; a
// ciphertext shorter than the tag gets it too.
constexpr const char* kDecryptFailed = "Incorrect password or corrupted file";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string write_record(const KeystoreRecord& record) {
  // Hex text needs no JSON escaping.
  return "{\n  \"ciphertext\": \"" + record.ciphertext + "\",\n  \"nonce\": \"" + record.nonce +
         "\",\n  \"salt\": \"" + record.salt + "\"\n}";
}

Result<KeystoreRecord> read_record(std::string_view text) {
  // Members other than the three are ignored, however they look (repeats inside them too).
  auto doc = json::parse(text, json::OnDuplicate::kRecord);
  if (!doc) return err(doc.error());
  const json::Value& v = doc.value().value;
  if (!v.is_object()) {
    return err("invalid type: " + json::kind_of(v) + ", expected an object `EncryptedKeystore`");
  }
  static constexpr const char* kMembers[] = {"ciphertext", "nonce", "salt"};
  for (const json::Duplicate& d : doc.value().duplicates) {
    for (const char* name : kMembers) {
      // Only top-level repeats (empty path) of the three member names are rejected; repeats
      // anywhere else pass.
      if (d.path.empty() && d.name == name) return err("duplicate field `" + d.name + "`");
    }
  }
  for (const char* name : kMembers) {
    // Types are checked for all three members before presence, so a wrongly typed member is
    // reported even when another member is missing.
    if (auto it = v.find(name); it != v.end() && !it->is_string()) {
      return err("invalid type: " + json::kind_of(*it) + ", expected a string for field `" +
                 name + "`");
    }
  }
  std::string found[3];
  for (int i = 0; i < 3; ++i) {
    auto it = v.find(kMembers[i]);
    if (it == v.end()) return err(std::string("missing field `") + kMembers[i] + "`");
    found[i] = it->get<std::string>();
  }
  return KeystoreRecord{std::move(found[0]), std::move(found[1]), std::move(found[2])};
}

Result<std::string> seal_record(std::string_view text, std::string_view password) {
  std::uint8_t salt[kSaltLen];
  std::uint8_t nonce[kNonceLen];
  // Salt first, then nonce, both from the OS-seeded generator.
  if (!crypto::random_bytes(salt) || !crypto::random_bytes(nonce)) {
    return err("Encryption failed: Error");
  }
  crypto::SecureBytes key(kKeyLen);
  if (!crypto::scrypt(crypto::as_bytes(password), salt, kScryptN, kScryptR, kScryptP, key.span())) {
    return err("Key derivation failed");
  }
  auto sealed = crypto::aes256gcm_seal(key.span(), nonce, crypto::as_bytes(text));
  if (!sealed) return err("Encryption failed: Error");
  // The fields are ordered as KeystoreRecord expects them: ciphertext, nonce, salt.
  return write_record({hex::encode(*sealed), hex::encode(nonce), hex::encode(salt)});
}

Result<crypto::SecretText> open_record(std::span<const std::uint8_t> json,
                                      std::string_view password) {
  // Checked before parsing, so a file that is not UTF-8 gets the UTF-8 error rather than a JSON
  // one.
  if (auto e = utf8_error(as_text(json))) return err(*e);
  auto record = read_record(as_text(json));
  if (!record) return err(record.error());
  auto salt = hex::decode(record.value().salt);
  if (!salt) return err(salt.error());
  auto nonce = hex::decode(record.value().nonce);
  if (!nonce) return err(nonce.error());
  auto sealed = hex::decode(record.value().ciphertext);
  if (!sealed) return err(sealed.error());
  // Checked before the derivation: the outcome is the same and a bad record costs no scrypt.
  if (nonce.value().size() != kNonceLen) return err("Invalid nonce length");
  if (sealed.value().size() < crypto::kGcmTagLen) return err(kDecryptFailed);
  crypto::SecureBytes key(kKeyLen);
  if (!crypto::scrypt(crypto::as_bytes(password), salt.value(), kScryptN, kScryptR, kScryptP, key.span())) {
    return err("Key derivation failed");
  }
  auto plain = crypto::aes256gcm_open(key.span(), nonce.value(), sealed.value());
  if (!plain) return err(kDecryptFailed);
  // The decrypted bytes must be UTF-8 too, since they are returned as text.
  if (auto e = utf8_error(as_text(plain->span()))) return err(*e);
  return crypto::SecretText(as_text(plain->span()));
}

}  // namespace talvex::wallet
