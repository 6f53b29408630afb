// The inner vault record (EncryptedKeystore): password-based encryption of the vault text and
// the record's JSON text. Everything here works on bytes in memory; nothing touches a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "crypto/crypto.h"

namespace talvex::wallet {

// scrypt parameters; part of the file format, so fixed.
inline constexpr std::uint64_t kScryptN = 16384;
inline constexpr std::uint32_t kScryptR = 8;
inline constexpr std::uint32_t kScryptP = 1;
inline constexpr std::size_t kKeyLen = 32;
inline constexpr std::size_t kSaltLen = 16;
inline constexpr std::size_t kNonceLen = 12;

// The three members as hexadecimal text.
struct KeystoreRecord {
  std::string ciphertext;
  std::string nonce;
  std::string salt;
};

// The record as written: pretty-printed, members in the order ciphertext, nonce, salt.
std::string write_record(const KeystoreRecord& record);

// Reads any JSON text of the record; the error is the JSON reader's message.
Result<KeystoreRecord> read_record(std::string_view text);

// Encrypts `text` under `password` with a fresh salt and nonce; answers the record's JSON text.
Result<std::string> seal_record(std::string_view text, std::string_view password);

// Opens the record's JSON text (already unwrapped) with `password`; answers the vault text.
Result<crypto::SecretText> open_record(std::span<const std::uint8_t> json,
                                      std::string_view password);

}  // namespace talvex::wallet
