// The vault end to end: the five commands through the bridge driver, real files under a
// throw-away HOME, the real protection layer, and real faults.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "platform/platform.h"
#include "platform/protect.h"
#include "testing/bridge_client.h"
#include "testing/temp_home.h"
#include "wallet/wallet.h"

namespace talvex::wallet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::bridge_session;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

// These texts are compared verbatim with the driver's answers, so any change of wording in the
// wallet code must be made here too.
constexpr const char* kUnwrapFailed =
    "Windows DPAPI decryption failed (Wrong Windows User or Machine Context)";
constexpr const char* kBadPassword = "Incorrect password or corrupted file";
constexpr const char* kMigrationLine =
    "Migration: Detected old plain JSON keystore. Upgrading and encrypting with Windows DPAPI...";

// The phrase is 75 characters long, so the round-trip check below expects 2 × (75 + 16) = 182 hex
// digits of ciphertext for it.
const std::string kPhrase12 =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
const std::string kPhrase24 =
    "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing "
    "screen patrol group space point ten exist slush involve unfold";

// json's dump gives single-line text with control characters escaped, so even a text holding
// newlines or tabs stays one request line for the driver.
std::string create_req(const std::string& text, const std::string& password) {
  return json{{"cmd", "create_wallet"}, {"args", {{"mnemonic", text}, {"password", password}}}}
      .dump();
}
std::string unlock_req(const std::string& password) {
  return json{{"cmd", "unlock_wallet"}, {"args", {{"password", password}}}}.dump();
}

// "ok:<value>" or "err:<text>", so one comparison shows both the kind and the text.
std::string outcome(const nlohmann::ordered_json& answer) {
  // Non-string ok values such as true, false or null are dumped as JSON, which gives "ok:true" and
  // "ok:false"; an answer with neither member becomes "err:?".
  if (answer.contains("ok")) {
    return "ok:" +
           (answer["ok"].is_string() ? answer["ok"].get<std::string>() : answer["ok"].dump());
  }
  return "err:" + answer.value("err", std::string("?"));
}

// Sends all lines through one driver session and turns each answer into its outcome string, in the
// order bridge_session returns them; stdout_text is handed through unchanged.
std::vector<std::string> run(const TempHome& home, const std::vector<std::string>& lines,
                             std::string* stdout_text = nullptr) {
  std::vector<std::string> out;
  for (const auto& a : bridge_session(home.path(), lines, stdout_text)) out.push_back(outcome(a));
  return out;
}

fs::path vault_of(const TempHome& home) { return home.data_dir() / "wallet.json"; }

// The inner record of a vault, unwrapped in this process under the same HOME.
std::string unwrap(const fs::path& vault) {
  // This works only because this process runs under the same HOME, and so the same master key, as
  // the driver that wrote the file; a failure gives a marker that no expected record equals.
  auto plain = platform::unprotect(read_text(vault));
  if (!plain) return "<not unwrapped>";
  return std::string(reinterpret_cast<const char*>(plain.value().data()), plain.value().size());
}

