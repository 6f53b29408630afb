// The audio command and the talvex-audio handler as the page reaches them, through the
// bridge driver with real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio/container.h"
#include "audio/scheme.h"
#include "crypto/crypto.h"
#include "testing/bridge_client.h"
#include "testing/temp_home.h"

namespace talvex::audio {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::bridge_session;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

const std::string kKeyA = "0x" + std::string(64, 'a');
const std::string kKeyB = "0x" + std::string(64, 'b');
const std::string kDecrypted = "\xF0\x9F\x94\x92 Decrypted DRM audio successfully in memory";
const std::string kRaw =
    "\xF0\x9F\x94\x93 File is not encrypted or decryption failed, serving raw bytes";
const std::string kNotAudio = "Not an audio file, or protected under another key";
const std::string kNotFound = "Encrypted audio file not found";

std::string set_key(const std::string& key) {
  return ordered_json{{"cmd", "set_active_key"}, {"args", {{"key", key}}}}.dump();
}

std::string encrypt(const fs::path& in, const fs::path& out) {
  return ordered_json{{"cmd", "encrypt_audio"},
                      {"args", {{"inputPath", in.string()}, {"outputPath", out.string()}}}}
      .dump();
}

std::string fetch(const std::string& uri) {
  return ordered_json{{"scheme", "talvex-audio"}, {"uri", uri}}.dump();
}

std::string uri_for(const fs::path& p) { return "talvex-audio://localhost" + p.string(); }

std::string unbase64(const std::string& in) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
  };
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : in) {
    int v = val(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

// Something that looks like an MP3 to a player: an ID3 header and frame-ish bytes.
std::string fake_mp3(std::size_t n, unsigned seed) {
  std::string s = "ID3\x04\x00\x00\x00\x00\x00\x00";
  while (s.size() < n) s += static_cast<char>((s.size() * seed + 0x5b) & 0xff);
  s.resize(n);
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

class AudioBridge : public ::testing::Test {
 protected:
  fs::path music() const { return home_.path() / "music"; }
  void SetUp() override { fs::create_directories(music()); }
  TempHome home_;
};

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
  EXPECT_EQ(entries_in(music()), 1u);
}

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
  EXPECT_EQ(a.size(), plain.size() + 28);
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
  auto answers = bridge_session(home_.path(), {set_key(kKeyA), encrypt(f, f)});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1]["ok"], "Audio encrypted successfully");
  const std::string c = read_text(f);
  EXPECT_EQ(c.size(), plain.size() + 28);
  EXPECT_EQ(open_container(derive_audio_key(kKeyA), byte_span(c)), plain);
  EXPECT_EQ(entries_in(music()), 1u);  // no temporary file left behind
}

TEST_F(AudioBridge, EncryptFailuresWriteNothing) {
  const fs::path in = music() / "a.mp3";
  write_text(in, fake_mp3(2000, 9));
  struct Case {
    const char* name;
    fs::path input;
    fs::path output;
    const char* error;
  } cases[] = {
      {"output folder missing", in, music() / "missing" / "a.tvx",
       "No such file or directory (os error 2)"},
      {"input missing", music() / "none.mp3", music() / "x.tvx",
       "No such file or directory (os error 2)"},
      {"input is a folder", music(), music() / "y.tvx", "Is a directory (os error 21)"},
      {"output is a folder", in, home_.path(), "Is a directory (os error 21)"},
      // The system call would stop at the NUL: a.mp3 would be read, b.tvx written.
      {"NUL in the input path", in.string() + std::string("\0.txt", 5), music() / "z.tvx",
       "Invalid argument (os error 22)"},
      {"NUL in the output path", in, (music() / "b.tvx").string() + std::string("\0.x", 3),
       "Invalid argument (os error 22)"},
  };
  std::vector<std::string> lines = {set_key(kKeyA)};
  for (const auto& c : cases) lines.push_back(encrypt(c.input, c.output));
  auto answers = bridge_session(home_.path(), lines);
  ASSERT_EQ(answers.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(answers[i + 1]["err"], cases[i].error) << answers[i + 1].dump();
  }
  EXPECT_FALSE(fs::exists(music() / "missing"));
  EXPECT_EQ(entries_in(music()), 1u);
}

