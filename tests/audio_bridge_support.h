// The audio command and the talvex-audio handler through the bridge driver: what the tests
// in audio_bridge_test.cpp and audio_bridge_posix_test.cpp share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/bridge_client.h"
#include "testing/temp_home.h"

namespace talvex::audio::bridge_testing {


namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::bridge_session;
using testing::entries_in;
using testing::os_error;
using testing::OsError;
using testing::read_text;
using testing::TempHome;
using testing::write_text;

// Two distinct 0x-prefixed 64-digit hexadecimal keys; tests switch between them to show that a
// container opens under one key and not the other.
inline const std::string kKeyA = "0x" + std::string(64, 'a');
inline const std::string kKeyB = "0x" + std::string(64, 'b');
// Diagnostic lines the handler prints when it serves a file; tests compare them with the session's
// diagnostics stream.
inline const std::string kDecrypted = "\xF0\x9F\x94\x92 Decrypted DRM audio successfully in memory";
inline const std::string kRaw =
    "\xF0\x9F\x94\x93 File is not encrypted or decryption failed, serving raw bytes";
// Error bodies of the scheme handler, compared byte for byte.
inline const std::string kNotAudio = "Not an audio file, or protected under another key";
inline const std::string kNotFound = "Encrypted audio file not found";

// ordered_json keeps cmd before args, so the request line comes out in the same order every time.
inline std::string set_key(const std::string& key) {
  return ordered_json{{"cmd", "set_active_key"}, {"args", {{"key", key}}}}.dump();
}

inline std::string utf8(const fs::path& p) { return testing::utf8_of(p); }

inline std::string encrypt(const fs::path& in, const fs::path& out) {
  return ordered_json{{"cmd", "encrypt_audio"},
                      {"args", {{"inputPath", utf8(in)}, {"outputPath", utf8(out)}}}}
      .dump();
}

inline std::string fetch(const std::string& uri) {
  return ordered_json{{"scheme", "talvex-audio"}, {"uri", uri}}.dump();
}

inline std::string uri_for(const fs::path& p) { return testing::audio_uri(p); }

// Takes six bits from each alphabet character and emits a byte whenever eight are pending; '=' and
// any other character are skipped. For TQ==, T=19 and Q=16 give 1232 with 12 bits pending, so 1232
// >> 4 = 77, the byte M.
inline std::string unbase64(const std::string& in) {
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
inline std::string fake_mp3(std::size_t n, unsigned seed) {
  // Ten header bytes, then filler that depends on position and seed, so different seeds give
  // different files; resize cuts to n even below the header's length.
  std::string s = "ID3\x04\x00\x00\x00\x00\x00\x00";
  while (s.size() < n) s += static_cast<char>((s.size() * seed + 0x5b) & 0xff);
  s.resize(n);
  return s;
}

// Splits on newlines; a trailing newline adds no empty last line, while inner empty lines stay, so
// a\n\nb gives three lines and empty text gives none.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// Each test gets a fresh TempHome with an empty music folder made in SetUp.
class AudioBridge : public ::testing::Test {
 protected:
  fs::path music() const { return home_.path() / "music"; }
  void SetUp() override { fs::create_directories(music()); }
  TempHome home_;
};

}  // namespace talvex::audio::bridge_testing
