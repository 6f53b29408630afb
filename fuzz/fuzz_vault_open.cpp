// Arbitrary bytes as an unwrapped vault record: UTF-8 check, record reader, hex decoding,
// nonce check and decryption must answer an error string or the vault text, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "wallet/keystore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = talvex::wallet::open_record(std::span<const std::uint8_t>(data, size), "pw");
  // Touch the outcome so the result is fully materialised under the sanitizers.
  volatile std::size_t n = r.ok() ? r.value().size() : r.error().size();
  (void)n;
  return 0;
}
