/*
 * Turns entropy into an English BIP-39 phrase. The bytes plus one checksum byte are read as a bit
 * string, 11 bits per word, and each index picks a word from english_words(); any invalid length
 * gives an empty string.
 */
#include "wallet/bip39.h"

#include "crypto/crypto.h"

namespace talvex::wallet::bip39 {

std::string phrase_from_entropy(std::span<const std::uint8_t> entropy) {
  const std::size_t n = entropy.size();
  if (n < 16 || n > 32 || n % 4 != 0) return {};
  // Entropy followed by the first n/4 bits of its SHA-256, cut into 11-bit word indexes.
  crypto::SecureBytes bits(n + 1);
  std::copy(entropy.begin(), entropy.end(), bits.data());
  auto digest = crypto::sha256(entropy);
  // One byte is enough for the checksum, since n/4 is at most 8 bits when n is 32.
  bits.data()[n] = digest[0];
  crypto::wipe(digest.data(), digest.size());
  // Example: 32 bytes give (256+8)/11 = 24 words, and 16 give (128+4)/11 = 12.
  const std::size_t words = (n * 8 + n / 4) / 11;
  const auto& list = english_words();
  std::string phrase;
  for (std::size_t w = 0; w < words; ++w) {
    unsigned index = 0;
    for (std::size_t k = 0; k < 11; ++k) {
      const std::size_t bit = w * 11 + k;
      index = (index << 1) | ((bits.data()[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    if (w > 0) phrase += ' ';
    phrase += list[index];
  }
  return phrase;
}

}  // namespace talvex::wallet::bip39
