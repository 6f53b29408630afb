// DPAPI refusals that only Windows itself makes: Wine's DPAPI binds a blob to no user and
// accepts some altered blobs. Labelled real-windows in tests/CMakeLists.txt (ctest -L
// real-windows on a Windows machine); listed in docs/WINDOWS.md.
#include <gtest/gtest.h>

#include "platform/protect.h"

namespace talvex::platform {
namespace {

// Every byte of a blob matters: a flipped bit anywhere is refused, never unwrapped to other
// bytes.
TEST(DpapiOnWindows, EveryAlteredByteIsRefused) {
  const auto blob = protect("{\"ciphertext\":\"00\",\"nonce\":\"00\",\"salt\":\"00\"}");
  ASSERT_TRUE(blob.ok()) << blob.error();
  for (size_t at = 0; at < blob.value().size(); ++at) {
    std::string b = blob.value();
    b[at] = static_cast<char>(b[at] ^ 0x01);
    EXPECT_FALSE(unprotect(b).ok()) << "byte " << at;
  }
}

}  // namespace
}  // namespace talvex::platform
