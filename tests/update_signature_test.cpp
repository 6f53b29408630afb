// minisign signatures made by the real minisign program: both algorithms verify; any change to
// the artifact, the signature, the trusted comment or the key is refused, and a refused
// artifact is never installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "update/minisign.h"
#include "update/updater.h"
#include "update_support.h"

namespace talvex::update {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;
using testing::update::base64;
using testing::update::SigningKey;

// A byte view over the string's own storage. It is valid only while the string lives and stays
// unchanged.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One key pair (and a second, foreign one) for the whole suite: key generation is a process.
class Signatures : public ::testing::Test {
 protected:
  // Both key pairs are made once per suite; other_ signs the cases that must fail as coming from
  // another key.
  static void SetUpTestSuite() {
    home_ = new testing::TempHome();
    key_ = new SigningKey(SigningKey::generate(home_->path() / "key"));
    other_ = new SigningKey(SigningKey::generate(home_->path() / "other"));
  }
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    delete home_;
  }

  // Each test gets its own folder, named after the test, and a fresh artifact.
  void SetUp() override {
    dir_ = home_->path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    artifact_ = dir_ / "artifact.bin";
    // Binary content, NULs and line breaks included, a few chunks long.
    std::string content;
    // 131 is odd, so (i * 131) % 256 runs through all 256 byte values every 256 bytes, including
    // NUL (at i = 0) and line feed. The 70 000 bytes span a few hundred such rounds.
    for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>((i * 131) % 256));
    write_text(artifact_, content);
  }

  // Signs the artifact and answers the .minisig text.
  std::string sign(const std::string& comment, bool legacy, const SigningKey* key = nullptr) {
    // Without a key argument, key_ signs, and legacy picks the algorithm.
    return (key ? key : key_)->sign(artifact_, comment, legacy);
  }

  static testing::TempHome* home_;
  static SigningKey* key_;
  static SigningKey* other_;
  fs::path dir_;
  fs::path artifact_;
};
testing::TempHome* Signatures::home_ = nullptr;
SigningKey* Signatures::key_ = nullptr;
SigningKey* Signatures::other_ = nullptr;

// Splits on '\n' without keeping it. A final line break adds no empty entry, but a blank line
// does: "a\nb\n" gives {"a", "b"}, "a\n\n" gives {"a", ""}, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    // When no break is left, nl is npos and substr takes the rest of the text.
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Ends every line with '\n', so join_lines(lines_of(t)) gives t back only when t ends in a line
// break.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Flips one bit of byte `at` inside the Base64 payload of line `line` of a .minisig text.
std::string flip_in_line(const std::string& sig_text, std::size_t line, std::size_t at) {
  // value() and at() throw if the line is not valid Base64 or is too short, so a bad offset fails
  // the test instead of producing an unchanged signature.
  auto lines = lines_of(sig_text);
  std::string raw = base64_decode(lines.at(line)).value();
  raw.at(at) ^= 0x01;
  lines[line] = base64(raw);
  return join_lines(lines);
}

// parse_public_key takes the whole public key file in Base64, and parse_signature takes the whole
// .minisig text in Base64. The algorithm read from the signature must match how it was made, and
// the trusted comment comes back without its prefix.
TEST_F(Signatures, RealMinisignSignaturesVerifyWithBothAlgorithms) {
  const auto key = parse_public_key(key_->public_base64);
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string content = read_text(artifact_);
  for (const bool legacy : {false, true}) {
    const auto sig = parse_signature(
        base64(sign("version:1.5.0 platform:linux-x86_64 file:artifact.bin", legacy)));
    ASSERT_TRUE(sig.ok()) << sig.error();
    EXPECT_EQ(sig.value().algorithm,
              legacy ? SignatureAlgorithm::kLegacy : SignatureAlgorithm::kPrehashed);
    EXPECT_EQ(sig.value().trusted_comment, "version:1.5.0 platform:linux-x86_64 file:artifact.bin");
    const auto ok = verify(key.value(), sig.value(), bytes_of(content));
    EXPECT_TRUE(ok.ok()) << (legacy ? "legacy: " : "prehashed: ") << ok.error();
  }
}