// The write fails part-way (file size limit); the file at the output path, here the input
// itself, stays as it was and no temporary file remains.
TEST_F(AudioBridge, FailedWriteKeepsTheOldFile) {
  const fs::path f = music() / "big.mp3";
  const std::string plain = fake_mp3(1 << 20, 11);
  write_text(f, plain);
  const fs::path other = music() / "old.tvx";
  write_text(other, "previous container");
  // The driver's start-up creates cache.db first, under no limit, so the limit only bites
  // on the container write.
  ASSERT_EQ(bridge_session(home_.path(), {set_key(kKeyA)}).size(), 1u);
  const std::string script = "trap '' XFSZ; ulimit -f 256; exec " + std::string(TALVEX_BRIDGE_BIN);
  std::string input = set_key(kKeyA) + "\n" + encrypt(f, f) + "\n" + encrypt(f, other) + "\n";
  auto r = testing::run_process({"/bin/sh", "-c", script}, home_.path(), input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(ordered_json::parse(lines[1])["err"], "File too large (os error 27)");
  EXPECT_EQ(ordered_json::parse(lines[2])["err"], "File too large (os error 27)");
  EXPECT_TRUE(read_text(f) == plain) << "the original was damaged";
  EXPECT_EQ(read_text(other), "previous container");
  EXPECT_EQ(entries_in(music()), 2u);
}

TEST_F(AudioBridge, SchemeAnswers) {
  const std::string mp3 = fake_mp3(30000, 13);
  const std::string song = fake_mp3(20000, 17);
  write_text(music() / "plain.mp3", mp3);
  write_text(music() / "song.mp3", song);
  write_text(music() / "empty.mp3", "");
  write_text(music() / "my song.mp3", song);
  write_text(music() / "\xE6\x88\x91\xE7\x9A\x84\xE6\xAD\x8C.mp3", song);  // 我的歌
  write_text(music() / "100%zz.mp3", song);
  write_text(music() / "legacy.tvx", [&] {
    // Containers written before nonces were stored: ciphertext || tag under the zero nonce.
    const std::uint8_t zero[12] = {};
    auto s = crypto::aes256gcm_seal(derive_audio_key(kKeyA), zero, byte_span(song));
    return std::string(s->begin(), s->end());
  }());
  fs::create_directories(music() / "folder.tvx");
  // Containers made by the command itself, under two keys.
  ASSERT_EQ(bridge_session(home_.path(),
                           {set_key(kKeyA), encrypt(music() / "song.mp3", music() / "a.tvx"),
                            set_key(kKeyB), encrypt(music() / "song.mp3", music() / "b.tvx")})
                .size(),
            4u);
  const std::string a_raw = read_text(music() / "a.tvx");
  ASSERT_EQ(a_raw.size(), song.size() + 28);
  const std::string base = uri_for(music());

  struct Case {
    const char* name;
    std::string uri;
    int status;
    std::string body;
    const std::string* line;  // the diagnostic line, or none for an error answer
  };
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
      {"folder", base + "/folder.tvx", 500, "Is a directory (os error 21)", nullptr},
  };
  const std::vector<Case> no_key = {
      {"no key: container refused", base + "/a.tvx", 500, kNotAudio, nullptr},
      {"no key: legacy container refused", base + "/legacy.tvx", 500, kNotAudio, nullptr},
  };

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
      EXPECT_TRUE(body == c.body) << "body of " << body.size() << " bytes, expected "
                                  << c.body.size();
      if (c.status == 200) {
        EXPECT_EQ(got["headers"].dump(),
                  R"({"Content-Type":"audio/mpeg","Access-Control-Allow-Origin":"*"})");
      } else {
        EXPECT_EQ(got["headers"], ordered_json::object());
      }
      if (c.line) expected_lines.push_back(*c.line);
    }
    EXPECT_EQ(lines_of(diagnostics), expected_lines);
  };
  {
    SCOPED_TRACE("key A active");
    run(under_a, {set_key(kKeyA)});
  }
  {
    SCOPED_TRACE("no key set");
    run(no_key, {});
  }
}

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
TEST_F(AudioBridge, TheSchemeServesNothingButAudio) {
  ASSERT_EQ(bridge_session(home_.path(),
                           {R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":"p"}})"})
                .size(),
            1u);
  const fs::path vault = home_.data_dir() / "wallet.json";
  const fs::path master = home_.path() / ".local/share/talvex-protect/master.key";
  ASSERT_TRUE(fs::exists(vault) && fs::exists(master));
  fs::create_symlink(vault, music() / "vault-link.mp3");
  fs::create_symlink(home_.data_dir(), music() / "data-link");
  fs::create_hard_link(vault, music() / "vault-hard.mp3");
  fs::create_hard_link(master, music() / "key-hard.mp3");
  write_text(music() / "notes.txt", "a private note\n");
  write_text(music() / "song.mp3", fake_mp3(3000, 19));
  ASSERT_EQ(::mkfifo((music() / "pipe.mp3").c_str(), 0600), 0);
  fs::create_directories(music() / "big");
  write_text(music() / "big" / "huge.mp3", "");
  fs::resize_file(music() / "big" / "huge.mp3", kMaxAudioFileSize + 1);  // sparse: no disk used
  // A container of a text, under the active key.
  ASSERT_EQ(bridge_session(home_.path(),
                           {set_key(kKeyA), encrypt(music() / "notes.txt", music() / "notes.tvx")})
                .back()["ok"],
            "Audio encrypted successfully");

  const std::string base = uri_for(music());
  const std::string dot_dot = uri_for(music() / ".." / ".talvex" / "wallet.json");
  const struct {
    const char* name;
    std::string uri;
    std::string error;  // "" when served
  } cases[] = {
      {"the vault", uri_for(vault), kNotFound},
      {"the master key", uri_for(master), kNotFound},
      {"the history", uri_for(home_.data_dir() / "cache.db"), kNotFound},
      {"the vault through ..", dot_dot, kNotFound},
      {"the vault through a symlink", base + "/vault-link.mp3", kNotFound},
      {"the vault through a linked folder", base + "/data-link/wallet.json", kNotFound},
      {"the vault through a hard link", base + "/vault-hard.mp3", kNotFound},
      {"the master key through a hard link", base + "/key-hard.mp3", kNotFound},
      {"a text", base + "/notes.txt", kNotAudio},
      {"/etc/passwd", "talvex-audio://localhost/etc/passwd", kNotAudio},
      {"a container of a text", base + "/notes.tvx", kNotAudio},
      {"a pipe without a writer", base + "/pipe.mp3", "not a regular file (a device, pipe or socket)"},
      {"/dev/zero", "talvex-audio://localhost/dev/zero", "not a regular file (a device, pipe or socket)"},
      {"over the size cap", base + "/big/huge.mp3",
       "file too large: " + std::to_string(kMaxAudioFileSize + 1) + " bytes, the limit is " +
           std::to_string(kMaxAudioFileSize)},
      {"still serving audio", base + "/song.mp3", ""},
  };
  std::vector<std::string> lines = {set_key(kKeyA)};
  for (const auto& c : cases) lines.push_back(fetch(c.uri));
  auto answers = bridge_session(home_.path(), lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& got = answers[i + 1];
    if (cases[i].error.empty()) {
      EXPECT_EQ(got["status"], 200);
    } else {
      EXPECT_EQ(got["status"], 500);
      EXPECT_EQ(unbase64(got["body_base64"]), cases[i].error);
    }
  }
}

