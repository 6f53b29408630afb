#include "audio/scheme.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/audio.h"
#include "audio/container.h"
#include "crypto/crypto.h"
#include "platform/platform.h"

namespace talvex::audio {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoding bytes, not code points: the webview escapes each UTF-8 byte of a non-ASCII name
// separately, and the bytes together are the name the user typed.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

SchemeResponse failure(std::string body) {
  SchemeResponse r;
  r.status = 500;
  r.reason = "Internal Server Error";
  r.body = std::move(body);
  return r;
}

// One write per line, so lines from concurrent requests never interleave within a line.
void announce(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// What a worker owns while it answers: the request's path, its own copy of the key (wiped
// when it goes), the responder.
struct Work {
  std::string path;
  crypto::SecretText key;
  SchemeResponder respond;
};

// A fixed number of workers over one queue. It lives to the end of the process (never
// destroyed), since workers may still be answering while the process exits.
struct Workers {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::unique_ptr<Work>> queue;
  std::size_t started = 0;
  std::size_t idle = 0;
};

Workers& workers() {
  static Workers* w = new Workers;
  return *w;
}

void work_loop() {
  Workers& w = workers();
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    ++w.idle;
    w.ready.wait(lock, [&] { return !w.queue.empty(); });
    --w.idle;
    std::unique_ptr<Work> work = std::move(w.queue.front());
    w.queue.pop_front();
    lock.unlock();
    work->respond(serve_audio_file(work->path, work->key.view()));
    work.reset();
    lock.lock();
  }
}

// Queues the request and starts a worker when none is free and the bound allows one.
void submit(std::unique_ptr<Work> work) {
  Workers& w = workers();
  std::unique_lock<std::mutex> lock(w.mutex);
  w.queue.push_back(std::move(work));
  if (w.idle == 0 && w.started < kAudioWorkers) {
    try {
      std::thread(work_loop).detach();
      ++w.started;
    } catch (const std::system_error& e) {
      if (w.started == 0) {
        // No worker at all to hand the request to; it must still be answered once.
        std::unique_ptr<Work> mine = std::move(w.queue.back());
        w.queue.pop_back();
        lock.unlock();
        mine->respond(failure(platform::os_error_text(e.code().value())));
        return;
      }
    }
  }
  w.ready.notify_one();
}

}  // namespace

std::string file_path_from_uri(std::string_view uri, PathStyle style) {
  std::string_view rest = uri;
  // A scheme is the part before the first ':' when no '/', '?' or '#' comes earlier.
  if (const auto colon = rest.find(':');
      colon != std::string_view::npos && colon < rest.find_first_of("/?#")) {
    rest.remove_prefix(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    rest.remove_prefix(std::min(rest.find_first_of("/?#"), rest.size()));
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path = percent_decode(rest.empty() ? std::string_view("/") : rest);
  if (style == PathStyle::kWindows) {
    if (path.size() >= 3 && path[0] == '/' && is_ascii_letter(path[1]) && path[2] == ':') {
      path.erase(0, 1);
    }
    // The page turned the typed backslashes into "/": back to the path as typed, so a share
    // ("//srv/music/a.tvx") is \\srv\music\a.tvx again.
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  return path;
}

bool looks_like_audio(std::string_view b) {
  if (b.empty()) return true;
  auto at = [&](std::size_t pos, std::string_view magic) {
    return b.size() >= pos + magic.size() && b.substr(pos, magic.size()) == magic;
  };
  if (at(0, "ID3") || at(0, "OggS") || at(0, "fLaC") || at(0, "caff") || at(0, "#!AMR") ||
      at(0, ".snd") || at(0, "\x1A\x45\xDF\xA3") || at(4, "ftyp") ||
      (at(0, "RIFF") && at(8, "WAVE")) || (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))) {
    return true;
  }
  // MPEG audio or AAC frames: a frame sync (eleven set bits), possibly behind zero padding.
  // A text never holds the byte 0xFF, so no text passes.
  const std::size_t limit = std::min<std::size_t>(b.size(), 4096);
  std::size_t i = 0;
  while (i < limit && b[i] == '\0') ++i;
  return i + 1 < b.size() && static_cast<unsigned char>(b[i]) == 0xFF &&
         (static_cast<unsigned char>(b[i + 1]) & 0xE0) == 0xE0;
}

SchemeResponse serve_audio_file(std::string_view path_text, std::string_view key) {
  static constexpr std::string_view kNotFound = "Encrypted audio file not found";
  // An escaped NUL would cut the name short at the system call and open another file.
  if (path_text.find('\0') != std::string_view::npos) return failure(std::string(kNotFound));
  const std::filesystem::path path = platform::path_from_utf8(path_text);
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return failure(std::string(kNotFound));

  platform::UserFile file = platform::read_user_file(path, kMaxAudioFileSize);
  if (!file.ok) return failure(file.missing ? std::string(kNotFound) : std::move(file.error));

  AudioKey audio_key = derive_audio_key(key);
  const bool opened = open_container_in_place(audio_key, file.bytes);
  crypto::wipe(audio_key.data(), audio_key.size());
  if (!looks_like_audio(file.bytes)) {
    return failure("Not an audio file, or protected under another key");
  }

  SchemeResponse r;
  r.status = 200;
  r.reason = "OK";
  r.headers = {{"Content-Type", "audio/mpeg"}, {"Access-Control-Allow-Origin", "*"}};
  announce(opened ? "🔒 Decrypted DRM audio successfully in memory\n"
                  : "🔓 File is not encrypted or decryption failed, serving raw bytes\n");
  r.body = std::move(file.bytes);
  return r;
}

SchemeHandler make_scheme_handler(wallet::ActiveWalletState& state) {
  return [&state](const std::string& uri, SchemeResponder respond) {
    auto work = std::make_unique<Work>();
    work->path = file_path_from_uri(uri);
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (state.key) work->key = crypto::SecretText(state.key->view());
    }
    work->respond = std::move(respond);
    // A slow disk or a large file holds up one worker, never the delivering thread.
    submit(std::move(work));
  };
}

}  // namespace talvex::audio
