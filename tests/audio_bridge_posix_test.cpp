// The audio command and the talvex-audio handler against the host's own files reached by POSIX
// means (symlinks, hard links, FIFOs, devices, the Linux protection key).
#include <sys/stat.h>

#include "audio/container.h"
#include "audio/scheme.h"
#include "audio_bridge_support.h"
#include "crypto/crypto.h"

namespace talvex::audio {
namespace {

using namespace bridge_testing;  // NOLINT(build/namespaces): the shared helpers and fixture

// One session creates the wallet, a second encrypts a text into a container, and a third sets key
// A and fetches every case in order, so each answer sits one place after its case.
TEST_F(AudioBridge, TheSchemeServesNothingButAudio) {
  // Creating the wallet writes both the vault and the master key file the test expects, so the
  // links below have targets to point at.
  ASSERT_EQ(bridge_session(home_.path(),
                           {R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":"p"}})"})
                .size(),
            1u);
  const fs::path vault = home_.data_dir() / "wallet.json";
  const fs::path master = home_.path() / ".local/share/talvex-protect/master.key";
  ASSERT_TRUE(fs::exists(vault) && fs::exists(master));
  fs::create_symlink(vault, music() / "vault-link.mp3");
  fs::create_symlink(home_.data_dir(), music() / "data-link");
  // Hard links share the file itself, so their paths alone do not show that they reach the vault
  // and the master key; both are expected to be answered as not found.
  fs::create_hard_link(vault, music() / "vault-hard.mp3");
  fs::create_hard_link(master, music() / "key-hard.mp3");
  write_text(music() / "notes.txt", "a private note\n");
  write_text(music() / "song.mp3", fake_mp3(3000, 19));
  // With no writer, opening the pipe for reading would wait; the case expects the refusal for
  // special files rather than a hung session.
  ASSERT_EQ(::mkfifo((music() / "pipe.mp3").c_str(), 0600), 0);
  fs::create_directories(music() / "big");
  write_text(music() / "big" / "huge.mp3", "");
  // One byte over the cap is enough for the size refusal, whose message gives both numbers.
  fs::resize_file(music() / "big" / "huge.mp3", kMaxAudioFileSize + 1);  // sparse: no disk used
  // A container of a text, under the active key.
  ASSERT_EQ(bridge_session(home_.path(),
                           {set_key(kKeyA), encrypt(music() / "notes.txt", music() / "notes.tvx")})
                .back()["ok"],
            "Audio encrypted successfully");

  const std::string base = uri_for(music());
  // Goes up out of the music folder into the data folder, reaching the vault through a path that
  // names the music folder first.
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
  // Key A is set first so a missing key cannot explain any refusal; its answer takes the first
  // place, hence answers[i + 1] below.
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
      // Refusals come back as status 500 with the error text as the base64 body; the host's own
      // files get the same text as a file that does not exist.
      EXPECT_EQ(got["status"], 500);
      EXPECT_EQ(unbase64(got["body_base64"]), cases[i].error);
    }
  }
}

// The encryption command neither reads the host's own files or special files, nor writes over
// the wallet: its output never lands in the data folder or the key folder, by any path.
TEST_F(AudioBridge, EncryptionKeepsOffTheWalletsFiles) {
  // Only the wallet's existence matters here; the single answer is not inspected beyond its count.
  ASSERT_EQ(bridge_session(home_.path(),
                           {R"({"cmd":"create_wallet","args":{"mnemonic":"m","password":"p"}})"})
                .size(),
            1u);
  const fs::path vault = home_.data_dir() / "wallet.json";
  const fs::path master = home_.path() / ".local/share/talvex-protect/master.key";
  // Snapshots taken before any case, so that after all of them the vault and the master key can be
  // compared byte for byte.
  const std::string vault_before = read_text(vault);
  const std::string master_before = read_text(master);
  const fs::path song = music() / "song.mp3";
  write_text(song, fake_mp3(4000, 23));
  fs::create_symlink(home_.data_dir(), music() / "data-link");
  ASSERT_EQ(::mkfifo((music() / "pipe.mp3").c_str(), 0600), 0);
  // The refusal echoes the output path as it was given, unresolved, as the linked-folder and ..
  // cases show by their expected messages.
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
    // Dumping the whole answer on failure shows an ok answer where an err was expected.
    EXPECT_EQ(answers[i + 1]["err"], cases[i].error) << answers[i + 1].dump();
  }
  EXPECT_EQ(read_text(vault), vault_before);
  EXPECT_EQ(read_text(master), master_before);
  // Refused reads leave no output behind, not even an empty file.
  for (const char* made : {"v.tvx", "p.tvx", "z.tvx"}) EXPECT_FALSE(fs::exists(music() / made));
  // A fresh session still unlocks with p and answers m, so the vault was neither replaced nor
  // damaged.
  EXPECT_EQ(bridge_session(home_.path(), {R"({"cmd":"unlock_wallet","args":{"password":"p"}})"})
                .at(0)["ok"],
            "m");
}

}  // namespace
}  // namespace talvex::audio
