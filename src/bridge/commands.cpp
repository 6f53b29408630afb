/*
 * Turns one request text into exactly one answer for the page. handle parses the text, looks the
 * command up by name, and hands it an Args view that converts each argument only when the command
 * asks for it. Each Args method reports problems in the same order: first a duplicate member
 * recorded by the parser, then an args value that is not an object, then a missing key, then a
 * wrong kind of value. Once the command has taken its arguments, a guard in handle overwrites
 * every string in the request. host_commands fills a table with the eight host commands, and adds
 * each updater or process control only when its function is set.
 */
#include <cstdint>
#include <limits>
#include <utility>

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

// --- arguments ------------------------------------------------------------------------------

namespace {

// Names only the kind of value found, through json::kind_of, never its content, so a mistyped
// password never reaches the error text.
std::string wrong_type(const json::Value& v, std::string_view expected) {
  return "invalid type: " + json::kind_of(v) + ", expected " + std::string(expected);
}

// Returns an empty string on success and a reason otherwise; `out` is written only when the member
// is a string, e.g. {"tx_hash": 5} yields "invalid type: ..., expected a string" and leaves
// tx_hash untouched.
std::string text_member(const json::Value& obj, const char* name, std::string* out) {
  auto it = obj.find(name);
  if (it == obj.end()) return std::string("missing field `") + name + "`";
  if (!it->is_string()) return wrong_type(*it, "a string");
  *out = it->get<std::string>();
  return {};
}

}  // namespace

// Every failure carries the request's command name, so the page can tell which call was refused.
std::string Args::invalid(std::string_view key, const std::string& reason) const {
  return invalid_args_error(r_.cmd, key, reason);
}

Result<const json::Value*> Args::find(std::string_view key) const {
  const std::string k(key);
  // Defects come first: a member the parser saw twice is refused even though one copy of it is
  // present in args.
  if (auto d = r_.arg_defects.find(k); d != r_.arg_defects.end()) {
    return err(invalid(key, d->second));
  }
  // An args value such as an array makes every key fail with "expected a map" rather than with
  // "missing".
  if (!r_.args.is_object()) return err(invalid(key, wrong_type(r_.args, "a map")));
  auto it = r_.args.find(k);
  if (it == r_.args.end()) return err(invalid(key, "missing required key " + k));
  return &*it;
}

Result<std::string> Args::text(std::string_view key) const {
  auto v = find(key);
  if (!v) return err(v.error());
  const json::Value& j = *v.value();
  if (!j.is_string()) return err(invalid(key, wrong_type(j, "a string")));
  return j.get<std::string>();
}

Result<crypto::SecretText> Args::secret(std::string_view key) const {
  auto v = find(key);
  if (!v) return err(v.error());
  const json::Value& j = *v.value();
  if (!j.is_string()) return err(invalid(key, wrong_type(j, "a string")));
  // Builds the secret straight from the stored string, with no plain std::string copy in between;
  // the stored original is overwritten later by handle's guard.
  return crypto::SecretText(j.get_ref<const std::string&>());
}

Result<history::CachedTx> Args::tx(std::string_view key) const {
  auto v = find(key);
  if (!v) return err(v.error());
  const json::Value& j = *v.value();
  if (!j.is_object()) return err(invalid(key, wrong_type(j, "struct CachedTx")));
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
  // A negative integer takes this first branch. An unsigned value up to INT64_MAX is narrowed in
  // the next branch, and 9223372036854775808 is refused as out of range. A float or a string such
  // as "1700000000" falls to the type error.
  if (ts->is_number_integer() && !ts->is_number_unsigned()) {
    tx.timestamp = ts->get<std::int64_t>();
  } else if (ts->is_number_unsigned() &&
             ts->get<std::uint64_t>() <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    tx.timestamp = static_cast<std::int64_t>(ts->get<std::uint64_t>());
  } else if (ts->is_number_unsigned()) {
    return err(invalid(key, "invalid value: integer out of range, expected i64"));
  } else {
    return err(invalid(key, wrong_type(*ts, "i64")));
  }
  // status is taken last, after timestamp, to keep the record's order of checks.
  if (auto bad = text_member(j, "status", &tx.status); !bad.empty()) {
    return err(invalid(key, bad));
  }
  return tx;
}

Result<std::uint64_t> Args::id(std::string_view key) const {
  auto v = find(key);
  if (!v) return err(v.error());
  const json::Value& j = *v.value();
  if (!j.is_number_unsigned()) return err(invalid(key, wrong_type(j, "u64")));
  return j.get<std::uint64_t>();
}

Result<std::optional<int>> Args::optional_int(std::string_view key) const {
  // Does not use find, because an absent key is a valid answer here, but it keeps find's order:
  // defects first, then the shape of args.
  if (auto d = r_.arg_defects.find(std::string(key)); d != r_.arg_defects.end()) {
    return err(invalid(key, d->second));
  }
  if (!r_.args.is_object()) return err(invalid(key, wrong_type(r_.args, "a map")));
  auto it = r_.args.find(std::string(key));
  if (it == r_.args.end() || it->is_null()) return std::optional<int>();
  // Traced: 7 gives 7, null or absent gives nothing, 3000000000 exceeds INT_MAX and ends at the
  // i32 error, -1 takes the signed branch, and 1.5 is refused.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::numeric_limits<int>::max()) {
    return std::optional<int>(static_cast<int>(it->get<std::uint64_t>()));
  }
  if (it->is_number_integer() && !it->is_number_unsigned() &&
      it->get<std::int64_t>() >= std::numeric_limits<int>::min()) {
    return std::optional<int>(static_cast<int>(it->get<std::int64_t>()));
  }
  return err(invalid(key, wrong_type(*it, "i32")));
}

