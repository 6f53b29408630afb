// The audio command and the talvex-audio handler as the page reaches them, through the
// bridge driver with real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio/container.h"
#include "audio/scheme.h"
#include "crypto/crypto.h"
#include "audio_bridge_support.h"

namespace talvex::audio {
namespace {

using namespace bridge_testing;  // NOLINT(build/namespaces): the shared helpers and fixture

// The session creates and unlocks the wallet but never calls set_active_key, so the encryption is
// refused.
TEST_F(AudioBridge, EncryptNeedsAnActiveKey) {
  const fs::path in = music() / "a.mp3";
  write_text(in, fake_mp3(1000, 3));
  // Unlocking answers the vault text and sets no key; only set_active_key does.
  auto answers = bridge_session(
      home_.path(),
      {R"({"cmd":"create_wallet","args":{"mnemonic":"abandon ability","password":"pw"}})",
       R"({"cmd":"unlock_wallet","args":{"password":"pw"}})", encrypt(in, music() / "a.tvx")});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[2]["err"], "Wallet not unlocked");
  // One entry, the input, shows that no output file was made.
  EXPECT_EQ(entries_in(music()), 1u);
}

// Two containers of the same input differ, yet each opens under key A, neither opens under key B,
// and the input stays unchanged.
TEST_F(AudioBridge, EncryptedFileOpensUnderThatKeyOnly) {
  const fs::path in = music() / "a.mp3";
  const std::string plain = fake_mp3(70000, 5);
  write_text(in, plain);
  auto answers = bridge_session(home_.path(), {set_key(kKeyA), encrypt(in, music() / "a.tvx"),
                                               encrypt(in, music() / "b.tvx")});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[1]["ok"], "Audio encrypted successfully");
  EXPECT_EQ(answers[2]["ok"], "Audio encrypted successfully");
  const std::string a = read_text(music() / "a.tvx");
  const std::string b = read_text(music() / "b.tvx");
  // The container is 28 bytes longer than the plain file; the in-place test checks the same
  // growth.
  EXPECT_EQ(a.size(), plain.size() + 28);
  // Equal inputs under the same key give different containers, so the bytes are not fixed by key
  // and plaintext alone.
  EXPECT_NE(a, b);
  EXPECT_EQ(open_container(derive_audio_key(kKeyA), byte_span(a)), plain);
  EXPECT_EQ(open_container(derive_audio_key(kKeyA), byte_span(b)), plain);
  EXPECT_FALSE(open_container(derive_audio_key(kKeyB), byte_span(a)).has_value());
  EXPECT_EQ(read_text(in), plain);
}

TEST_F(AudioBridge, EncryptInPlaceReplacesTheFileWithItsContainer) {
  const fs::path f = music() / "song.mp3";
  const std::string plain = fake_mp3(5000, 7);
  write_text(f, plain);
  // Input and output are one path; the container that replaces the file still opens to the
  // original bytes.
  auto answers = bridge_session(home_.path(), {set_key(kKeyA), encrypt(f, f)});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1]["ok"], "Audio encrypted successfully");
  const std::string c = read_text(f);
  EXPECT_EQ(c.size(), plain.size() + 28);
  EXPECT_EQ(open_container(derive_audio_key(kKeyA), byte_span(c)), plain);
  EXPECT_EQ(entries_in(music()), 1u);  // no temporary file left behind
}

// Every case fails before any output appears, and no folder is created for the missing-folder
// case.
TEST_F(AudioBridge, EncryptFailuresWriteNothing) {
  const fs::path in = music() / "a.mp3";
  write_text(in, fake_mp3(2000, 9));
  struct Case {
    const char* name;
    fs::path input;
    fs::path output;
    std::string error;
  } cases[] = {
      {"output folder missing", in, music() / "missing" / "a.tvx",
       os_error(OsError::kFolderNotFound)},
      {"input missing", music() / "none.mp3", music() / "x.tvx", os_error(OsError::kFileNotFound)},
      {"input is a folder", music(), music() / "y.tvx", os_error(OsError::kIsAFolder)},
      {"output is a folder", in, home_.path(), os_error(OsError::kIsAFolder)},
      // The system call would stop at the NUL: a.mp3 would be read, b.tvx written.
      {"NUL in the input path", utf8(in) + std::string("\0.txt", 5), music() / "z.tvx",
       os_error(OsError::kInvalidName)},
      {"NUL in the output path", in, utf8(music() / "b.tvx") + std::string("\0.x", 3),
       os_error(OsError::kInvalidName)},
  };
  // Key A is set first so every failure comes from the paths; the answers are offset by one.
  std::vector<std::string> lines = {set_key(kKeyA)};
  for (const auto& c : cases) lines.push_back(encrypt(c.input, c.output));
  auto answers = bridge_session(home_.path(), lines);
  ASSERT_EQ(answers.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(answers[i + 1]["err"], cases[i].error) << answers[i + 1].dump();
  }
  EXPECT_FALSE(fs::exists(music() / "missing"));
  // Only the input file remains in music after all six cases.
  EXPECT_EQ(entries_in(music()), 1u);
}

