// Arbitrary bytes against the user-bound protection layer (Linux: master key file, machine id
// and uid). The first byte picks the use of the rest:
//   0: the bytes as a blob: never opens, since only protect() makes blobs under this run's
//      fresh master key, and is refused as a foreign blob whatever the header, length or
//      content;
//   1: the bytes as a secret: protect() then unprotect() gives them back, and the blob with
//      one bit flipped (header, nonce, ciphertext or tag) or cut short never opens;
//   2: the bytes after a valid header and nonce, so the decryption itself is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_home.h"
#include "platform/protect.h"

namespace {

bool same(const talvex::crypto::SecureBytes& a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(b.begin(), b.end(), a.data(),
                    [](char x, std::uint8_t y) { return static_cast<std::uint8_t>(x) == y; });
}

// This run's key file is sound, so every refusal is the one for a blob that is not ours.
bool refused_as_foreign(const talvex::Result<talvex::crypto::SecureBytes>& r) {
  return !r && r.error() == talvex::platform::kUnprotectFailed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvex::fuzz::use_private_home(talvex::fuzz::DataDir::kAbsent);
  // Creates this run's master key, so later calls exercise the whole unwrap path.
  if (!talvex::platform::protect("first")) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using talvex::platform::protect;
  using talvex::platform::unprotect;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  switch (mode % 3) {
    case 0:
      if (!refused_as_foreign(unprotect(rest))) std::abort();
      break;
    case 1: {
      const auto blob = protect(rest);
      if (!blob) std::abort();
      const auto opened = unprotect(blob.value());
      if (!opened || !same(opened.value(), rest)) std::abort();
      std::string damaged = blob.value();
      const std::size_t at = (mode / 3u * 131u + rest.size()) % damaged.size();
      damaged[at] = static_cast<char>(damaged[at] ^ (1u << (mode % 8)));
      if (!refused_as_foreign(unprotect(damaged)) ||
          !refused_as_foreign(unprotect(std::string_view(blob.value()).substr(0, at)))) {
        std::abort();
      }
      break;
    }
    default: {
      static const std::string header = protect("").value().substr(0, 5 + 12);
      if (!refused_as_foreign(unprotect(header + std::string(rest)))) std::abort();
      break;
    }
  }
  return 0;
}
