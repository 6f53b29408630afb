// The feed manifest: what the host accepts, what it refuses and why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "update/manifest.h"

namespace talvex::update {
namespace {

using Json = nlohmann::json;

// A manifest the parser accepts. It has a "v" prefix, notes as one string containing an empty
// line, a "mandatory" field that no check reads and entries for two platforms. Each case below
// changes one thing in a fresh copy.
Json good() {
  return Json{
      {"version", "v1.5.0"},
      {"notes", "First line\n\nSecond line"},
      {"pub_date", "2026-09-19T08:30:00Z"},
      {"mandatory", true},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://dl.example.com/talvex"}, {"signature", "U0lH"}}},
        {"windows-x86_64", {{"url", "https://dl.example.com/setup.exe"}, {"signature", "V0lO"}}}}}};
}

// The platform argument picks which entry supplies the url and signature, so the same text yields
// different URLs.
TEST(Manifest, ReadsThePlatformEntry) {
  const auto lin = parse_manifest(good().dump(), "linux-x86_64");
  ASSERT_TRUE(lin.ok()) << lin.error();
  EXPECT_EQ(lin.value().version, "1.5.0");  // the semantic version, without its "v"
  EXPECT_EQ(lin.value().notes.value_or("<none>"), "First line\n\nSecond line");
  EXPECT_EQ(lin.value().pub_date.value_or(""), "2026-09-19T08:30:00Z");
  EXPECT_EQ(lin.value().url, "https://dl.example.com/talvex");
  EXPECT_EQ(lin.value().signature, "U0lH");

  const auto windows = parse_manifest(good().dump(), "windows-x86_64");
  ASSERT_TRUE(windows.ok()) << windows.error();
  EXPECT_EQ(windows.value().url, "https://dl.example.com/setup.exe");
}

// An array of notes is joined with one line break between items, and without pub_date no date is
// given.
TEST(Manifest, NotesAsArrayAreJoinedAndDateIsOptional) {
  Json m = good();
  m["notes"] = Json::array({"one", "two"});
  m.erase("pub_date");
  const auto r = parse_manifest(m.dump(), "linux-x86_64");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().notes.value_or("<none>"), "one\ntwo");
  EXPECT_FALSE(r.value().pub_date.has_value());
}

// An absent or null notes field gives no notes, while an empty string is kept as present and
// empty.
TEST(Manifest, MissingOrNullNotesAreNoneAndAnEmptyTextStaysEmpty) {
  Json m = good();
  m.erase("notes");
  EXPECT_FALSE(parse_manifest(m.dump(), "linux-x86_64").value().notes.has_value());
  m["notes"] = nullptr;
  EXPECT_FALSE(parse_manifest(m.dump(), "linux-x86_64").value().notes.has_value());
  m["notes"] = "";
  EXPECT_EQ(parse_manifest(m.dump(), "linux-x86_64").value().notes.value_or("<none>"), "");
}

// Every text must be refused, and the error must contain the given fragment.
TEST(Manifest, RefusalTable) {
  struct Case {
    const char* what;
    std::string text;
    const char* error_part;
  };
  // Applies one change to a fresh good() and dumps it, so each case differs from an accepted
  // manifest in just that change.
  auto with = [](auto change) {
    Json m = good();
    change(m);
    return m.dump();
  };
  // An empty url and a non-text signature are reported the same way as missing ones. The
  // duplicate-key cases are raw strings because a nlohmann::json object keeps one value per key
  // and could not dump them.
  const Case cases[] = {
      {"not JSON", "{\"version\": ", "update manifest: "},
      {"not an object", "[1]", "expected an object"},
      {"no version", with([](Json& m) { m.erase("version"); }), "\"version\""},
      {"numeric version", with([](Json& m) { m["version"] = 1.5; }), "\"version\""},
      {"four-part version", with([](Json& m) { m["version"] = "1.4.1.1"; }),
       "not a semantic version: 1.4.1.1"},
      {"two-part version", with([](Json& m) { m["version"] = "v1.5"; }),
       "not a semantic version: v1.5"},
      {"notes of numbers", with([](Json& m) {
         m["notes"] = Json::array({"a", 2});
       }),
       "non-text item"},
      {"notes object", with([](Json& m) { m["notes"] = Json::object(); }), "\"notes\""},
      {"date only", with([](Json& m) { m["pub_date"] = "2026-09-19"; }), "RFC 3339"},
      {"month 13", with([](Json& m) { m["pub_date"] = "2026-13-19T08:30:00Z"; }), "RFC 3339"},
      {"no zone", with([](Json& m) { m["pub_date"] = "2026-09-19T08:30:00"; }), "RFC 3339"},
      {"no platforms", with([](Json& m) { m.erase("platforms"); }), "\"platforms\""},
      {"no linux entry", with([](Json& m) { m["platforms"].erase("linux-x86_64"); }),
       "no entry for platform linux-x86_64"},
      {"no url", with([](Json& m) { m["platforms"]["linux-x86_64"].erase("url"); }),
       "has no \"url\""},
      {"empty url", with([](Json& m) { m["platforms"]["linux-x86_64"]["url"] = ""; }),
       "has no \"url\""},
      {"file url", with([](Json& m) { m["platforms"]["linux-x86_64"]["url"] = "file:///bin/sh"; }),
       "not http or https"},
      {"no signature", with([](Json& m) { m["platforms"]["linux-x86_64"].erase("signature"); }),
       "has no \"signature\""},
      {"signature not text",
       with([](Json& m) { m["platforms"]["linux-x86_64"]["signature"] = Json::array(); }),
       "has no \"signature\""},
      // Two readers could pick different values of a repeated key.
      {"duplicate version", R"({"version":"1.5.0","version":"9.9.9","platforms":{}})",
       "duplicate field `version`"},
      {"duplicate nested url",
       R"({"version":"1.5.0","platforms":{"linux-x86_64":{"url":"http://a/","url":"http://b/","signature":"x"}}})",
       "duplicate field `url`"},
  };
  for (const Case& c : cases) {
    const auto r = parse_manifest(c.text, "linux-x86_64");
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.what << ": " << r.error();
  }
}

}  // namespace
}  // namespace talvex::update