// Every variant below still parses. Each is refused only by verify, with a message that tells
// which part failed.
TEST_F(Signatures, TamperingIsRefused) {
  const auto key = parse_public_key(key_->public_base64).value();
  const std::string content = read_text(artifact_);
  for (const bool legacy : {false, true}) {
    const std::string sig_text =
        sign("version:1.5.0 platform:linux-x86_64 file:artifact.bin", legacy);
    const std::string foreign =
        sign("version:1.5.0 platform:linux-x86_64 file:artifact.bin", legacy, other_);
    // The foreign signature relabelled with our key id: only the Ed25519 check can catch it.
    auto relabelled_lines = lines_of(foreign);
    {
      // In a decoded signature line, bytes 0-1 hold the algorithm and bytes 2-9 the key id, so
      // replace(2, 8, ...) gives the foreign signature our id.
      std::string raw = base64_decode(relabelled_lines[1]).value();
      std::string ours = base64_decode(lines_of(sig_text)[1]).value();
      raw.replace(2, 8, ours.substr(2, 8));
      relabelled_lines[1] = base64(raw);
    }
    auto comment_lines = lines_of(sig_text);
    comment_lines[2].back() ^= 0x01;  // "...bin" -> "...bio"
    auto version_lines = lines_of(sig_text);
    // Changes the version and also drops the platform.
    version_lines[2] = "trusted comment: version:9.9.9 file:artifact.bin";

    std::string flipped_first = content, flipped_middle = content, flipped_last = content;
    flipped_first.front() ^= 0x01;
    // The middle byte gets its high bit flipped instead of the low one.
    flipped_middle[content.size() / 2] ^= 0x80;
    flipped_last.back() ^= 0x01;
    struct Case {
      const char* what;
      std::string sig;
      std::string file;
      const char* error_part;
    };
    // Changes to the file or to the signature bytes fail the Ed25519 check, and a changed key id
    // fails the key-id match. Changes to the trusted comment, or to the global signature that
    // covers it, fail the comment check. Offset 73 is the last byte of the 74-byte line (2
    // algorithm + 8 id + 64 signature), and offset 5 lies inside the id.
    const Case cases[] = {
        {"first artifact byte", sig_text, flipped_first, "does not match the file"},
        {"middle artifact byte", sig_text, flipped_middle, "does not match the file"},
        {"last artifact byte", sig_text, flipped_last, "does not match the file"},
        {"cut artifact", sig_text, content.substr(0, content.size() - 1),
         "does not match the file"},
        {"signature byte", flip_in_line(sig_text, 1, 40), content, "does not match the file"},
        {"last signature byte", flip_in_line(sig_text, 1, 73), content, "does not match the file"},
        {"key id byte", flip_in_line(sig_text, 1, 5), content, "made with key"},
        {"trusted comment", join_lines(comment_lines), content, "trusted comment"},
        {"trusted comment version", join_lines(version_lines), content, "trusted comment"},
        {"global signature byte", flip_in_line(sig_text, 3, 10), content, "trusted comment"},
        {"another key's signature", foreign, content, "made with key"},
        {"another key, our key id", join_lines(relabelled_lines), content,
         "does not match the file"},
    };
    for (const Case& c : cases) {
      // Parsing does not judge validity, so every variant must parse and be refused only by
      // verify.
      const auto sig = parse_signature(base64(c.sig));
      ASSERT_TRUE(sig.ok()) << c.what << ": " << sig.error();
      const auto r = verify(key, sig.value(), bytes_of(c.file));
      ASSERT_FALSE(r.ok()) << (legacy ? "legacy " : "prehashed ") << c.what;
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.what << ": " << r.error();
    }
  }
}

