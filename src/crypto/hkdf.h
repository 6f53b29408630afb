// HKDF-SHA256 (RFC 5869) over OpenSSL, for deriving sub-keys from a master key.
#pragma once

#include <cstdint>
#include <span>

namespace talvex::crypto {

// Extract-and-expand into `out` (at most 255 * 32 bytes). False if OpenSSL refuses.
bool hkdf_sha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

}  // namespace talvex::crypto