// The encryption command neither reads the host's own files or special files, nor writes over
// the wallet: its output never lands in the data folder or the key folder, by any path.
TEST_F(AudioBridge, EncryptionKeepsOffTheWalletsFiles) {
  ASSERT_EQ(bridge_session(home_.path(),
                           {R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":"p"}})"})
                .size(),
            1u);
  const fs::path vault = home_.data_dir() / "wallet.json";
  const fs::path master = home_.path() / ".local/share/talvex-protect/master.key";
  const std::string vault_before = read_text(vault);
  const std::string master_before = read_text(master);
  const fs::path song = music() / "song.mp3";
  write_text(song, fake_mp3(4000, 23));
  fs::create_symlink(home_.data_dir(), music() / "data-link");
  ASSERT_EQ(::mkfifo((music() / "pipe.mp3").c_str(), 0600), 0);
  const std::string refused = "Refusing to write the audio output into the wallet's own folder: ";
  const struct {
    const char* name;
    fs::path in, out;
    std::string error;
  } cases[] = {
      {"over the vault", song, vault, refused + vault.string()},
      {"over the master key", song, master, refused + master.string()},
      {"over the history", song, home_.data_dir() / "cache.db",
       refused + (home_.data_dir() / "cache.db").string()},
      {"into the data folder", song, home_.data_dir() / "new.tvx",
       refused + (home_.data_dir() / "new.tvx").string()},
      {"through a linked folder", song, music() / "data-link" / "wallet.json",
       refused + (music() / "data-link" / "wallet.json").string()},
      {"through ..", song, music() / ".." / ".talvex" / "wallet.json",
       refused + (music() / ".." / ".talvex" / "wallet.json").string()},
      {"from the vault", vault, music() / "v.tvx", "No such file or directory (os error 2)"},
      {"from a pipe", music() / "pipe.mp3", music() / "p.tvx",
       "not a regular file (a device, pipe or socket)"},
      {"from /dev/zero", "/dev/zero", music() / "z.tvx",
       "not a regular file (a device, pipe or socket)"},
  };
  std::vector<std::string> lines = {set_key(kKeyA)};
  for (const auto& c : cases) lines.push_back(encrypt(c.in, c.out));
  auto answers = bridge_session(home_.path(), lines);
  ASSERT_EQ(answers.size(), lines.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(answers[i + 1]["err"], cases[i].error) << answers[i + 1].dump();
  }
  EXPECT_EQ(read_text(vault), vault_before);
  EXPECT_EQ(read_text(master), master_before);
  for (const char* made : {"v.tvx", "p.tvx", "z.tvx"}) EXPECT_FALSE(fs::exists(music() / made));
  EXPECT_EQ(bridge_session(home_.path(), {R"({"cmd":"unlock_wallet","args":{"password":"p"}})"})
                .at(0)["ok"],
            "m");
}

}  // namespace
}  // namespace talvex::audio
