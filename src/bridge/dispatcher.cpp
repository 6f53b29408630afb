/*
 * A second dispatch path. Dispatcher::dispatch compares the command name against each host command
 * in turn and returns an Outcome: success with a JSON value, or failure with a message. It returns
 * nothing when no name matches, and handle turns that into the not-found error. Its own Args class
 * converts arguments in the same order of checks as the command table, but its reasons quote the
 * value found, through describe. Passwords, phrases and keys are taken here as plain strings. The
 * updater and process controls are not reachable through this path.
 */
#include <cstdint>
#include <limits>

#include "audio/audio.h"
#include "bridge/bridge.h"
#include "history/history.h"
#include "wallet/wallet.h"

namespace talvex::bridge {

std::string not_found_error(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

namespace {

// Why a JSON value is not of the expected kind, in the converter's words.
std::string describe(const Json& v) {
  // Example reasons: true gives "boolean `true`", 42 gives "integer `42`", and a string is quoted
  // in its serialised form, e.g. "string \"abc\"".
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + to_text(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// Takes argument `key` of `cmd`, converted by `convert` (which answers a reason on failure).
class Args {
 public:
  // Left implicit, so a Request converts to Args wherever one is expected.
  Args(const Request& r) : r_(r) {}  // NOLINT

  Result<std::string> text(std::string_view key) const {
    auto v = find(key);
    if (!v) return err(v.error());
    const Json& j = *v.value();
    if (!j.is_string()) {
      return err(invalid(key, "invalid type: " + describe(j) + ", expected a string"));
    }
    return j.get<std::string>();
  }

  // Follows the record's order as in the command table. An unsigned timestamp above INT64_MAX is
  // quoted in the error, e.g. "invalid value: integer `9223372036854775808`, expected i64".
  Result<history::CachedTx> tx(std::string_view key) const {
    auto v = find(key);
    if (!v) return err(v.error());
    const Json& j = *v.value();
    if (!j.is_object()) {
      return err(invalid(key, "invalid type: " + describe(j) + ", expected struct CachedTx"));
    }
    history::CachedTx tx;
    struct TextField {
      const char* name;
      std::string* out;
    };
    // Members are checked in the record's own order so the first problem is reported.
    const TextField before[] = {{"tx_hash", &tx.tx_hash},
                                {"from_address", &tx.from_address},
                                {"to_address", &tx.to_address},
                                {"amount", &tx.amount}};
    for (const auto& f : before) {
      if (auto bad = text_member(j, f.name, f.out); !bad.empty()) return err(invalid(key, bad));
    }
    auto ts = j.find("timestamp");
    if (ts == j.end()) return err(invalid(key, "missing field `timestamp`"));
    if (ts->is_number_integer() && !ts->is_number_unsigned()) {
      tx.timestamp = ts->get<std::int64_t>();
    } else if (ts->is_number_unsigned() &&
               ts->get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      tx.timestamp = static_cast<std::int64_t>(ts->get<std::uint64_t>());
    } else if (ts->is_number_unsigned()) {
      return err(invalid(key, "invalid value: integer `" + ts->dump() + "`, expected i64"));
    } else {
      return err(invalid(key, "invalid type: " + describe(*ts) + ", expected i64"));
    }
    if (auto bad = text_member(j, "status", &tx.status); !bad.empty()) {
      return err(invalid(key, bad));
    }
    return tx;
  }

 private:
  // Defects are checked before the shape of args, and the shape before presence, so a duplicated
  // member is reported as such.
  Result<const Json*> find(std::string_view key) const {
    const std::string k(key);
    if (auto d = r_.arg_defects.find(k); d != r_.arg_defects.end()) {
      return err(invalid(key, d->second));
    }
    if (!r_.args.is_object()) {
      return err(invalid(key, "invalid type: " + describe(r_.args) + ", expected a map"));
    }
    auto it = r_.args.find(k);
    if (it == r_.args.end()) return err(invalid(key, "missing required key " + k));
    return &*it;
  }

  // Returns an empty string on success; `out` is written only when the member is a string.
  static std::string text_member(const Json& obj, const char* name, std::string* out) {
    auto it = obj.find(name);
    if (it == obj.end()) return std::string("missing field `") + name + "`";
    if (!it->is_string()) return "invalid type: " + describe(*it) + ", expected a string";
    *out = it->get<std::string>();
    return {};
  }

  std::string invalid(std::string_view key, const std::string& reason) const {
    return invalid_args_error(r_.cmd, key, reason);
  }

  const Request& r_;
};

// A failure carries a null value, and a success carries an empty error text.
Outcome success(Json v) { return Outcome{true, std::move(v), {}}; }
Outcome failure(std::string e) { return Outcome{false, nullptr, std::move(e)}; }

// Takes the result by value, so its value can be moved into the JSON.
template <typename T>
Outcome from(Result<T> r) {
  if (!r) return failure(r.error());
  return success(Json(std::move(r.value())));
}

Json to_json(const history::CachedTx& tx) {
  Json o = Json::object();
  o["tx_hash"] = tx.tx_hash;
  o["from_address"] = tx.from_address;
  o["to_address"] = tx.to_address;
  o["amount"] = tx.amount;
  o["timestamp"] = tx.timestamp;
  o["status"] = tx.status;
  return o;
}

}  // namespace

// The names are compared one after another and the first match wins. Returning nullopt is kept for
// an unknown name only; every known command returns an Outcome even when it fails.
std::optional<Outcome> Dispatcher::dispatch(const Request& request) const {
  const std::string& cmd = request.cmd;
  const Args args(request);

  if (cmd == "check_wallet_exists") return from(wallet::check_wallet_exists());
  if (cmd == "generate_mnemonic") return success(wallet::generate_mnemonic());
  if (cmd == "create_wallet") {
    auto mnemonic = args.text("mnemonic");
    if (!mnemonic) return failure(mnemonic.error());
    auto password = args.text("password");
    if (!password) return failure(password.error());
    return from(wallet::create_wallet(mnemonic.value(), password.value()));
  }
  if (cmd == "unlock_wallet") {
    auto password = args.text("password");
    if (!password) return failure(password.error());
    return from(wallet::unlock_wallet(password.value()));
  }
  if (cmd == "set_active_key") {
    auto key = args.text("key");
    if (!key) return failure(key.error());
    // The key text is moved into the state rather than copied.
    return success(wallet::set_active_key(state_, std::move(key.value())));
  }
  if (cmd == "encrypt_audio") {
    auto in = args.text("inputPath");
    if (!in) return failure(in.error());
    auto out = args.text("outputPath");
    if (!out) return failure(out.error());
    return from(audio::encrypt_audio(state_, in.value(), out.value()));
  }
  if (cmd == "cache_transaction") {
    auto tx = args.tx("tx");
    if (!tx) return failure(tx.error());
    return from(history::cache_transaction(tx.value()));
  }
  if (cmd == "get_cached_transactions") {
    auto rows = history::get_cached_transactions();
    if (!rows) return failure(rows.error());
    Json arr = Json::array();
    for (const auto& tx : rows.value()) arr.push_back(to_json(tx));
    return success(std::move(arr));
  }
  return std::nullopt;
}

}  // namespace talvex::bridge

namespace talvex::bridge {

// A parse failure answers with the reader's message; an unknown name answers with the same
// not-found text the command table uses.
Outcome handle(const Dispatcher& dispatcher, std::string_view request_text) {
  auto request = parse_request(request_text);
  if (!request) return failure(request.error());
  auto outcome = dispatcher.dispatch(request.value());
  if (!outcome) return failure(not_found_error(request.value().cmd));
  return std::move(*outcome);
}

}  // namespace talvex::bridge
