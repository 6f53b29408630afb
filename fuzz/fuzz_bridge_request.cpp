// Arbitrary bytes as a page message through the host's command table: reading, lookup and
// argument conversion never crash or throw, every message is answered exactly once, a success
// is JSON text, and an error never repeats an argument's value (a password or a phrase).
// Left out: create_wallet (one scrypt per input; its arguments take the same text converter as
// unlock_wallet's) and encrypt_audio (its paths would name real files). The updater and process
// controls answer at once here, so their argument converters are reached without side effects.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "fuzz_home.h"

namespace {

using namespace talvex;

// String values in the arguments that no error template could contain by chance (any with a
// control character or a byte beyond ASCII), and every member name (a duplicate's error names
// its member, which may hold such a value too).
void collect(const json::Value& v, std::vector<std::string>& odd, std::vector<std::string>& names) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (std::any_of(s.begin(), s.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80;
        })) {
      odd.push_back(s);
    }
  } else if (v.is_object()) {
    for (const auto& [name, item] : v.items()) {
      names.push_back(name);
      collect(item, odd, names);
    }
  } else if (v.is_array()) {
    for (const auto& item : v) collect(item, odd, names);
  }
}

const bridge::CommandTable& table() {
  static wallet::ActiveWalletState state;
  static const bridge::CommandTable t = [] {
    bridge::UpdaterControls c;
    c.check = [](Reply r) { r(bridge::answer_value(nullptr)); };
    c.download_and_install = [](std::uint64_t id, Reply r) {
      r(bridge::answer_value(bridge::Json(id)));
    };
    c.restart = [](Reply r) { r(bridge::answer_error("restart is not available here")); };
    c.exit = [](int code, Reply r) { r(bridge::answer_value(bridge::Json(code))); };
    return bridge::host_commands(state, std::move(c));
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The data folder is a plain file: the history and the vault fail fast and touch nothing.
  fuzz::use_private_home(fuzz::DataDir::kNotAFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> secrets;
  std::vector<std::string> names;
  if (auto req = bridge::parse_request(text); req.ok()) {
    const std::string& cmd = req.value().cmd;
    if (cmd == "create_wallet" || cmd == "encrypt_audio") return 0;
    collect(req.value().args, secrets, names);
    names.push_back(cmd);  // an unknown command's error names it
  }
  int answers = 0;
  MessageAnswer answer;
  table().handle(text, [&](MessageAnswer a) {
    ++answers;
    answer = std::move(a);
  });
  if (answers != 1) std::abort();
  if (answer.ok) {
    if (nlohmann::json::parse(answer.json, nullptr, false).is_discarded()) std::abort();
    return 0;
  }
  if (answer.error.empty()) std::abort();
  for (const std::string& s : secrets) {
    const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return n.find(s) != std::string::npos;
    });
    if (!named && answer.error.find(s) != std::string::npos) std::abort();
  }
  return 0;
}
