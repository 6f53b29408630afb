#include <set>
#include <vector>

#include "bridge/bridge.h"

namespace talvex::bridge {

namespace {

struct Frame {
  bool is_object = false;
  std::set<std::string> keys;
  std::string current_key;
};

}  // namespace

Result<Request> parse_request(std::string_view text) {
  std::vector<Frame> stack;
  std::map<std::string, std::string> defects;
  std::string request_defect;

  auto on_event = [&](int /*depth*/, Json::parse_event_t ev, Json& parsed) {
    switch (ev) {
      case Json::parse_event_t::object_start:
        stack.push_back(Frame{true, {}, {}});
        break;
      case Json::parse_event_t::array_start:
        stack.push_back(Frame{false, {}, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case Json::parse_event_t::key: {
        Frame& top = stack.back();
        const std::string key = parsed.get<std::string>();
        if (!top.keys.insert(key).second) {
          const std::string reason = "duplicate field `" + key + "`";
          if (stack.size() == 1) {
            if (request_defect.empty()) request_defect = reason;
          } else if (stack[0].current_key == "args" && stack[1].is_object) {
            const std::string& arg = stack.size() == 2 ? key : stack[1].current_key;
            defects.emplace(arg, reason);
          }
        }
        top.current_key = key;
        break;
      }
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };

  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end(), on_event);
  } catch (const Json::exception& e) {
    // The parser ends its message with the text it read last ("; last read: '...'"), which
    // may be part of a password or a phrase: only the position and the reason are kept.
    std::string message = e.what();
    if (const std::size_t cut = message.find("; last read:"); cut != std::string::npos) {
      message.erase(cut);
    }
    return err(message);
  }
  if (!request_defect.empty()) return err("invalid request: " + request_defect);
  if (!doc.is_object()) return err("invalid request: expected an object");
  auto cmd = doc.find("cmd");
  if (cmd == doc.end() || !cmd->is_string()) {
    return err("invalid request: missing string member `cmd`");
  }
  Request req;
  req.cmd = cmd->get<std::string>();
  if (auto args = doc.find("args"); args != doc.end() && !args->is_null()) {
    req.args = *args;
  }
  req.arg_defects = std::move(defects);
  return req;
}

std::string to_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace talvex::bridge
