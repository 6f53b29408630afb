// Arbitrary bytes as a bridge request: parsing, argument conversion and the answers of every
// command that cannot touch files outside the private HOME never crash, never throw, and a
// request that parses is valid JSON whose "cmd" is the one taken.
// Left out: create_wallet (one scrypt per input, and its arguments go through the same text
// converter as unlock_wallet's) and encrypt_audio (its paths would name real files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/bridge.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The data folder is a plain file: the history and the vault fail fast and touch nothing.
  talvex::fuzz::use_private_home(talvex::fuzz::DataDir::kNotAFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvex::bridge;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto req = parse_request(text);
  if (!req.ok()) {
    if (req.error().empty()) std::abort();
    return 0;
  }
  // The strict reader accepts only what the plain reader accepts, and agrees on the command.
  const Json plain = Json::parse(text.begin(), text.end(), nullptr, false);
  if (plain.is_discarded() || !plain.is_object() || plain.value("cmd", "") != req.value().cmd) {
    std::abort();
  }

  static talvex::wallet::ActiveWalletState state;
  static const Dispatcher dispatcher(state);
  const std::string& cmd = req.value().cmd;
  if (cmd == "create_wallet" || cmd == "encrypt_audio") return 0;
  auto outcome = dispatcher.dispatch(req.value());
  if (!outcome) return 0;
  if (outcome->ok ? outcome->error.size() != 0 : outcome->error.empty()) std::abort();
  volatile std::size_t n = to_text(outcome->value).size();
  (void)n;
  return 0;
}
