// Arbitrary bytes as the `tx` argument of cache_transaction, taken by the argument reader: it
// accepts exactly a record of four text members, an integer timestamp that fits 64 signed bits
// and a text status, and gives back exactly those values; otherwise it fails with the
// invalid-arguments error for `tx`, naming a missing member, and never a member's value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge.h"

namespace {

using talvex::json::Value;

// The converter's rule, written from the record's definition: nothing when the value is a
// valid record, else the first member in the record's order that is missing or ill-typed
// ("" for a value that is no object at all).
struct Bad {
  std::string member;
  bool missing = false;
};

std::optional<Bad> first_bad_member(const Value& tx) {
  if (!tx.is_object()) return Bad{};
  auto check = [&](const char* name, bool (*fits)(const Value&)) -> std::optional<Bad> {
    auto it = tx.find(name);
    if (it == tx.end()) return Bad{name, true};
    if (!fits(*it)) return Bad{name, false};
    return std::nullopt;
  };
  auto text = [](const Value& j) { return j.is_string(); };
  auto i64 = [](const Value& j) {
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvex;
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  // The value as the strict reader sees it on its own: a duplicate keeps its first value.
  auto alone = json::parse(value, json::OnDuplicate::kRecord);
  if (!alone) return 0;
  const Value& tx = alone.value().value;
  const std::string text =
      R"({"cmd":"cache_transaction","args":{"tx":)" + std::string(value) + "}}";
  auto req = bridge::parse_request(text);
  if (!req) {
    // Only the nesting limit (two levels nearer inside the request) refuses a valid value, or
    // a leading byte order mark, which the reader skips at the start of a text only.
    if (req.error().find("nesting") == std::string::npos && value.rfind("\xEF\xBB\xBF", 0) != 0) {
      std::abort();
    }
    return 0;
  }

  const auto got = bridge::Args(req.value()).tx("tx");
  const bool duplicate = !alone.value().duplicates.empty();
  const auto bad = first_bad_member(tx);
  if (!duplicate && !bad) {
    if (!got || got.value().tx_hash != tx["tx_hash"] ||
        got.value().from_address != tx["from_address"] ||
        got.value().to_address != tx["to_address"] || got.value().amount != tx["amount"] ||
        got.value().timestamp != tx["timestamp"].get<std::int64_t>() ||
        got.value().status != tx["status"]) {
      std::abort();
    }
    return 0;
  }
  const std::string invalid = bridge::invalid_args_error("cache_transaction", "tx", "");
  if (got || got.error().rfind(invalid, 0) != 0) std::abort();
  const std::string reason = got.error().substr(invalid.size());
  if (!duplicate && (bad->missing ? reason != "missing field `" + bad->member + "`"
                                  : reason.rfind("invalid ", 0) != 0)) {
    std::abort();
  }
  // A refused member's value never comes back: checked on text values that no error template
  // could contain by chance (a control character or a byte beyond ASCII).
  if (!duplicate && !bad->member.empty() && tx.contains(bad->member) &&
      tx[bad->member].is_string()) {
    const auto& s = tx[bad->member].get_ref<const std::string&>();
    const bool odd = std::any_of(s.begin(), s.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80;
    });
    if (odd && reason.find(s) != std::string::npos) std::abort();
  }
  return 0;
}
