/*
 * Drives the bridge through testing::bridge_session, which takes a home folder and a list of JSON
 * request lines and returns one JSON answer per line, each holding either "ok" or "err". The tests
 * check that argument and JSON errors are reported before any command body runs. They also check
 * that error text names the argument and command but never echoes the value, and that malformed or
 * oversized input does not stop the session from answering later lines. Secrets carry the marker
 * "Zq7" so any echo of them can be searched for.
 */
#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "testing/bridge_client.h"
#include "testing/temp_home.h"

namespace talvex::bridge {
namespace {

using testing::bridge_session;
using testing::TempHome;

// Every malformed request is refused before the command body runs, so nothing is written.
TEST(BridgeArguments, RefusedBeforeAnyBodyRuns) {
  // Each answer must contain every fragment in expect, so the error text need not match exactly
  // and may add detail.
  struct Case {
    const char* name;
    const char* request;
    std::vector<const char*> expect;  // fragments of the error text
  } cases[] = {
      {"missing password", R"({"cmd":"create_wallet","args":{"mnemonic":"a b c"}})",
       {"`password`", "create_wallet"}},
      {"both missing", R"({"cmd":"create_wallet","args":{}})", {"`mnemonic`", "create_wallet"}},
      {"no args at all", R"({"cmd":"unlock_wallet"})", {"`password`", "unlock_wallet"}},
      {"password not a string", R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":5}})",
       {"`password`", "create_wallet", "expected a string"}},
      {"duplicate password",
       R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":"a","password":"b"}})",
       {"`password`", "duplicate"}},
      {"fractional timestamp",
       R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0x1","from_address":"f","to_address":"t","amount":"1 gTVX","timestamp":1.5,"status":"Success"}}})",
       {"`tx`", "cache_transaction", "floating point"}},
      {"string timestamp",
       R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0x1","from_address":"f","to_address":"t","amount":"1 gTVX","timestamp":"1700000000","status":"Success"}}})",
       {"`tx`", "cache_transaction"}},
      {"timestamp past i64",
       R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0x1","from_address":"f","to_address":"t","amount":"1","timestamp":9223372036854775808,"status":"Success"}}})",
       {"`tx`", "i64"}},
      {"missing status",
       R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0x1","from_address":"f","to_address":"t","amount":"1","timestamp":1}}})",
       {"`tx`", "status"}},
      {"duplicate member inside tx",
       R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0x1","tx_hash":"0x2","from_address":"f","to_address":"t","amount":"1","timestamp":1,"status":"S"}}})",
       {"`tx`", "duplicate field `tx_hash`"}},
      {"tx not an object", R"({"cmd":"cache_transaction","args":{"tx":[1,2]}})", {"`tx`"}},
      {"encrypt without output", R"({"cmd":"encrypt_audio","args":{"inputPath":"/x"}})",
       {"`outputPath`", "encrypt_audio"}},
      {"key null", R"({"cmd":"set_active_key","args":{"key":null}})", {"`key`", "set_active_key"}},
      {"unknown command", R"({"cmd":"delete_wallet","args":{}})", {"delete_wallet", "not found"}},
      {"case matters", R"({"cmd":"Unlock_Wallet","args":{"password":"x"}})", {"not found"}},
  };
  TempHome home;
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.request);
  // All lines go to a single session, so after each refused request the session must still answer
  // the next one.
  auto answers = bridge_session(home.path(), lines);
  // Answers arrive one per request and in order; answers[i] is paired with cases[i] by position
  // alone.
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(answers[i].contains("err")) << answers[i].dump();
    const std::string e = answers[i]["err"];
    for (const char* frag : cases[i].expect) {
      EXPECT_NE(e.find(frag), std::string::npos) << e;
    }
  }
  // Several create_wallet requests are in the list; the absence of wallet.json shows none of them
  // got as far as writing.
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "wallet.json"));
  // The driver's start-up created the table; no request added a row.
  auto rows = bridge_session(home.path(), {R"({"cmd":"get_cached_transactions"})"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["ok"], Json::array());
}

TEST(BridgeArguments, ExtraMembersAreIgnored) {
  TempHome home;
  // Members a command does not read, such as "unused", are accepted, and an empty key string still
  // counts as a key.
  auto answers = bridge_session(
      home.path(),
      {R"({"cmd":"get_cached_transactions","args":{}})",
       R"({"cmd":"set_active_key","args":{"key":"","unused":1}})"});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["ok"], Json::array());
  EXPECT_EQ(answers[1]["ok"], "Active key updated");
}

