// minisign public keys and signatures: strict parsing and verification with OpenSSL
// (Ed25519, BLAKE2b-512). Nothing here touches the network or the disk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace talvex::update {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
  kLegacy,     // "Ed": Ed25519 over the file itself
  kPrehashed,  // "ED": Ed25519 over the BLAKE2b-512 digest of the file
};

struct Signature {
  SignatureAlgorithm algorithm = SignatureAlgorithm::kPrehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Strict Base64 (standard alphabet, "=" padding, no white space). Nothing on any defect.
std::optional<std::string> base64_decode(std::string_view text);

// The public key as configured: the Base64 text (152 characters) of a minisign public-key
// file, which is an untrusted-comment line ending in the key id as 16 upper-case hex digits
// and a 56-character key line ("Ed", key id, Ed25519 key), each ended by "\n".
Result<PublicKey> parse_public_key(std::string_view base64_text);

// A signature as a feed carries it: the Base64 text of a .minisig file (four lines: untrusted
// comment, 100-character signature line, trusted comment, 88-character global signature).
Result<Signature> parse_signature(std::string_view base64_text);

// Same, from the .minisig file text itself.
Result<Signature> parse_signature_file(std::string_view file_text);

// Verifies in this order: key id, the signature over the file (or its BLAKE2b-512 digest),
// then the global signature over signature || trusted comment. Succeeds only if all pass.
Result<void> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> file);

// Upper-case hex of a key id as minisign prints it (the id read as a little-endian number).
std::string key_id_text(const KeyId& id);

}  // namespace talvex::update
