// Hexadecimal text for the vault record: lower-case out, either case in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "crypto/crypto.h"

namespace talvex::wallet::hex {

// Two lower-case digits per byte, no prefix.
std::string encode(std::span<const std::uint8_t> bytes);

// Decodes digits of either case; fails with "Odd number of digits" or
// "Invalid character 'c' at position n" (n the zero-based byte index in `text`).
Result<crypto::Bytes> decode(std::string_view text);

}  // namespace talvex::wallet::hex