// The write fails part-way (file size limit); the file at the output path, here the input
// itself, stays as it was and no temporary file remains.
TEST_F(AudioBridge, FailedWriteKeepsTheOldFile) {
  // The test relies on a shell to set a file-size limit on the bridge before it runs.
  if (!testing::kHasPosixShell) GTEST_SKIP() << "needs a POSIX shell's ulimit -f";
  const fs::path f = music() / "big.mp3";
  // A 1 MiB input, large enough that the test expects its container write to pass the size limit.
  const std::string plain = fake_mp3(1 << 20, 11);
  write_text(f, plain);
  const fs::path other = music() / "old.tvx";
  write_text(other, "previous container");
  // The driver's start-up creates cache.db first, under no limit, so the limit only bites
  // on the container write.
  ASSERT_EQ(bridge_session(home_.path(), {set_key(kKeyA)}).size(), 1u);
  // trap '' XFSZ makes the signal ignored, and ignored signals stay ignored across exec, so a
  // write over the limit fails with an error the bridge answers instead of killing the process.
  const std::string script = "trap '' XFSZ; ulimit -f 256; exec " + std::string(TALVEX_BRIDGE_BIN);
  // One session: set the key, encrypt big.mp3 over itself, then encrypt it over another existing
  // file.
  std::string input = set_key(kKeyA) + "\n" + encrypt(f, f) + "\n" + encrypt(f, other) + "\n";
  auto r = testing::run_process({"/bin/sh", "-c", script}, home_.path(), input);
  // Exit code 0 shows the bridge survived both failed writes.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(ordered_json::parse(lines[1])["err"], "File too large (os error 27)");
  EXPECT_EQ(ordered_json::parse(lines[2])["err"], "File too large (os error 27)");
  // EXPECT_TRUE on == keeps a failure from printing a megabyte of bytes.
  EXPECT_TRUE(read_text(f) == plain) << "the original was damaged";
  EXPECT_EQ(read_text(other), "previous container");
  // Two entries, big.mp3 and old.tvx: neither failed write left a temporary file.
  EXPECT_EQ(entries_in(music()), 2u);
}