std::string upper_of(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// ASSERT_TRUE returns from this helper only, so a failed wrap is recorded but the calling test
// goes on.
void rewrap(const fs::path& vault, const std::string& record) {
  auto blob = platform::protect(record);
  ASSERT_TRUE(blob.ok()) << blob.error();
  write_text(vault, blob.value());
}

TEST(VaultCommands, RoundTripsAnyTextUnderAnyPassword) {
  const struct {
    const char* name;
    std::string text, password;
  } cases[] = {
      {"12-word phrase", kPhrase12, "correct horse"},
      {"private key", "0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318", "pw"},
      {"empty text", "", "pw"},
      {"24-word phrase", kPhrase24, "pw"},
      {"arbitrary unicode", "\xe9\x8d\xb5 \"q\" \\ \n\t \xf0\x9f\x94\x91 caf\xc3\xa9 \x7f", "pw"},
      {"empty password", kPhrase12, ""},
      {"non-ascii password", kPhrase12, "p\xc3\xa4sswort \xf0\x9f\x94\x92"},
      {"password with spaces kept", kPhrase12, " pw "},
  };
  // The record must have two-space indentation, members in alphabetical order and lower-case hex,
  // a 12-byte nonce (24 digits) and a 16-byte salt (32 digits); the ciphertext length is checked
  // separately below.
  const std::regex record_form(
      "\\{\n  \"ciphertext\": \"[0-9a-f]*\",\n  \"nonce\": \"[0-9a-f]{24}\",\n"
      "  \"salt\": \"[0-9a-f]{32}\"\n\\}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    // One session: create, open with the right password, open with a password that always differs
    // by one extra character, then ask whether a vault exists.
    auto got = run(home, {create_req(c.text, c.password), unlock_req(c.password),
                          unlock_req(c.password + "x"), R"({"cmd":"check_wallet_exists"})"});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "ok:Wallet created successfully");
    EXPECT_EQ(got[1], "ok:" + c.text);
    EXPECT_EQ(got[2], std::string("err:") + kBadPassword);
    EXPECT_EQ(got[3], "ok:true");

    const std::string record = unwrap(vault_of(home));
    EXPECT_TRUE(std::regex_match(record, record_form)) << record;
    // 15 is the length of the opening "ciphertext": " (quotes included), so ct_start is the first
    // hex digit and the next quote ends the value.
    const auto ct_start = record.find("\"ciphertext\": \"") + 15;
    // Every byte is two hex digits and 16 bytes follow the text's own bytes; the empty text gives
    // 32 digits, the 12-word phrase 2 × (75 + 16) = 182.
    EXPECT_EQ(record.find('"', ct_start) - ct_start, 2 * (c.text.size() + 16));
    struct stat st {};
    ASSERT_EQ(stat(vault_of(home).c_str(), &st), 0);
    // Only the permission bits are compared: the vault is readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(VaultCommands, TwoSealingsOfTheSameTextDifferAndBothOpen) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const std::string first = read_text(vault_of(home));
  const std::string first_record = unwrap(vault_of(home));
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const std::string second_record = unwrap(vault_of(home));
  EXPECT_NE(read_text(vault_of(home)), first);
  // Fresh salt and fresh nonce, not just a fresh outer wrapping.
  auto member = [](const std::string& r, const char* name) {
    return json::parse(r).at(name).get<std::string>();
  };
  // Comparing the inner members shows that the record itself was sealed anew, not just wrapped
  // again.
  EXPECT_NE(member(first_record, "salt"), member(second_record, "salt"));
  EXPECT_NE(member(first_record, "nonce"), member(second_record, "nonce"));
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:" + kPhrase12);
  // Writing the first blob back shows that an older sealing still opens: same password, same HOME
  // and master key.
  write_text(vault_of(home), first);
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:" + kPhrase12);
}

TEST(VaultCommands, ExistenceAndReplacement) {
  TempHome home;
  // Opening before any creation reports a missing file; a second creation replaces the first
  // without asking for the old password, after which only the new password opens, and it yields
  // the new text.
  auto got = run(home, {R"({"cmd":"check_wallet_exists"})", unlock_req("a"), create_req("old", "a"),
                        create_req("new", "b"), unlock_req("a"), unlock_req("b"),
                        R"({"cmd":"check_wallet_exists"})"});
  const std::vector<std::string> want = {"ok:false",
                                         "err:Wallet file not found",
                                         "ok:Wallet created successfully",
                                         "ok:Wallet created successfully",
                                         std::string("err:") + kBadPassword,
                                         "ok:new",
                                         "ok:true"};
  EXPECT_EQ(got, want);
}

// In-process: the existence test creates the data directory, and a data directory that cannot
// be created fails every vault command without writing anything.
TEST(VaultCommands, DataDirectoryCreatedOrReported) {
  TempHome home;
  // Called in this process under TempHome's HOME; it answers false and still leaves the data
  // directory in place.
  auto r = check_wallet_exists();
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value());
  EXPECT_TRUE(fs::is_directory(home.data_dir()));

  write_text(home.path() / "blocker", "a file");
  // With HOME below a regular file, creating the data directory fails with ENOTDIR (errno 20), and
  // each command reports that text with the os error number appended.
  setenv("HOME", (home.path() / "blocker" / "inner").c_str(), 1);
  const std::string want = "Failed to create data directory: Not a directory (os error 20)";
  EXPECT_EQ(check_wallet_exists().error(), want);
  EXPECT_EQ(create_wallet("text", "pw").error(), want);
  EXPECT_EQ(unlock_wallet("pw").error(), want);
  // The file in the way keeps its content.
  EXPECT_EQ(read_text(home.path() / "blocker"), "a file");
}