// The public key file has two lines: a comment ending in the key id, then Base64 of the algorithm
// id, key id and key. The test first covers a zero-led id printed short, then a table of near-miss
// texts.
TEST_F(Signatures, PublicKeyParsingIsStrict) {
  const std::string file = read_text(key_->public_file);
  const auto lines = lines_of(file);
  const auto ok = parse_public_key(key_->public_base64);
  ASSERT_TRUE(ok.ok()) << ok.error();

  // minisign prints the key id in the comment without leading zeros: a key whose id starts
  // with zero digits is written that way and must still be read.
  std::string zero_led = base64_decode(lines[1]).value();
  // The id is bytes 2-9 and is printed from byte 9 down. Byte 9 = 0x00 therefore gives "00" and
  // byte 8 = 0x0a gives "0a", so the text starts "000a", with three leading zeros to drop.
  zero_led[9] = 0x00;  // the id is printed from its last byte down
  zero_led[8] = 0x0a;
  PublicKey relabelled;
  // The expected id is copied straight from the edited bytes, so key_id_text gives the full
  // spelling to shorten.
  std::memcpy(relabelled.key_id.data(), zero_led.data() + 2, 8);
  const std::string full_id = key_id_text(relabelled.key_id);
  ASSERT_EQ(full_id.substr(0, 3), "000");
  const std::string short_file = "untrusted comment: minisign public key " + full_id.substr(3) +
                                 "\n" + base64(zero_led) + "\n";
  // The comment omits those three zeros, yet the id read must equal the full one.
  const auto short_key = parse_public_key(base64(short_file));
  ASSERT_TRUE(short_key.ok()) << short_key.error();
  EXPECT_EQ(short_key.value().key_id, relabelled.key_id);
  // There is no space between "key" and the id, so the comment does not end in the id and must be
  // refused.
  const std::string glued = "untrusted comment: minisign public key9" + full_id.substr(3) +
                            "\n" + base64(zero_led) + "\n";
  EXPECT_FALSE(parse_public_key(base64(glued)).ok());

  // Setting the second algorithm byte to 'D' gives the prehashed id named in the case below, and a
  // public key carrying it must be refused.
  std::string ed_key = base64_decode(lines[1]).value();
  ed_key[1] = 'D';
  std::string wrong_id = lines[0];
  // Changes the last character of the comment, the end of the printed id, to '0' or '1', so that
  // it always differs from the original.
  wrong_id.back() = wrong_id.back() == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string base64_text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one character short", key_->public_base64.substr(1)},
      {"one character more", key_->public_base64 + "A"},
      {"white space", " " + key_->public_base64.substr(1)},
      {"raw key line only", lines[1]},
      {"comment not ending in the key id", base64(wrong_id + "\n" + lines[1] + "\n")},
      // Both still 152 Base64 characters: only the line structure is wrong.
      {"CRLF after the key line", base64(lines[0] + "\n" + lines[1] + "\r\n")},
      {"no trailing line break", base64(lines[0] + "\n" + lines[1])},
      {"prehashed algorithm id", base64(lines[0] + "\n" + base64(ed_key) + "\n")},
      {"not an untrusted comment",
       base64("untrusted_comment: " + lines[0].substr(19) + "\n" + lines[1] + "\n")},
  };
  // Every near-miss must be refused.
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_public_key(c.base64_text).ok()) << c.what;
  }
}

