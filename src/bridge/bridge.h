// The command table: one request (name + JSON arguments) in, a JSON value or one error out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "wallet/wallet.h"

namespace talvex::bridge {

using Json = nlohmann::ordered_json;

// A parsed request. Duplicate members are not silently merged: a duplicate inside an argument
// is recorded against that argument so that taking it fails with the invalid-arguments error.
struct Request {
  std::string cmd;
  Json args = Json::object();
  std::map<std::string, std::string> arg_defects;  // argument key -> reason
};

// Parses `{"cmd": NAME, "args": {...}}`. Fails with the JSON reader's message, or a short
// text when the shape is wrong (including a duplicate "cmd" or "args").
Result<Request> parse_request(std::string_view text);

struct Outcome {
  bool ok = false;
  Json value;         // when ok
  std::string error;  // when not ok
};

// The eight command names, in table order.
inline constexpr std::string_view kCommands[] = {
    "check_wallet_exists", "generate_mnemonic",  "create_wallet",
    "unlock_wallet",       "set_active_key",     "encrypt_audio",
    "cache_transaction",   "get_cached_transactions"};

class Dispatcher {
 public:
  explicit Dispatcher(wallet::ActiveWalletState& state) : state_(state) {}

  // nullopt when the name is none of the eight: the caller answers not_found_error().
  std::optional<Outcome> dispatch(const Request& request) const;

 private:
  wallet::ActiveWalletState& state_;
};

// The shell's answer to a request whose name matches no command.
std::string not_found_error(std::string_view command);

// The shell's answer to an argument that is missing or does not convert.
std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason);

// Serialises a JSON value for the page; invalid UTF-8 is replaced, never thrown on.
std::string to_text(const Json& value);

}  // namespace talvex::bridge

namespace talvex::bridge {

// Parses one request text and dispatches it: a parse failure, an unknown command, invalid
// arguments and the command's own failure all end as one error string.
Outcome handle(const Dispatcher& dispatcher, std::string_view request_text);

}  // namespace talvex::bridge