TEST(VaultCommands, WhatIsAtTheVaultPathDecidesTheError) {
  const struct {
    const char* name;
    std::function<void(const TempHome&)> arrange;
    std::string create, unlock;
  } cases[] = {
      {"vault path is a directory",
       [](const TempHome& h) { fs::create_directories(vault_of(h) / "x"); },
       "err:Is a directory (os error 21)", "err:Is a directory (os error 21)"},
      {"dangling link at the vault path",
       [](const TempHome& h) { fs::create_symlink(h.path() / "gone", vault_of(h)); },
       "ok:Wallet created successfully", "err:Wallet file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    // This first session leaves the data directory in place, so arrange can put things inside it.
    ASSERT_EQ(run(home, {R"({"cmd":"check_wallet_exists"})"})[0], "ok:false");
    c.arrange(home);
    // The struct lists create before unlock, but the session sends the unlock first, so got[0] is
    // compared with c.unlock; a directory fails both with EISDIR, while a dangling link reads as a
    // missing vault but lets creation succeed.
    auto got = run(home, {unlock_req("pw"), create_req("t", "pw")});
    EXPECT_EQ(got[0], c.unlock);
    EXPECT_EQ(got[1], c.create);
  }
}

// The previous file content of a legacy keystore: the bare record, as older versions wrote it.
std::string legacy_record(const std::string& text, const std::string& password) {
  // The inner record depends on text, password, salt and nonce, not on the scratch HOME's master
  // key, so it can be planted as a bare legacy file under any other HOME.
  TempHome scratch;
  EXPECT_EQ(run(scratch, {create_req(text, password)})[0], "ok:Wallet created successfully");
  return unwrap(vault_of(scratch));
}

TEST(LegacyKeystore, UpgradedBeforeThePasswordCheckWhateverItsOutcome) {
  const std::string record = legacy_record(kPhrase12, "right");
  // The upgrade must happen for the wrong password as well as the right one; the printed line and
  // the rewritten file are checked in both runs.
  for (const char* password : {"right", "wrong"}) {
    SCOPED_TRACE(password);
    TempHome home;
    run(home, {});
    write_text(vault_of(home), record);
    std::string out;
    auto got = run(home, {unlock_req(password)}, &out);
    const std::string want =
        std::string(password) == "right" ? "ok:" + kPhrase12 : std::string("err:") + kBadPassword;
    EXPECT_EQ(got[0], want);
    // The migration line is the only thing printed, exactly once and with its newline.
    EXPECT_EQ(out, std::string(kMigrationLine) + "\n");
    // Rewritten in the protected form around the very same record.
    const std::string now = read_text(vault_of(home));
    // Legacy detection looks at a bare leading brace, so the upgraded file must not start with
    // one, while the record inside stays byte for byte the planted one.
    EXPECT_NE(now.front(), '{');
    EXPECT_EQ(unwrap(vault_of(home)), record);
    struct stat st {};
    ASSERT_EQ(stat(vault_of(home).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The next opening takes the protected path: no second migration, same answer.
    got = run(home, {unlock_req(password)}, &out);
    EXPECT_EQ(got[0], want);
    EXPECT_EQ(out, "");
    // The protected vault is opened without any rewrite, so the file is byte-identical.
    EXPECT_EQ(read_text(vault_of(home)), now);
  }
}

// Every writer of the vault takes its lock: while another process holds it (here the test),
// neither a legacy upgrade nor a creation touches the file, and the upgrade reads the vault
// only once it has the lock. So an upgrade can never put an old keystore back over a vault
// that another process wrote meanwhile.
TEST(LegacyKeystore, WritersWaitForTheVaultLock) {
  const std::string record = legacy_record("old text", "old");
  TempHome home;
  run(home, {});
  write_text(vault_of(home), record);
  // optional lets the test release the lock with reset and take it again through hold.
  std::optional<platform::FileLock> held;
  auto hold = [&] {
    auto lock = platform::lock_exclusive(vault_of(home));
    // The ASSERT ends only the lambda; held then stays empty and the later checks fail.
    ASSERT_TRUE(lock) << lock.error();
    held.emplace(std::move(lock.value()));
  };

  hold();
  std::string upgraded;
  // The driver has to wait for the lock inside its unlock; 400 ms gives it time to get there, and
  // the file must still hold the planted record.
  std::thread upgrade([&] { upgraded = run(home, {unlock_req("old")})[0]; });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(read_text(vault_of(home)), record) << "upgraded without the lock";
  // Another writer, holding the lock, replaces the vault before the upgrade gets to it.
  write_text(vault_of(home), legacy_record("new text", "new"));
  // Destroying the FileLock releases it and lets the waiting driver go on.
  held.reset();
  upgrade.join();
  EXPECT_EQ(upgraded, std::string("err:") + kBadPassword);
  // The upgrade rewrote the newer record in protected form, so it opens under "new".
  EXPECT_EQ(run(home, {unlock_req("new")})[0], "ok:new text");

  // Second phase: a creation must wait for the lock in the same way.
  hold();
  const std::string before = read_text(vault_of(home));
  std::string created;
  std::thread create([&] { created = run(home, {create_req("third", "pw")})[0]; });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(read_text(vault_of(home)), before) << "written without the lock";
  held.reset();
  create.join();
  EXPECT_EQ(created, "ok:Wallet created successfully");
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:third");
}

TEST(LegacyKeystore, OnlyABareLeadingBraceCounts) {
  const std::string record = legacy_record("t", "pw");
  // Each case has something before the brace or no brace at all, so none counts as a legacy
  // keystore: it goes to the unwrapper and fails there, nothing is printed and the file stays as
  // written.
  const std::pair<const char*, std::string> cases[] = {
      {"byte-order mark", "\xef\xbb\xbf" + record},
      {"leading space", " " + record},
      {"leading newline", "\n" + record},
      {"empty file", ""},
      {"plain text", "hello"},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    TempHome home;
    run(home, {});
    write_text(vault_of(home), content);
    std::string out;
    EXPECT_EQ(run(home, {unlock_req("pw")}, &out)[0], std::string("err:") + kUnwrapFailed);
    EXPECT_EQ(out, "");
    EXPECT_EQ(read_text(vault_of(home)), content);
  }
}

TEST(Tampering, AlteredRecordsFailWithTheirOwnTextAndChangeNothing) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const std::string original = unwrap(vault_of(home));
  // The parsed record is used only to find each member's exact value text inside the record
  // string.
  const json rec = json::parse(original);
  // Replaces one member's value and writes the record back in the protected form.
  auto with = [&](const char* member, const std::string& value) {
    // Replaces the first occurrence of the member's old value in the record text, so every other
    // byte stays as sealed.
    std::string r = original;
    const std::string old = rec.at(member).get<std::string>();
    r.replace(r.find(old), old.size(), value);
    return r;
  };
  auto flip_first = [](std::string hex) {
    // The digit always changes: '0' becomes '1', any other digit becomes '0', so "a3…" turns into
    // "03…".
    hex[0] = hex[0] == '0' ? '1' : '0';
    return hex;
  };
  const std::string salt = rec["salt"], nonce = rec["nonce"], ct = rec["ciphertext"];
  const std::string upper = upper_of(original);
  std::string ct_last = ct;
  // The last hex digit belongs to the final byte; 'f' becomes 'e' and any other digit 'f'.
  ct_last.back() = ct_last.back() == 'f' ? 'e' : 'f';  // inside the tag
  // Values that still decode all fail as a wrong password, including a 15-byte ciphertext (30
  // digits), shorter than the 16-byte tag; odd or bad hex, a short nonce or a missing member get
  // their own texts. Upper-casing the whole record renames the keys, so ciphertext is reported
  // missing first, while upper-case hex digits and an unknown member are accepted.
  const struct {
    const char* name;
    std::string record;
    std::string want;
  } cases[] = {
      {"nonce altered", with("nonce", flip_first(nonce)), std::string("err:") + kBadPassword},
      {"salt altered", with("salt", flip_first(salt)), std::string("err:") + kBadPassword},
      {"ciphertext altered", with("ciphertext", flip_first(ct)),
       std::string("err:") + kBadPassword},
      {"tag altered", with("ciphertext", ct_last), std::string("err:") + kBadPassword},
      {"ciphertext cut to 15 bytes", with("ciphertext", ct.substr(0, 30)),
       std::string("err:") + kBadPassword},
      {"odd salt", with("salt", salt.substr(1)), "err:Odd number of digits"},
      {"bad nonce digit", with("nonce", nonce.substr(0, 5) + "g" + nonce.substr(6)),
       "err:Invalid character 'g' at position 5"},
      {"short nonce", with("nonce", nonce.substr(0, 16)), "err:Invalid nonce length"},
      {"missing member", "{\"ciphertext\": \"" + ct + "\", \"salt\": \"" + salt + "\"}",
       "err:missing field `nonce`"},
      {"upper-case keys are other members", upper, "err:missing field `ciphertext`"},
      {"upper-case digits and an extra member",
       "{\"version\": 2, \"salt\": \"" + upper_of(salt) + "\", \"nonce\": \"" + upper_of(nonce) +
           "\", \"ciphertext\": \"" + upper_of(ct) + "\"}",
       "ok:" + kPhrase12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is wrapped under this HOME and written over the vault; the file must be unchanged
    // after the opening, so a failed opening never rewrites.
    rewrap(vault_of(home), c.record);
    const std::string before = read_text(vault_of(home));
    EXPECT_EQ(run(home, {unlock_req("pw")})[0], c.want);
    EXPECT_EQ(read_text(vault_of(home)), before);
  }
}

TEST(Tampering, WrongPasswordLeavesTheFileByteForByte) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const std::string before = read_text(vault_of(home));
  struct stat st0 {};
  ASSERT_EQ(stat(vault_of(home).c_str(), &st0), 0);
  // A change of case and the empty password both count as wrong.
  EXPECT_EQ(run(home, {unlock_req("PW"), unlock_req("")}),
            (std::vector<std::string>{std::string("err:") + kBadPassword,
                                      std::string("err:") + kBadPassword}));
  struct stat st1 {};
  ASSERT_EQ(stat(vault_of(home).c_str(), &st1), 0);
  EXPECT_EQ(read_text(vault_of(home)), before);
  // Writing a new file and putting it in place would give a new inode number even with the same
  // bytes.
  EXPECT_EQ(st0.st_ino, st1.st_ino);  // not even rewritten with the same bytes
}

TEST(Protection, DamagedBlobsAreRefused) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const std::string blob = read_text(vault_of(home));
  // Flips the lowest bit of one byte of the outer blob.
  auto flipped = [&](std::size_t at) {
    std::string b = blob;
    b[at] = static_cast<char>(b[at] ^ 0x01);
    return b;
  };
  // The case names place the magic at byte 0, the version at 4 and the nonce from 8; "header only"
  // keeps 17 bytes. Each change, cut or added byte must give the unwrap failure, never a password
  // error.
  const std::pair<const char*, std::string> cases[] = {
      {"magic", flipped(0)},
      {"version", flipped(4)},
      {"nonce", flipped(8)},
      {"body", flipped(blob.size() / 2)},
      {"tag", flipped(blob.size() - 1)},
      {"cut by one byte", blob.substr(0, blob.size() - 1)},
      {"one byte added", blob + "x"},
      {"header only", blob.substr(0, 17)},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    write_text(vault_of(home), content);
    EXPECT_EQ(run(home, {unlock_req("pw")})[0], std::string("err:") + kUnwrapFailed);
  }
  // The original blob opens again, so each failure came from the damage alone.
  write_text(vault_of(home), blob);
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:" + kPhrase12);
}

TEST(Protection, BoundToTheUsersMasterKey) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req(kPhrase12, "pw")})[0], "ok:Wallet created successfully");
  const fs::path key_file = home.path() / ".local/share/talvex-protect/master.key";
  struct stat st {};
  ASSERT_EQ(stat(key_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(stat(key_file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string blob = read_text(vault_of(home));

  // Another HOME: one that has a master key of its own, and one that has none yet (which an
  // opening must not create).
  TempHome other;
  ASSERT_EQ(run(other, {create_req("other", "pw")})[0], "ok:Wallet created successfully");
  // The copied blob was wrapped with the first HOME's key, so it does not unwrap even though
  // password and record are right.
  write_text(vault_of(other), blob);
  EXPECT_EQ(run(other, {unlock_req("pw")})[0], std::string("err:") + kUnwrapFailed);
  TempHome bare;
  run(bare, {});
  write_text(vault_of(bare), blob);
  EXPECT_EQ(run(bare, {unlock_req("pw")})[0], std::string("err:") + kUnwrapFailed);
  // Opening in the bare HOME must not have created the key directory.
  EXPECT_FALSE(fs::exists(bare.path() / ".local"));

  // A key that others could read (as after a careless restore) is refused for wrapping and
  // unwrapping and not replaced; the answer names the file and the mode it needs.
  const std::string key = read_text(key_file);
  // Adding group and other read turns 0600 into 0644, the mode the answers must name.
  fs::permissions(key_file, fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  auto got = run(home, {unlock_req("pw"), create_req("new", "pw")});
  for (const std::string& answer : got) {
    EXPECT_TRUE(answer.starts_with("err:")) << answer;
    EXPECT_NE(answer.find(key_file.string()), std::string::npos) << answer;
    EXPECT_NE(answer.find("mode 0644"), std::string::npos) << answer;
    EXPECT_NE(answer.find("chmod 600"), std::string::npos) << answer;
  }
  EXPECT_EQ(read_text(vault_of(home)), blob);
  // A refused key is not replaced: vault and key file keep their bytes.
  EXPECT_EQ(read_text(key_file), key);
  // Back to owner read and write only (0600), the same vault opens again.
  fs::permissions(key_file, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:" + kPhrase12);
}

// Processes that create the first vault of a profile at the same moment all succeed and agree
// on one master key: each vault they wrote opens.
TEST(Protection, FirstKeyCreationRacesAgreeOnOneKey) {
  // Each round uses a fresh HOME with no master key, and 8 forked children race to create it; exit
  // 3 means wrapping failed, 4 that the child could not unwrap its own blob.
  for (int round = 0; round < 15; ++round) {
    TempHome home;
    std::vector<pid_t> pids;
    for (int i = 0; i < 8; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        auto blob = platform::protect("record " + std::to_string(i));
        if (!blob) _exit(3);
        auto back = platform::unprotect(blob.value());
        _exit(back ? 0 : 4);
      }
      pids.push_back(pid);
    }
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    }
  }
}

// A sealing whose final write fails (the file size limit stops it part way) leaves the old
// vault whole and no temporary behind.
TEST(FaultInjection, FailedWriteKeepsThePreviousVault) {
  TempHome home;
  ASSERT_EQ(run(home, {create_req("old text", "pw")})[0], "ok:Wallet created successfully");
  const std::string before = read_text(vault_of(home));
  pid_t pid = fork();
  if (pid == 0) {
    // With SIGXFSZ ignored, going over the size limit makes the write fail with EFBIG (errno 27)
    // rather than killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // A 4000-character text seals to more than the 1024-byte limit.
    rlimit lim{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    auto r = create_wallet(std::string(4000, 'n'), "pw");
    // Exit 3 is the one expected outcome: the creation failed with exactly the size-limit text; 0
    // means it succeeded, 4 any other error.
    _exit(r.ok() ? 0 : (r.error() == "File too large (os error 27)" ? 3 : 4));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_text(vault_of(home)), before);
  EXPECT_EQ(run(home, {unlock_req("pw")})[0], "ok:old text");
  // Only these three names may remain in the data directory, so no temporary file is left behind.
  for (const auto& e : fs::directory_iterator(home.data_dir())) {
    EXPECT_TRUE(e.path().filename() == "wallet.json" || e.path().filename() == "cache.db" ||
                e.path().filename() == ".wallet.json.lock")
        << e.path();
  }
}

// A driver killed at arbitrary moments while it seals vault after vault: every time, the vault
// on disk is a whole one, the old or the new.
TEST(FaultInjection, KilledDuringSealingLeavesAWholeVault) {
  TempHome home;
  const std::string a = "first text " + std::string(300, 'a');
  const std::string b = "second text " + std::string(300, 'b');
  ASSERT_EQ(run(home, {create_req(a, "pw")})[0], "ok:Wallet created successfully");
  std::mt19937 rng(12345);
  std::string lines;
  // 40 creations alternate between the texts (i = 0 writes b), so a kill at almost any moment
  // lands during some sealing.
  for (int i = 0; i < 40; ++i) lines += create_req(i % 2 ? a : b, "pw") + "\n";
  int killed_mid_run = 0;
  for (int round = 0; round < 12; ++round) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      // Answers go to /dev/null; exit codes 126 and 127 mark a child that could not redirect or
      // exec.
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
      execl(TALVEX_BRIDGE_BIN, TALVEX_BRIDGE_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    ASSERT_EQ(write(in[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // The fixed seed 12345 gives the same kill delays, 50 to 749 ms, on every run.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 700));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The write end is closed only after the wait, so the driver never sees end of input and
    // cannot exit on its own before the kill.
    close(in[1]);
    if (WIFSIGNALED(status)) ++killed_mid_run;
    // Opened in this process under the same HOME; a torn or missing file fails here.
    auto opened = unlock_wallet("pw");
    ASSERT_TRUE(opened.ok()) << "round " << round << ": " << opened.error();
    EXPECT_TRUE(opened.value().view() == a || opened.value().view() == b) << "round " << round;
  }
  // At least one round must have ended by the signal.
  EXPECT_GT(killed_mid_run, 0);
}

}  // namespace
}  // namespace talvex::wallet
