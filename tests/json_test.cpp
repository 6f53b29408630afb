/*
 * Checks the strict JSON reader. By default a duplicate key is refused. With OnDuplicate::kRecord
 * each duplicate is recorded with the path of the object that held it, and the first value is
 * kept. Nesting is capped at kMaxDepth without recursion, and error texts give a place and reason
 * without echoing the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/json.h"

namespace talvex::json {
namespace {

TEST(StrictJson, DuplicatesAreRefusedOrRecordedWithTheirPlace) {
  // Reading in text order, the first duplicate met is `c` inside a["b"][0], so the default mode
  // stops there; the top-level a2 pair is only reached in record mode.
  const std::string text = R"({"a":{"b":[{"c":1,"c":2}]},"a2":1,"a2":3})";
  auto refused = parse(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "duplicate field `c`");

  auto read = parse(text, OnDuplicate::kRecord);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read.value().duplicates.size(), 2u);
  // The path runs from the root down to the object holding the duplicate, with array indexes
  // written as text.
  EXPECT_EQ(read.value().duplicates[0].path, (std::vector<std::string>{"a", "b", "0"}));
  EXPECT_EQ(read.value().duplicates[0].name, "c");
  // An empty path means the duplicate was a key of the root object.
  EXPECT_TRUE(read.value().duplicates[1].path.empty());
  // The first value stays, also when the dropped one is a container.
  EXPECT_EQ(read.value().value["a"]["b"][0]["c"], 1);
  EXPECT_EQ(read.value().value["a2"], 1);
  auto nested = parse(R"({"k":1,"k":{"x":[[{"y":1}]]},"z":[2]})", OnDuplicate::kRecord);
  ASSERT_TRUE(nested) << nested.error();
  // The dropped second `k` is a nested container: none of its content reaches the result, and
  // reading goes on with `z` after it.
  EXPECT_EQ(nested.value().value, Value::parse(R"({"k":1,"z":[2]})"));
}

TEST(StrictJson, DepthIsCappedWithoutRecursion) {
  auto nest = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  // Exactly kMaxDepth brackets deep is accepted; one more level is refused.
  EXPECT_TRUE(parse(nest(kMaxDepth)));
  auto deeper = parse(nest(kMaxDepth + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), "nesting deeper than 64 levels");
  // Far deeper than any call stack could take: refused at the limit, not crashed.
  auto huge = parse(std::string(2'000'000, '['));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "nesting deeper than 64 levels");
}

TEST(StrictJson, ErrorsCarryPositionAndReasonButNotTheText) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {R"({"password":"Zq7secret)", "parse error at line 1, column"},
      {R"({"p":"Zq7secret\udc00"})", "parse error at line 1, column"},
      {R"({"a":1} {"b":Zq7})", "expected end of input"},
      {R"({"a":1} Zq7)", "expected end of input"},
      {"", "parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.fragment), std::string::npos) << r.error();
    // Zq7 is marker text placed in every input; finding it in the error would mean input was
    // copied into the message.
    EXPECT_EQ(r.error().find("Zq7"), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace talvex::json