// A signature file is read with or without its final line break. Otherwise it must be exactly four
// LF-ended lines, in Base64 with no added break.
TEST_F(Signatures, SignatureParsingIsStrict) {
  const std::string text = sign("version:1.5.0 platform:linux-x86_64", false);
  ASSERT_TRUE(parse_signature(base64(text)).ok());
  // minisign ends the file with a line break; a file without it is still read.
  ASSERT_TRUE(parse_signature(base64(text.substr(0, text.size() - 1))).ok());
  const auto lines = lines_of(text);
  std::string unknown_alg = base64_decode(lines[1]).value();
  // 'X' as the second algorithm byte names no known algorithm.
  unknown_alg[1] = 'X';
  // Copies the lines, replaces one and rejoins them, so each case differs from the good text in a
  // single line.
  auto with_line = [&](std::size_t i, const std::string& replacement) {
    auto l = lines;
    l[i] = replacement;
    return join_lines(l);
  };
  struct Case {
    const char* what;
    std::string base64_text;
  };
  const Case cases[] = {
      {"not Base64", "@@@@"},
      {"Base64 with a line break", base64(text) + "\n"},
      {"three lines", base64(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n")},
      {"a fifth line", base64(text + "extra\n")},
      {"an empty fifth line", base64(text + "\n")},
      {"CRLF line ends",
       base64(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n")},
      {"short signature line", base64(with_line(1, lines[1].substr(4)))},
      {"long global signature", base64(with_line(3, lines[3] + "AAAA"))},
      {"unknown algorithm", base64(with_line(1, base64(unknown_alg)))},
      {"no untrusted comment", base64(with_line(0, "comment: x"))},
      {"no trusted comment", base64(with_line(2, "trusted: version:1.5.0"))},
      {"comment too long", base64(with_line(2, "trusted comment: " + std::string(2000, 'x')))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_signature(c.base64_text).ok()) << c.what;
  }
}

// Only canonical, padded standard Base64 is accepted. The length must be a multiple of four,
// padding may appear only at the end, unused bits must be zero, and no white space or URL-safe
// characters are allowed; the empty string decodes to empty.
TEST(Base64, StrictDecoding) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: refused
  };
  const Case cases[] = {
      {"", ""},           {"Zg==", "f"},       {"Zm8=", "fo"},    {"Zm9v", "foo"},
      {"Zh==", nullptr},  // non-zero bits after the last byte: a second spelling of "f"
      {"Zm9=", nullptr},  {"Zg=", nullptr},    {"Z===", nullptr}, {"Zg=a", nullptr},
      {"Zm 9v", nullptr}, {"Zm9v\n", nullptr}, {"Zm-_", nullptr}, {"=Zg=", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = base64_decode(c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      EXPECT_EQ(got.value_or("<refused>"), c.expected) << c.text;
    }
  }
}

// Verification and install through the updater, into a stand-in program file.
class Install : public Signatures {
 protected:
  // These tests need no endpoints: they build the Update themselves and call verify and install
  // directly, against a program file of mode 0755.
  void SetUp() override {
    Signatures::SetUp();
    program_ = dir_ / "bin" / "talvex-desktop-wallet";
    fs::create_directories(program_.parent_path());
    write_text(program_, "old program");
    fs::permissions(program_, fs::perms(0755));
    settings_.public_key = key_->public_base64;
    settings_.current_version = "1.4.1";
    settings_.program_path = program_;
  }

  // These tests call only verify and install, passing the file content themselves, so the url is
  // never fetched; the version and signature are what matter.
  Update update_for(const std::string& version, const std::string& sig_text) const {
    Update u;
    u.version = version;
    u.current_version = "1.4.1";
    u.url = "http://127.0.0.1/unused";
    u.signature = base64(sig_text);
    return u;
  }

  // The program is untouched and no temporary file was left beside it.
  void expect_program_untouched() const {
    EXPECT_EQ(read_text(program_), "old program");
    // Exactly one entry, the program, must remain, so any temporary file left in the folder fails
    // the check.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(program_.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
  }

  fs::path program_;
  Settings settings_;
};

// The install must set the final mode itself. Under umask 077 a file created as 0755 would end up
// 0700, and the check demands exactly 0755.
TEST_F(Install, VerifiedNewerReleaseReplacesTheProgramAsExecutable) {
  const std::string content = read_text(artifact_);
  for (const bool legacy : {false, true}) {
    write_text(program_, "old program");
    const Updater updater(settings_);
    auto v = updater.verify(
        update_for("v1.5.0", sign("version:1.5.0 platform:linux-x86_64 file:a", legacy)), content);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(v.value().version(), "1.5.0");
    // A restrictive umask must not leave the new program unexecutable.
    const mode_t old_mask = ::umask(077);
    const auto r = updater.install(v.value());
    ::umask(old_mask);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_text(program_), content);
    struct stat st {};
    ASSERT_EQ(::stat(program_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
  }
}

// An install killed part-way leaves a temporary beside the program; the next install clears it.
TEST_F(Install, InstallRemovesWhatAKilledInstallLeft) {
  // Named like a leftover temporary: a dot, the program name, ".tmp-" and sixteen hex digits, with
  // its time set an hour back. The next install must delete it.
  const fs::path leftover =
      program_.parent_path() / ("." + program_.filename().string() + ".tmp-0123456789abcdef");
  write_text(leftover, "half a program");
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const Updater updater(settings_);
  auto v = updater.verify(update_for("1.5.0", sign("version:1.5.0 platform:linux-x86_64", false)),
                          read_text(artifact_));
  ASSERT_TRUE(v.ok()) << v.error();
  ASSERT_TRUE(updater.install(v.value()).ok());
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(read_text(program_), read_text(artifact_));
}

TEST_F(Install, RefusedReleasesInstallNothing) {
  const std::string content = read_text(artifact_);
  std::string flipped = content;
  flipped[100] ^= 0x01;
  struct Case {
    const char* what;
    std::string manifest_version;
    std::string comment;
    bool legacy;
    bool foreign_key;
    std::string file;
    const char* error_part;
  };
  // Two cases change the file or use a foreign key. The rest are signed correctly and refused for
  // what the trusted comment says: the release must be newer than 1.4.1, the comment's version
  // must equal the manifest's, and the comment must name this program's platform.
  const Case cases[] = {
      {"older signed release", "1.4.0", "version:1.4.0 platform:linux-x86_64 file:a", false, false,
       content, "not newer than 1.4.1"},
      {"same version re-signed", "v1.4.1", "version:1.4.1 platform:linux-x86_64 file:a", true,
       false, content, "not newer than 1.4.1"},
      // An old artifact and its genuine signature, offered under a new manifest version.
      {"old signature under a newer manifest", "1.5.0",
       "version:1.4.0 platform:linux-x86_64 file:a", false, false, content,
       "signed release is version 1.4.0, the feed offers 1.5.0"},
      {"no version in the comment", "1.5.0", "timestamp:1700000000 file:a", false, false, content,
       "carries no version"},
      {"flipped artifact byte", "1.5.0", "version:1.5.0 platform:linux-x86_64 file:a", false, false,
       flipped, "does not match the file"},
      {"another key", "1.5.0", "version:1.5.0 platform:linux-x86_64 file:a", false, true, content,
       "made with key"},
      // Another platform's artifact of the same release, moved under this platform's entry.
      {"another platform's file", "1.5.0", "version:1.5.0 platform:windows-x86_64 file:a.exe",
       false, false, content, "signed release is for windows-x86_64, this program is linux-x86_64"},
      {"no platform in the comment", "1.5.0", "version:1.5.0 file:a", false, false, content,
       "names no platform"},
  };
  // One updater serves all cases. After each case the program and its folder are checked to be
  // unchanged.
  const Updater updater(settings_);
  for (const Case& c : cases) {
    const std::string sig = sign(c.comment, c.legacy, c.foreign_key ? other_ : nullptr);
    const auto v = updater.verify(update_for(c.manifest_version, sig), c.file);
    ASSERT_FALSE(v.ok()) << c.what;
    EXPECT_NE(v.error().find(c.error_part), std::string::npos) << c.what << ": " << v.error();
    expect_program_untouched();
  }
}

// An empty public key refuses verification outright, with an error naming the update public key.
TEST_F(Install, WithoutAPublicKeyNothingVerifies) {
  settings_.public_key.clear();
  const Updater updater(settings_);
  const auto v =
      updater.verify(update_for("1.5.0", sign("version:1.5.0 platform:linux-x86_64", false)),
                     read_text(artifact_));
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().find("update public key"), std::string::npos) << v.error();
}

// Verification runs in the parent. Only the install runs, in a forked child without write rights
// to the folder, and its result comes back as text through a pipe.
TEST_F(Install, UnwritableProgramFolderFailsWithAClearError) {
  const Updater updater(settings_);
  auto v = updater.verify(update_for("1.5.0", sign("version:1.5.0 platform:linux-x86_64", false)),
                          read_text(artifact_));
  ASSERT_TRUE(v.ok()) << v.error();
  // 0755 lets another user read and enter the folder but not write to it.
  fs::permissions(program_.parent_path(), fs::perms(0755));
  // The folder belongs to this user; the install runs as another one without rights to it,
  // as for a system-wide package. As root that needs a child that drops to "nobody".
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    // Mode bits do not stop root from writing, so as root the child gives up root instead, exiting
    // 3 if it cannot; otherwise removing the write bits is enough.
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    } else {
      fs::permissions(program_.parent_path(), fs::perms(0555));
    }
    const auto r = updater.install(v.value());
    const std::string msg = r.ok() ? "installed" : r.error();
    // Exit 4 marks a failed write, so the parent's exit check covers the pipe too.
    if (::write(pipe_fd[1], msg.data(), msg.size()) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(pipe_fd[1]);
  std::string msg;
  char buf[512];
  // The parent closed its write end first, so read sees end of file once the child exits, and the
  // loop gathers the whole message.
  for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) msg.append(buf, n);
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Write rights are given back before any assertion, so a failed assertion cannot leave the
  // folder locked for cleanup and the later listing.
  fs::permissions(program_.parent_path(), fs::perms(0755));
  // Exit 0 means the child both ran the install and sent its result.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The error must name the program path and carry the system's "Permission denied" text.
  EXPECT_NE(msg.find("cannot install the update over " + program_.string()), std::string::npos)
      << msg;
  EXPECT_NE(msg.find("Permission denied"), std::string::npos) << msg;
  expect_program_untouched();
}

}  // namespace
}  // namespace talvex::update
