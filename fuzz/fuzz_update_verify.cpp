// The updater's verification of a downloaded release with real signatures: this run's own
// Ed25519 key signs a fixed artifact and, per input, a fuzz-chosen trusted comment. The
// updater accepts exactly an untampered, well-formed signature whose comment starts with
// "version:" naming the offered version, newer than the running one, and whose first
// "platform:" field (fields end at a space or tab) names this program's platform. Any flipped
// bit in the artifact, either signature, the key id or the signed comment is refused.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "update/manifest.h"
#include "update/minisign.h"
#include "update/updater.h"
#include "update/version.h"

namespace {

using namespace talvex::update;

constexpr std::string_view kCurrent = "1.4.1";
constexpr std::string_view kArtifact = "the release program's bytes\n";

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct Signer {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  std::string key_id = "\x01\x23\x45\x67\x89\xab\xcd\xef";

  std::string sign(std::string_view msg) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string sig(64, '\0');
    std::size_t len = sig.size();
    if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) != 1 ||
        len != 64) {
      std::abort();
    }
    EVP_MD_CTX_free(ctx);
    return sig;
  }

  // The Base64 text of the public-key file, as a build profile configures it.
  std::string public_key() const {
    std::string raw(32, '\0');
    std::size_t len = raw.size();
    if (key == nullptr ||
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len) != 1) {
      std::abort();
    }
    KeyId id{};
    std::copy(key_id.begin(), key_id.end(), id.begin());
    return base64("untrusted comment: minisign public key " + key_id_text(id) + "\n" +
                  base64("Ed" + key_id + raw) + "\n");
  }
};

std::string blake2b512(std::string_view data) {
  std::string out(64, '\0');
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &len,
                 EVP_blake2b512(), nullptr) != 1) {
    std::abort();
  }
  return out;
}

void flip(std::string& s, std::size_t at) { s[at % s.size()] ^= 0x20; }

// The first "platform:" field with a value, fields ending at a space or tab.
std::optional<std::string> platform_field(std::string_view comment) {
  std::size_t start = 0;
  while (start <= comment.size()) {
    const std::size_t end = std::min(comment.find_first_of(" \t", start), comment.size());
    const std::string_view field = comment.substr(start, end - start);
    if (field.size() > 9 && field.substr(0, 9) == "platform:") return std::string(field.substr(9));
    start = end + 1;
  }
  return std::nullopt;
}

bool should_accept(std::string_view comment, std::string_view offered) {
  if (comment.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos ||
      comment.size() + 17 > 1024 || comment.substr(0, 8) != "version:") {
    return false;
  }
  const std::string_view rest = comment.substr(8);
  const auto version = parse_release_version(rest.substr(0, rest.find_first_of(" \t")));
  const auto offered_version = parse_release_version(offered);
  return version && offered_version && *version == *offered_version &&
         platform_field(comment) == std::string(kPlatformKey) &&
         compare_release_versions(*version, kCurrent) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Signer signer;
  static const Updater updater([] {
    Settings s;
    s.public_key = signer.public_key();
    s.current_version = std::string(kCurrent);
    return s;
  }());
  // The artifact's signature for each algorithm: the same for every input.
  static const std::string file_sig[2] = {signer.sign(kArtifact),
                                          signer.sign(blake2b512(kArtifact))};

  FuzzedDataProvider in(data, size);
  const bool prehashed = in.ConsumeBool();
  const int tamper = in.ConsumeIntegralInRange(0, 5);
  const std::size_t at = in.ConsumeIntegral<std::uint8_t>();
  Update update;
  update.version = in.ConsumeRandomLengthString(32);
  std::string comment = in.ConsumeRemainingBytesAsString();

  std::string artifact(kArtifact);
  std::string sig = file_sig[prehashed ? 1 : 0];
  std::string global = signer.sign(sig + comment);
  std::string key_id = signer.key_id;
  switch (tamper) {
    case 1:
      flip(artifact, at);
      break;
    case 2:
      flip(sig, at);
      break;
    case 3:
      flip(global, at);
      break;
    case 4:
      flip(key_id, at);
      break;
    case 5:
      comment += ' ';
      break;
    default:
      break;
  }
  update.signature = base64("untrusted comment: signature from the release key\n" +
                            base64((prehashed ? "ED" : "Ed") + key_id + sig) + "\n" +
                            "trusted comment: " + comment + "\n" + base64(global) + "\n");

  const auto verified = updater.verify(update, artifact);
  const bool accept = tamper == 0 && should_accept(comment, update.version);
  if (verified.ok() != accept) std::abort();
  if (!verified.ok()) {
    if (verified.error().empty()) std::abort();
    return 0;
  }
  if (verified.value().bytes() != kArtifact ||
      verified.value().version() != *parse_release_version(update.version)) {
    std::abort();
  }
  return 0;
}
