// The one JSON reader for outside text (page requests, the vault record, update manifests):
// strict, with a nesting limit and duplicate members refused or recorded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace talvex::json {

// Objects are kept in a sorted map, so a member costs a logarithmic lookup and insert however
// many there are (an insertion-ordered object pays a linear search for every member).
using Value = nlohmann::json;

// Deeper documents are refused: nothing the host reads nests anywhere near this, and a
// document of any depth would otherwise be copied and walked recursively by its users.
inline constexpr std::size_t kMaxDepth = 64;

// A member whose name occurs twice in one object.
struct Duplicate {
  std::vector<std::string> path;  // names of the enclosing members from the root (array items: their index)
  std::string name;
};

enum class OnDuplicate {
  kRefuse,  // the whole text is refused: "duplicate field `NAME`"
  kRecord,  // the text is read (the member keeps its first value) and the duplicate listed
};

struct Document {
  Value value;
  std::vector<Duplicate> duplicates;  // kRecord only, in reading order
};

// Reads exactly one JSON value (nothing but white space after it). Errors: the parser's
// position and reason ("parse error at line 1, column 7: ..."), never the text it read last,
// which may be part of a password or a phrase; "nesting deeper than 64 levels";
// "duplicate field `NAME`" (kRefuse).
Result<Document> parse(std::string_view text, OnDuplicate on_duplicate = OnDuplicate::kRefuse,
                       std::size_t max_depth = kMaxDepth);

// The kind of a value as errors name it ("string", "integer", "map", ...): never its content.
std::string kind_of(const Value& value);

}  // namespace talvex::json