TEST(BridgeRequests, MalformedJsonIsAnErrorNotACrash) {
  TempHome home;
  // Text that is not JSON, an array instead of an object, a non-string cmd and a repeated cmd each
  // get an error. The fifth line then succeeds, showing the session keeps reading after parse
  // errors.
  auto answers = bridge_session(home.path(), {"{not json", "[]", R"({"cmd":1})",
                                              R"({"cmd":"a","cmd":"b"})",
                                              R"({"cmd":"set_active_key","args":{"key":"k"}})"});
  ASSERT_EQ(answers.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(answers[i].contains("err")) << answers[i].dump();
  EXPECT_EQ(answers[4]["ok"], "Active key updated");
}

// A request the parser refuses part-way through a secret: the error names the position and the
// reason, never the text read so far.
TEST(BridgeRequests, ParseErrorsDoNotEchoTheSecret) {
  TempHome home;
  // Each request breaks inside a string holding "Zq7": an unpaired low surrogate, an unterminated
  // string, a high surrogate with no partner, and a raw 0x01 control byte.
  const char* requests[] = {
      R"({"cmd":"unlock_wallet","args":{"password":"Zq7secret\udc00tail"}})",  // lone surrogate
      R"({"cmd":"unlock_wallet","args":{"password":"Zq7secret)",               // cut short
      R"({"cmd":"create_wallet","args":{"mnemonic":"Zq7secret words\ud800","password":"p"}})",
      "{\"cmd\":\"import_wallet\",\"args\":{\"mnemonic\":\"Zq7secret\x01\"}}",  // control char
  };
  auto answers = bridge_session(home.path(),
                                std::vector<std::string>(std::begin(requests), std::end(requests)));
  ASSERT_EQ(answers.size(), std::size(requests));
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer.contains("err")) << answer.dump();
    const std::string error = answer["err"];
    // The error carries only the parser's position; "Zq7" appearing anywhere in it would mean the
    // partly read value leaked.
    EXPECT_NE(error.find("parse error at line 1, column"), std::string::npos) << error;
    EXPECT_EQ(error.find("Zq7"), std::string::npos) << error;
  }
}

// What the page sends cannot crash the host or hold it up, and an ill-typed argument's error
// names the kind of value, never the value (it may be a password or a phrase).
TEST(BridgeRequests, HostileShapesAreRefusedWithoutEchoOrCrash) {
  TempHome home;
  // The key value is 50,000 opening brackets followed by 50,000 closing ones. The expected answer
  // reports the 64-level limit rather than the session descending through every level.
  const std::string deep = R"({"cmd":"set_active_key","args":{"key":)" +
                           std::string(50000, '[') + std::string(50000, ']') + "}}";
  // Adds 100,000 extra members, m0 through m99999, after the key. Being extra they are ignored,
  // and the request must still succeed.
  std::string many = R"({"cmd":"set_active_key","args":{"key":"k")";
  for (int i = 0; i < 100000; ++i) many += ",\"m" + std::to_string(i) + "\":0";
  many += "}}";
  struct Case {
    const char* name;
    std::string request;
    std::vector<const char*> expect;  // fragments of the answer ("ok:" for a success)
  } cases[] = {
      {"nested 50,000 levels", deep, {"nesting deeper than 64 levels"}},
      {"100,000 argument members", many, {"ok:Active key updated"}},
      {"password as a bare string",
       R"({"cmd":"unlock_wallet","args":"Zq7 phrase words"})", {"`password`", "string"}},
      {"password as a number", R"({"cmd":"unlock_wallet","args":{"password":7771234}})",
       {"`password`", "integer"}},
      {"phrase in an array",
       R"({"cmd":"create_wallet","args":{"mnemonic":["Zq7 words"],"password":"p"}})",
       {"`mnemonic`", "sequence"}},
      {"tx as a string", R"({"cmd":"cache_transaction","args":{"tx":"Zq7 record"}})",
       {"`tx`", "string"}},
      {"duplicate cmd naming a control",
       R"({"cmd":"create_wallet","cmd":"process_exit","args":{}})", {"duplicate field `cmd`"}},
      {"exit code of the wrong shape", R"({"cmd":"process_exit","args":[1]})",
       {"`code`", "process_exit", "sequence"}},
      {"exit code as text", R"({"cmd":"process_exit","args":{"code":"1"}})", {"`code`"}},
      {"install id as text", R"({"cmd":"updater_download_and_install","args":{"id":"1"}})",
       {"`id`", "updater_download_and_install"}},
      {"still answering", R"({"cmd":"check_wallet_exists"})", {"ok:false"}},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.request);
  auto answers = bridge_session(home.path(), lines);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Flattens each answer to one string: for a success, "ok:" plus the value (a string as is,
    // anything else as JSON text); otherwise the error text. Success and failure fragments can
    // then be matched the same way.
    const std::string text = answers[i].contains("ok") ? "ok:" + (answers[i]["ok"].is_string()
                                                                     ? answers[i]["ok"].get<std::string>()
                                                                     : answers[i]["ok"].dump())
                                                       : answers[i]["err"].get<std::string>();
    for (const char* frag : cases[i].expect) EXPECT_NE(text.find(frag), std::string::npos) << text;
    // Neither the "Zq7" marker nor the number 7771234 sent as a password may appear in any answer,
    // whether success or error.
    EXPECT_EQ(text.find("Zq7"), std::string::npos) << text;
    EXPECT_EQ(text.find("7771234"), std::string::npos) << text;
  }
}

TEST(BridgeRequests, OutputIsValidJsonEvenForInvalidUtf8) {
  // The bytes 0xff 0xfe are not valid UTF-8; to_text must still produce text that parses back as a
  // JSON string.
  Json v = std::string("ok \xff\xfe bytes");
  Json back;
  EXPECT_NO_THROW(back = Json::parse(to_text(v)));
  EXPECT_TRUE(back.is_string());
}

}  // namespace
}  // namespace talvex::bridge