// Serves a set of files under key A, then the two containers with no key set, checking status,
// body, headers and the diagnostic lines of each fetch.
TEST_F(AudioBridge, SchemeAnswers) {
  const std::string mp3 = fake_mp3(30000, 13);
  const std::string song = fake_mp3(20000, 17);
  write_text(music() / "plain.mp3", mp3);
  write_text(music() / "song.mp3", song);
  write_text(music() / "empty.mp3", "");
  write_text(music() / "my song.mp3", song);
  // 我的歌, named in UTF-8 (a narrow path would be read in the ANSI code page on Windows).
  write_text(music() / std::filesystem::path(u8"\u6211\u7684\u6b4c.mp3"), song);
  write_text(music() / "100%zz.mp3", song);
  // Built directly with aes256gcm_seal under twelve zero bytes, with no nonce stored in the file.
  write_text(music() / "legacy.tvx", [&] {
    // Containers written before nonces were stored: ciphertext || tag under the zero nonce.
    const std::uint8_t zero[12] = {};
    auto s = crypto::aes256gcm_seal(derive_audio_key(kKeyA), zero, byte_span(song));
    return std::string(s->begin(), s->end());
  }());
  // A folder with a container's name, to get the OS error for a folder instead of not found.
  fs::create_directories(music() / "folder.tvx");
  // Containers made by the command itself, under two keys.
  ASSERT_EQ(bridge_session(home_.path(),
                           {set_key(kKeyA), encrypt(music() / "song.mp3", music() / "a.tvx"),
                            set_key(kKeyB), encrypt(music() / "song.mp3", music() / "b.tvx")})
                .size(),
            4u);
  const std::string a_raw = read_text(music() / "a.tvx");
  // The grown size confirms a.tvx is a container before the scheme is asked for it.
  ASSERT_EQ(a_raw.size(), song.size() + 28);
  const std::string base = uri_for(music());

  struct Case {
    const char* name;
    std::string uri;
    int status;
    std::string body;
    const std::string* line;  // the diagnostic line, or none for an error answer
  };
  // With key A: plain audio is served raw, containers under A are decrypted, a container under B
  // is refused as not audio, and escapes in the path are decoded while a malformed one is kept as
  // written.
  const std::vector<Case> under_a = {
      {"plain mp3 served raw", base + "/plain.mp3", 200, mp3, &kRaw},
      {"container under the active key", base + "/a.tvx", 200, song, &kDecrypted},
      {"legacy container under the active key", base + "/legacy.tvx", 200, song, &kDecrypted},
      {"container under another key", base + "/b.tvx", 500, kNotAudio, nullptr},
      {"query and fragment ignored", base + "/a.tvx?t=30&x=%20#frag", 200, song, &kDecrypted},
      {"escaped space", base + "/my%20song.mp3", 200, song, &kRaw},
      {"escaped Chinese name", base + "/%E6%88%91%E7%9A%84%E6%AD%8C.mp3", 200, song, &kRaw},
      {"malformed escape kept", base + "/100%zz.mp3", 200, song, &kRaw},
      {"empty file", base + "/empty.mp3", 200, "", &kRaw},
      {"missing file", base + "/none.tvx", 500, "Encrypted audio file not found", nullptr},
      {"missing folder", base + "/none/a.tvx", 500, "Encrypted audio file not found", nullptr},
      {"escaped NUL names nothing", base + "/a.tvx%00.mp3", 500, "Encrypted audio file not found",
       nullptr},
      {"folder", base + "/folder.tvx", 500, os_error(OsError::kIsAFolder), nullptr},
  };
  // No key: both containers are refused with the not-audio text rather than served raw.
  const std::vector<Case> no_key = {
      {"no key: container refused", base + "/a.tvx", 500, kNotAudio, nullptr},
      {"no key: legacy container refused", base + "/legacy.tvx", 500, kNotAudio, nullptr},
  };

  // Appends one fetch per case after the setup lines and runs them in a fresh session; first is
  // the index of the first fetch's answer.
  auto run = [&](const std::vector<Case>& cases, std::vector<std::string> lines) {
    for (const auto& c : cases) lines.push_back(fetch(c.uri));
    std::string diagnostics;
    auto answers = bridge_session(home_.path(), lines, &diagnostics);
    ASSERT_EQ(answers.size(), lines.size());
    std::vector<std::string> expected_lines;
    const std::size_t first = lines.size() - cases.size();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const auto& got = answers[first + i];
      SCOPED_TRACE(c.name);
      EXPECT_EQ(got["status"], c.status);
      const std::string body = unbase64(got["body_base64"]);
      // Compares with EXPECT_TRUE so a mismatch prints only the two sizes, not binary bodies.
      EXPECT_TRUE(body == c.body) << "body of " << body.size() << " bytes, expected "
                                  << c.body.size();
      if (c.status == 200) {
        // dump() keeps member order, so this also checks that Content-Type comes before the CORS
        // header.
        EXPECT_EQ(got["headers"].dump(),
                  R"({"Content-Type":"audio/mpeg","Access-Control-Allow-Origin":"*"})");
      } else {
        // Error answers carry no headers at all.
        EXPECT_EQ(got["headers"], ordered_json::object());
      }
      if (c.line) expected_lines.push_back(*c.line);
    }
    // Diagnostic lines appear only for served fetches, in the same order as the cases.
    EXPECT_EQ(lines_of(diagnostics), expected_lines);
  };
  {
    SCOPED_TRACE("key A active");
    run(under_a, {set_key(kKeyA)});
  }
  {
    SCOPED_TRACE("no key set");
    // No setup lines: a new session starts with no active key.
    run(no_key, {});
  }
}

// looks_like_audio accepts known audio signatures at the start, a frame sync behind zero padding,
// and empty input; text, a vault record, a non-WAVE RIFF, a sync after other bytes and a sync
// behind more than 4 KiB of zeros are rejected.
TEST(AudioSniffing, OnlyAudioLooksLikeAudio) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;
    bool audio;
  } cases[] = {
      {"empty", "", true},
      {"ID3 tag", "ID3\x04\x00rest", true},
      {"MPEG frame", "\xFF\xFB\x90\x64\x00", true},
      {"ADTS frame", "\xFF\xF1\x50\x80", true},
      {"frame behind zero padding", std::string(100, '\0') + "\xFF\xFB\x90", true},
      {"Ogg", "OggS\x00\x02", true},
      {"FLAC", "fLaC\x00\x00\x00\x22", true},
      {"WAV", "RIFF\x24\x00\x00\x00WAVEfmt "s, true},
      {"AIFF", "FORM\x00\x00\x00\x00" "AIFF"s, true},
      {"M4A", std::string("\x00\x00\x00\x20", 4) + "ftypM4A ", true},
      {"WebM", "\x1A\x45\xDF\xA3\x9F", true},
      {"text", "root:x:0:0:root:/root:/bin/bash\n", false},
      {"JSON vault record", R"({"ciphertext":"ab","nonce":"cd","salt":"ef"})", false},
      {"RIFF that is no WAVE", "RIFF\x24\x00\x00\x00AVI LIST"s, false},
      {"0xFF without a sync", "\xFF\x00\xFF\x10", false},
      {"sync after other bytes", "abc\xFF\xFB\x90", false},
      {"zero padding past 4 KiB", std::string(5000, '\0') + "\xFF\xFB", false},
      {"a lone 0xFF", "\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_audio(c.bytes), c.audio) << c.name;
}

// What a script in the page could ask for: the host's own files by any path, the user's other
// files, special files that never end or never open, and files too large to hold.
}  // namespace
}  // namespace talvex::audio
