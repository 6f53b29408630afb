// Arbitrary bytes as the `tx` argument of cache_transaction: the converter accepts exactly a
// record of four text members, an integer timestamp that fits 64 signed bits and a text
// status, and otherwise fails with the invalid-arguments error naming the first bad member.
// The data folder is a plain file, so an accepted record fails at the database, not before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "fuzz_home.h"

namespace {

using talvex::bridge::Json;

// The converter's rule, written from the record's definition: nothing when the value is a
// valid record, else the first member in the record's order that is missing or ill-typed
// ("" for a value that is no object at all).
struct Bad {
  std::string member;
  bool missing = false;
};

std::optional<Bad> first_bad_member(const Json& tx) {
  if (!tx.is_object()) return Bad{};
  auto check = [&](const char* name, bool (*fits)(const Json&)) -> std::optional<Bad> {
    auto it = tx.find(name);
    if (it == tx.end()) return Bad{name, true};
    if (!fits(*it)) return Bad{name, false};
    return std::nullopt;
  };
  auto text = [](const Json& j) { return j.is_string(); };
  auto i64 = [](const Json& j) {
    return j.is_number_integer() &&
           (!j.is_number_unsigned() || j.get<std::uint64_t>() <= INT64_MAX);
  };
  for (const char* name : {"tx_hash", "from_address", "to_address", "amount"}) {
    if (auto bad = check(name, text)) return bad;
  }
  if (auto bad = check("timestamp", i64)) return bad;
  return check("status", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  talvex::fuzz::use_private_home(talvex::fuzz::DataDir::kNotAFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvex::bridge;
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  const Json tx = Json::parse(value.begin(), value.end(), nullptr, false);
  if (tx.is_discarded()) return 0;
  const std::string text =
      R"({"cmd":"cache_transaction","args":{"tx":)" + std::string(value) + "}}";
  auto req = parse_request(text);
  // The value is valid JSON, so only a reader limit (such as nesting depth) refuses it here.
  if (!req.ok()) return 0;

  static talvex::wallet::ActiveWalletState state;
  static const Dispatcher dispatcher(state);
  auto outcome = dispatcher.dispatch(req.value());
  if (!outcome || outcome->ok) std::abort();
  const std::string invalid = invalid_args_error("cache_transaction", "tx", "");
  const bool refused = outcome->error.rfind(invalid, 0) == 0;
  const bool duplicate = req.value().arg_defects.count("tx") != 0;
  const auto bad = first_bad_member(tx);
  if (!duplicate && !bad) {
    if (refused) std::abort();
    return 0;
  }
  if (!refused) std::abort();
  if (duplicate) return 0;
  const std::string reason = outcome->error.substr(invalid.size());
  if (bad->missing ? reason != "missing field `" + bad->member + "`"
                   : reason.rfind("invalid ", 0) != 0) {
    std::abort();
  }
  return 0;
}
