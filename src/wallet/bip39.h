// BIP-39 recovery phrases from entropy, with the English word list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvex::wallet::bip39 {

// The 2048 English words in index order.
const std::array<std::string_view, 2048>& english_words();

// The English phrase for 16, 20, 24, 28 or 32 bytes of entropy (SHA-256 checksum appended);
// empty for any other length.
std::string phrase_from_entropy(std::span<const std::uint8_t> entropy);

}  // namespace talvex::wallet::bip39