// --- the table ------------------------------------------------------------------------------

void CommandTable::add(std::string name, Sync command) {
  // A second add under the same name replaces the first. Each entry holds exactly one callable and
  // leaves the other null, which is how handle tells sync from async.
  entries_[std::move(name)] = Entry{std::move(command), nullptr};
}

void CommandTable::add_async(std::string name, Async command) {
  entries_[std::move(name)] = Entry{nullptr, std::move(command)};
}

// Comes out in the map's sorted order, not the order in which the commands were added.
std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

namespace {

// The request's texts may hold a password or a phrase: overwritten once the command has them.
void wipe_texts(json::Value& v) {
  if (v.is_string()) {
    std::string& s = v.get_ref<std::string&>();
    // Overwrites up to the capacity, not just the size, so leftover bytes past the string's
    // current end are cleared too.
    crypto::wipe(s.data(), s.capacity());
  } else if (v.is_structured()) {
    for (auto& item : v) wipe_texts(item);  // depth is capped by the reader
  }
}

}  // namespace

void CommandTable::handle(std::string_view request_text, Reply reply) const {
  auto request = parse_request(request_text);
  if (!request) return reply(answer_error(request.error()));
  // The guard's destructor runs on every return after a successful parse: on not-found, after a
  // sync command answers, and once an async command has taken its arguments. A parse failure has
  // no args to wipe.
  struct Wiper {
    json::Value& args;
    ~Wiper() { wipe_texts(args); }
  } wiper{request.value().args};
  const auto entry = entries_.find(request.value().cmd);
  if (entry == entries_.end()) return reply(answer_error(not_found_error(request.value().cmd)));
  const Args args(request.value());
  // A sync command's answer goes straight to reply. An async command receives reply itself and
  // must call it exactly once.
  if (entry->second.sync) return reply(entry->second.sync(args));
  entry->second.async(args, std::move(reply));
}

// --- the host's commands --------------------------------------------------------------------

namespace {

// Wraps a successful result as a JSON value, and an error as the page's error answer.
template <typename T>
MessageAnswer from(const Result<T>& r) {
  if (!r) return answer_error(r.error());
  return answer_value(Json(r.value()));
}

// The members are written in the same order that Args::tx checks them, and ordered_json keeps that
// order in the answer.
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

CommandTable host_commands(wallet::ActiveWalletState& state, UpdaterControls controls) {
  CommandTable t;
  t.add("check_wallet_exists", [](const Args&) { return from(wallet::check_wallet_exists()); });
  t.add("generate_mnemonic",
        [](const Args&) { return answer_value(Json(wallet::generate_mnemonic())); });
  t.add("create_wallet", [](const Args& a) {
    auto mnemonic = a.secret("mnemonic");
    if (!mnemonic) return answer_error(mnemonic.error());
    auto password = a.secret("password");
    if (!password) return answer_error(password.error());
    return from(wallet::create_wallet(mnemonic.value().view(), password.value().view()));
  });
  t.add("unlock_wallet", [](const Args& a) {
    auto password = a.secret("password");
    if (!password) return answer_error(password.error());
    // The unlocked text goes out through answer_secret, so no plain copy of it is left behind.
    auto text = wallet::unlock_wallet(password.value().view());
    if (!text) return answer_error(text.error());
    return answer_secret(text.value());
  });
  t.add("set_active_key", [&state](const Args& a) {
    auto key = a.secret("key");
    if (!key) return answer_error(key.error());
    // The secret is moved into the wallet state; the command answers whatever set_active_key
    // returns.
    return answer_value(Json(wallet::set_active_key(state, std::move(key.value()))));
  });
  t.add("encrypt_audio", [&state](const Args& a) {
    auto in = a.text("inputPath");
    if (!in) return answer_error(in.error());
    auto out = a.text("outputPath");
    if (!out) return answer_error(out.error());
    return from(audio::encrypt_audio(state, in.value(), out.value()));
  });
  t.add("cache_transaction", [](const Args& a) {
    auto tx = a.tx("tx");
    if (!tx) return answer_error(tx.error());
    return from(history::cache_transaction(tx.value()));
  });
  t.add("get_cached_transactions", [](const Args&) {
    auto rows = history::get_cached_transactions();
    if (!rows) return answer_error(rows.error());
    Json arr = Json::array();
    for (const auto& tx : rows.value()) arr.push_back(to_json(tx));
    return answer_value(arr);
  });

  // An unset control is never registered, so a request for it gets the not-found error and not a
  // failure from an empty function.
  if (controls.check) {
    t.add_async("updater_check", [f = controls.check](const Args&, Reply reply) {
      f(std::move(reply));
    });
  }
  if (controls.download_and_install) {
    t.add_async("updater_download_and_install",
                [f = controls.download_and_install](const Args& a, Reply reply) {
                  auto id = a.id("id");
                  if (!id) return reply(answer_error(id.error()));
                  f(id.value(), std::move(reply));
                });
  }
  if (controls.restart) {
    t.add_async("process_restart",
                [f = controls.restart](const Args&, Reply reply) { f(std::move(reply)); });
  }
  if (controls.exit) {
    t.add_async("process_exit", [f = controls.exit](const Args& a, Reply reply) {
      auto code = a.optional_int("code");
      if (!code) return reply(answer_error(code.error()));
      // An absent or null code exits with 0; any other value outside i32 was already refused by
      // optional_int.
      f(code.value().value_or(0), std::move(reply));
    });
  }
  return t;
}

}  // namespace talvex::bridge
