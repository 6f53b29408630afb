#include "wallet/keystore.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "crypto/crypto.h"
#include "wallet/hex.h"
#include "wallet/utf8.h"

namespace talvex::wallet {

namespace {

using Json = nlohmann::json;

constexpr const char* kDecryptFailed = "Incorrect password or corrupted file";

// A streaming reader: only the three members of the top-level object are kept, so unknown
// members (however large or deep) are skipped without building a document.
class RecordReader : public nlohmann::json_sax<Json> {
 public:
  std::optional<std::string> ciphertext, nonce, salt;
  std::string error;

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("boolean"); }
  bool number_integer(number_integer_t) override { return scalar("integer"); }
  bool number_unsigned(number_unsigned_t) override { return scalar("integer"); }
  bool number_float(number_float_t, const string_t&) override { return scalar("floating point"); }
  bool binary(binary_t&) override { return scalar("binary"); }

  bool string(string_t& val) override {
    if (depth_ == 0) return fail("invalid type: string, expected an object `EncryptedKeystore`");
    if (depth_ == 1 && current_ != nullptr) {
      if (current_->has_value()) return fail("duplicate field `" + current_name_ + "`");
      *current_ = val;
    }
    return true;
  }

  bool start_object(std::size_t) override { return open("map"); }
  bool start_array(std::size_t) override { return open("sequence"); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& val) override {
    if (depth_ != 1) return true;
    current_name_ = val;
    current_ = val == "ciphertext" ? &ciphertext
               : val == "nonce"    ? &nonce
               : val == "salt"     ? &salt
                                   : nullptr;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  int depth_ = 0;
  std::optional<std::string>* current_ = nullptr;
  std::string current_name_;

  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool known_member_type(const char* kind) {
    if (current_ != nullptr && current_->has_value()) {
      return fail("duplicate field `" + current_name_ + "`");
    }
    return fail(std::string("invalid type: ") + kind + ", expected a string for field `" +
                current_name_ + "`");
  }

  bool scalar(const char* kind) {
    if (depth_ == 0) {
      return fail(std::string("invalid type: ") + kind +
                  ", expected an object `EncryptedKeystore`");
    }
    if (depth_ == 1 && current_ != nullptr) return known_member_type(kind);
    return true;
  }

  bool open(const char* kind) {
    if (depth_ == 0 && std::string_view(kind) != "map") {
      return fail(std::string("invalid type: ") + kind +
                  ", expected an object `EncryptedKeystore`");
    }
    if (depth_ == 1 && current_ != nullptr) return known_member_type(kind);
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }
};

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
  RecordReader reader;
  const bool ok = Json::sax_parse(text.begin(), text.end(), &reader,
                                  nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!ok) return err(reader.error.empty() ? "invalid JSON" : reader.error);
  for (auto [member, name] : {std::pair{&reader.ciphertext, "ciphertext"},
                              std::pair{&reader.nonce, "nonce"}, std::pair{&reader.salt, "salt"}}) {
    if (!member->has_value()) return err(std::string("missing field `") + name + "`");
  }
  return KeystoreRecord{std::move(*reader.ciphertext), std::move(*reader.nonce),
                        std::move(*reader.salt)};
}

Result<std::string> seal_record(std::string_view text, std::string_view password) {
  std::uint8_t salt[kSaltLen];
  std::uint8_t nonce[kNonceLen];
  // Salt first, then nonce, both from the OS-seeded generator.
  if (!crypto::random_bytes(salt) || !crypto::random_bytes(nonce)) {
    return err("Encryption failed: Error");
  }
  crypto::SecureBytes key(kKeyLen);
  const std::span<const std::uint8_t> pw(reinterpret_cast<const std::uint8_t*>(password.data()),
                                         password.size());
  if (!crypto::scrypt(pw, salt, kScryptN, kScryptR, kScryptP, key.span())) {
    return err("Key derivation failed");
  }
  const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  auto sealed = crypto::aes256gcm_seal(key.span(), nonce, plain);
  if (!sealed) return err("Encryption failed: Error");
  return write_record({hex::encode(*sealed), hex::encode(nonce), hex::encode(salt)});
}

Result<std::string> open_record(std::span<const std::uint8_t> json, std::string_view password) {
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
  const std::span<const std::uint8_t> pw(reinterpret_cast<const std::uint8_t*>(password.data()),
                                         password.size());
  if (!crypto::scrypt(pw, salt.value(), kScryptN, kScryptR, kScryptP, key.span())) {
    return err("Key derivation failed");
  }
  auto plain = crypto::aes256gcm_open(key.span(), nonce.value(), sealed.value());
  if (!plain) return err(kDecryptFailed);
  if (auto e = utf8_error(as_text(plain->span()))) return err(*e);
  return std::string(as_text(plain->span()));
}

}  // namespace talvex::wallet
