// The command table: every message the page sends (the eight host commands, the updater and the
// process controls) is read once, strictly, looked up by name, its arguments converted, and
// answered with a JSON value or one error string.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json.h"
#include "common/message.h"
#include "common/result.h"
#include "crypto/crypto.h"
#include "history/history.h"
#include "wallet/wallet.h"

namespace talvex::bridge {

// Answers keep their members in the order they are written (a history record's order is part
// of its form).
using Json = nlohmann::ordered_json;

// A parsed request. A member given twice inside the arguments is recorded against the argument
// it occurs in, so that taking that argument fails with the invalid-arguments error.
struct Request {
  std::string cmd;
  json::Value args = json::Value::object();
  std::map<std::string, std::string> arg_defects;  // argument key -> reason
};

// Parses `{"cmd": NAME, "args": {...}}` with the strict reader. Fails with the reader's message,
// or a short text when the shape is wrong (including a duplicate "cmd" or "args").
Result<Request> parse_request(std::string_view text);

// Takes a request's arguments by key, converted to their declared type. Every failure is the
// invalid-arguments error naming the key and the command, and the kind of value found, never
// the value itself (it may be a password or a phrase).
class Args {
 public:
  explicit Args(const Request& request) : r_(request) {}

  Result<std::string> text(std::string_view key) const;
  // A text that is a secret (a password, a phrase, a key): wiped when it goes.
  Result<crypto::SecretText> secret(std::string_view key) const;
  Result<history::CachedTx> tx(std::string_view key) const;
  Result<std::uint64_t> id(std::string_view key) const;
  // Absent or null: nothing.
  Result<std::optional<int>> optional_int(std::string_view key) const;

 private:
  Result<const json::Value*> find(std::string_view key) const;
  std::string invalid(std::string_view key, const std::string& reason) const;

  const Request& r_;
};

// Answers for the page, in the one form every command uses.
MessageAnswer answer_value(const Json& value);
MessageAnswer answer_secret(const crypto::SecretText& text);  // a JSON string, no copy left
MessageAnswer answer_error(std::string message);

// The shell's answer to a request whose name matches no command.
std::string not_found_error(std::string_view command);

// The shell's answer to an argument that is missing or does not convert.
std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason);

// Serialises a JSON value for the page; invalid UTF-8 is replaced, never thrown on.
std::string to_text(const Json& value);

class CommandTable {
 public:
  // Runs to completion on the delivering thread.
  using Sync = std::function<MessageAnswer(const Args&)>;
  // Takes its arguments on the delivering thread, answers later (from any thread) through reply.
  using Async = std::function<void(const Args&, Reply)>;

  void add(std::string name, Sync command);
  void add_async(std::string name, Async command);

  // Parses the request, finds its command and runs it; `reply` is called exactly once: with
  // the reader's error, the not-found error, the invalid-arguments error or the command's answer.
  void handle(std::string_view request_text, Reply reply) const;

  std::vector<std::string> names() const;

 private:
  struct Entry {
    Sync sync;
    Async async;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// The updater and process controls as the page reaches them; the app provides the bodies.
struct UpdaterControls {
  // -> null, or {"id", "version", "currentVersion", "date", "body"}
  std::function<void(Reply)> check;
  // {"id"} -> null once installed; download events reach the page meanwhile
  std::function<void(std::uint64_t id, Reply)> download_and_install;
  // Ends the process and starts the program again; answers only on failure.
  std::function<void(Reply)> restart;
  // {"code"?} -> null, then the process ends with the code (0 when absent).
  std::function<void(int code, Reply)> exit;
};

// The host's table: the eight commands on `state`, and the four controls `updater_check`,
// `updater_download_and_install`, `process_restart`, `process_exit` when `controls` has them.
CommandTable host_commands(wallet::ActiveWalletState& state, UpdaterControls controls = {});

}  // namespace talvex::bridge
