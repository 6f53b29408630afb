// Arbitrary bytes as an update manifest, a minisign public key, a signature file (raw and as
// Base64) and a version text: parsing never crashes, and a signature that parses is verified.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/manifest.h"
#include "update/minisign.h"
#include "update/updater.h"
#include "update/version.h"

namespace {

// A real minisign public key, so parsed signatures reach the Ed25519 checks.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRUMzMTJBNDk0QjNCREFEQQpSV1RhMmp0TFNTb3g3"
    "RVMvWkduTUc4Tzk2SWJVU21udTlQbEpPdDRUWWhYT3ZtaXpGaFMxZ2pqUgo=";

void check_signature(const talvex::Result<talvex::update::Signature>& sig,
                     const talvex::update::PublicKey& key, std::string_view text) {
  if (!sig.ok()) return;
  talvex::update::PublicKey same_id = key;
  same_id.key_id = sig.value().key_id;  // get past the key id check
  const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size());
  (void)talvex::update::verify(same_id, sig.value(), file);
  (void)talvex::update::signed_version(sig.value().trusted_comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvex::update;
  static const PublicKey key = parse_public_key(kKey).value();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  (void)parse_manifest(text, "linux-x86_64");
  (void)parse_manifest(text, "windows-x86_64");
  (void)parse_public_key(text);
  check_signature(parse_signature_file(text), key, text);
  check_signature(parse_signature(text), key, text);
  (void)base64_decode(text);
  (void)parse_release_version(text);
  (void)signed_version(text);
  const std::size_t cut = size / 2;
  (void)compare_release_versions(text.substr(0, cut), text.substr(cut));
  return 0;
}
