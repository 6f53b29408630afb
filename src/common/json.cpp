#include "common/json.h"

#include <deque>
#include <utility>

namespace talvex::json {

namespace {

// Builds the document from the parser's events: the parser itself is iterative, and so is
// everything here, so no input depth reaches the call stack.
class Builder final : public nlohmann::json_sax<Value> {
 public:
  Builder(OnDuplicate on_duplicate, std::size_t max_depth)
      : on_duplicate_(on_duplicate), max_depth_(max_depth) {}

  Document document;
  std::string error;

  bool null() override { return place(Value(nullptr)); }
  bool boolean(bool v) override { return place(Value(v)); }
  bool number_integer(number_integer_t v) override { return place(Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return place(Value(v)); }
  bool number_float(number_float_t v, const string_t&) override { return place(Value(v)); }
  bool string(string_t& v) override { return place(Value(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    Frame& top = stack_.back();
    top.skip_next = top.container->contains(name);
    if (top.skip_next) {
      if (on_duplicate_ == OnDuplicate::kRefuse) return fail("duplicate field `" + name + "`");
      Duplicate d;
      d.path.reserve(stack_.size());
      for (const Frame& f : stack_) {
        if (&f != &stack_.front()) d.path.push_back(f.name);
      }
      d.name = name;
      document.duplicates.push_back(std::move(d));
    }
    top.key = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    std::string message = ex.what();
    // The message ends with the text read last ("; last read: '...'"), which may be part of
    // a password or a phrase: only the position and the reason are kept.
    // What follows it ("; expected end of input") is the parser's own and stays.
    if (const std::size_t cut = message.find("; last read: '"); cut != std::string::npos) {
      const std::size_t tail = message.rfind("'; expected ");
      message.erase(cut, tail != std::string::npos && tail > cut ? tail + 1 - cut
                                                                 : std::string::npos);
    }
    return fail(std::move(message));
  }

 private:
  struct Frame {
    Value* container;
    std::string name;   // the member or index this container sits under
    std::string key;    // objects: the member being read
    std::size_t items = 0;
    bool skip_next = false;  // the member being read is a duplicate: its value is dropped
  };

  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  // Puts a finished value where it belongs; answers where it now lives.
  Value* put(Value&& v, std::string& name) {
    if (stack_.empty()) {
      document.value = std::move(v);
      return &document.value;
    }
    Frame& top = stack_.back();
    if (top.container->is_array()) {
      name = std::to_string(top.items++);
      top.container->push_back(std::move(v));
      return &top.container->back();
    }
    name = top.key;
    if (top.skip_next) {
      skipped_ = std::move(v);  // read, then dropped: the first value stays
      return &skipped_;
    }
    return &top.container->emplace(top.key, std::move(v)).first.value();
  }

  bool place(Value&& v) {
    std::string name;
    put(std::move(v), name);
    return true;
  }

  bool open(Value&& empty) {
    if (stack_.size() >= max_depth_) {
      return fail("nesting deeper than " + std::to_string(max_depth_) + " levels");
    }
    std::string name;
    Value* where = put(std::move(empty), name);
    // A dropped duplicate's container is still built (and dropped with it) in a holder of its own.
    if (where == &skipped_) {
      holders_.push_back(std::move(skipped_));
      where = &holders_.back();
    }
    stack_.push_back(Frame{where, std::move(name), {}, 0, false});
    return true;
  }

  bool close() {
    Value* done = stack_.back().container;
    stack_.pop_back();
    if (!holders_.empty() && done == &holders_.back()) holders_.pop_back();
    return true;
  }

  OnDuplicate on_duplicate_;
  std::size_t max_depth_;
  std::vector<Frame> stack_;
  Value skipped_;
  std::deque<Value> holders_;  // stable addresses while nested ones come and go
};

}  // namespace

Result<Document> parse(std::string_view text, OnDuplicate on_duplicate, std::size_t max_depth) {
  Builder builder(on_duplicate, max_depth);
  const bool ok = Value::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!ok) return err(builder.error.empty() ? "invalid JSON" : builder.error);
  return std::move(builder.document);
}

std::string kind_of(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "integer";
    case Value::value_t::number_float: return "floating point";
    case Value::value_t::string: return "string";
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace talvex::json
