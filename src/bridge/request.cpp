/*
 * Turns the page's message text into a Request and wraps results as MessageAnswer values.
 * parse_request reads the JSON with duplicates recorded, not refused. A duplicate in the root
 * object fails the whole request. One under args becomes a defect of the argument it belongs to,
 * so only that argument fails when taken.
 */
#include "bridge/bridge.h"

namespace talvex::bridge {

Result<Request> parse_request(std::string_view text) {
  auto doc = json::parse(text, json::OnDuplicate::kRecord);
  if (!doc) return err(doc.error());
  json::Value& value = doc.value().value;
  Request req;
  for (const json::Duplicate& d : doc.value().duplicates) {
    const std::string reason = "duplicate field `" + d.name + "`";
    if (d.path.empty()) return err("invalid request: " + reason);
    // Inside the arguments: the argument it occurs in fails when it is taken.
    if (d.path[0] == "args" && value.is_object() && value["args"].is_object()) {
      // Directly in args, the argument itself is doubled, so it is keyed by d.name. Deeper,
      // d.path[1] names it: args.user.x given twice yields path {"args","user"}, so the defect
      // goes to "user".
      req.arg_defects.emplace(d.path.size() == 1 ? d.name : d.path[1], reason);
    }
  }
  if (!value.is_object()) return err("invalid request: expected an object");
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) {
    return err("invalid request: missing string member `cmd`");
  }
  req.cmd = std::move(cmd->get_ref<std::string&>());
  if (auto args = value.find("args"); args != value.end() && !args->is_null()) {
    req.args = std::move(*args);
  }
  return req;
}

std::string to_text(const Json& value) {
  // No indentation; invalid UTF-8 in strings becomes U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

MessageAnswer answer_value(const Json& value) { return MessageAnswer{true, to_text(value), {}}; }

MessageAnswer answer_secret(const crypto::SecretText& text) {
  Json value = std::string(text.view());
  MessageAnswer answer{true, to_text(value), {}};
  std::string& copy = value.get_ref<std::string&>();
  // Capacity, not size, so the whole buffer of this intermediate copy is zeroed; the answer's own
  // text is wiped by MessageAnswer.
  crypto::wipe(copy.data(), copy.capacity());
  return answer;
}

MessageAnswer answer_error(std::string message) {
  return MessageAnswer{false, {}, std::move(message)};
}

}  // namespace talvex::bridge
