// Protected audio against references measured in the same run:
//   encrypt_audio of a 256 MiB file vs read + AES-256-GCM (OpenSSL) + write of the same bytes;
//   a 16 MiB container through the talvex-audio handler vs a bare read of the container plus
//   one OpenSSL AES-256-GCM open of the same bytes; peak memory of one request relative to the
//   file size; 24 concurrent requests for a 64 MiB container: peak memory and threads.
// Usage: audio_bench [encrypt MiB, default 256] [serve MiB, default 16]
#include <fcntl.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/container.h"
#include "audio/scheme.h"
#include "crypto/crypto.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using namespace talvex;

namespace {

const std::string kKey = "0x" + std::string(64, 'e');
FILE* report = nullptr;  // the real standard output; fd 1 itself takes the handler's lines

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Random bytes behind an ID3 tag: audio as far as the handler looks, incompressible.
void write_random(const fs::path& p, std::size_t n) {
  std::string s(n, '\0');
  crypto::random_bytes({reinterpret_cast<std::uint8_t*>(s.data()), n});
  s.replace(0, 3, "ID3");
  std::ofstream(p, std::ios::binary).write(s.data(), static_cast<std::streamsize>(n));
}

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "audio_bench: %s\n", what);
  std::exit(1);
}

// The reference: what a program that only reads, seals and writes would do, with OpenSSL.
void baseline_encrypt(const fs::path& in, const fs::path& out, bool sync) {
  int fd = ::open(in.c_str(), O_RDONLY);
  if (fd < 0) die("open input");
  const auto n = static_cast<std::size_t>(fs::file_size(in));
  std::vector<unsigned char> plain(n), sealed(n + 28);
  std::size_t got = 0;
  while (got < n) {
    ssize_t k = ::read(fd, plain.data() + got, n - got);
    if (k <= 0) die("read");
    got += static_cast<std::size_t>(k);
  }
  ::close(fd);
  unsigned char key[32];
  crypto::random_bytes(key);
  crypto::random_bytes({sealed.data(), 12});
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  if (EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data()) != 1 ||
      EVP_EncryptUpdate(ctx, sealed.data() + 12, &len, plain.data(), static_cast<int>(n)) != 1 ||
      EVP_EncryptFinal_ex(ctx, sealed.data() + 12 + n, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + 12 + n) != 1) {
    die("cipher");
  }
  EVP_CIPHER_CTX_free(ctx);
  fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die("open output");
  std::size_t put = 0;
  while (put < sealed.size()) {
    ssize_t k = ::write(fd, sealed.data() + put, sealed.size() - put);
    if (k <= 0) die("write");
    put += static_cast<std::size_t>(k);
  }
  if (sync) ::fsync(fd);
  ::close(fd);
}

SchemeResponse fetch(const SchemeHandler& h, const fs::path& p);
void write_random(const fs::path& p, std::size_t n);

SchemeResponse fetch(const SchemeHandler& h, const fs::path& p) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<SchemeResponse> got;
  h("talvex-audio://localhost" + p.string(), [&](SchemeResponse r) {
    std::lock_guard<std::mutex> lock(m);
    got = std::move(r);
    cv.notify_one();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return got.has_value(); });
  return std::move(*got);
}

long status_kib(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// Peak resident memory of one operation relative to the file size, measured in a fresh
// process (this program re-run with --peak) so no earlier allocation of this run counts.
double peak_ratio(const char* self, const char* what, const fs::path& file,
                  double* threads = nullptr) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) die("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], 3);
    ::execl(self, self, "--peak", what, file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipefd[1]);
  double got[2] = {-1, -1};
  (void)!::read(pipefd[0], got, sizeof got);
  const double ratio = got[0];
  if (threads != nullptr) *threads = got[1];
  ::close(pipefd[0]);
  ::waitpid(pid, nullptr, 0);
  return ratio;
}

int peak_child(const std::string& what, const fs::path& file) {
  wallet::ActiveWalletState state;
  wallet::set_active_key(state, crypto::SecretText(kKey));
  const SchemeHandler handler = audio::make_scheme_handler(state);
  // One small request first: the cipher library's one-time set-up and the worker threads are
  // the process's, not the request's.
  {
    const fs::path warm = file.parent_path() / ("warm-" + what + ".mp3");
    write_random(warm, 4096);
    (void)fetch(handler, warm);
    (void)audio::encrypt_audio(state, warm.string(), warm.string() + ".tvx");
    (void)fetch(handler, warm.string() + ".tvx");
    (void)fetch(handler, warm);
  }
  const long before = status_kib("VmRSS:");
  if (what == "serve") {
    SchemeResponse r = fetch(handler, file);
    (void)r;
  } else if (what == "concurrent") {
    // 24 requests at once, as a page could send them; answers are dropped as they come, as
    // the window does once it has handed them on. Threads are sampled while they run.
    constexpr int kRequests = 24;
    std::mutex m;
    std::condition_variable cv;
    int answered = 0;
    long threads = 0;
    for (int i = 0; i < kRequests; ++i) {
      handler("talvex-audio://localhost" + file.string(), [&](SchemeResponse r) {
        if (r.status != 200) die("concurrent request failed");
        std::lock_guard<std::mutex> lock(m);
        ++answered;
        cv.notify_one();
      });
    }
    std::unique_lock<std::mutex> lock(m);
    while (answered < kRequests) {
      threads = std::max(threads, status_kib("Threads:"));
      cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    const double peak = static_cast<double>(status_kib("VmHWM:") - before) * 1024.0 /
                        static_cast<double>(fs::file_size(file));
    const double out[2] = {peak, static_cast<double>(threads)};
    (void)!::write(3, out, sizeof out);
    return 0;
  } else {
    (void)audio::encrypt_audio(state, file.string(), file.string() + ".out");
  }
  const double ratio = static_cast<double>(status_kib("VmHWM:") - before) * 1024.0 /
                       static_cast<double>(fs::file_size(file));
  (void)!::write(3, &ratio, sizeof ratio);
  return 0;
}

// The floor for serving a container: read it and run one AES-256-GCM decryption pass over the
// same buffer (in place: the fastest plain way, one buffer of the file's size, as ours).
std::string baseline_open(const fs::path& in, const unsigned char* key) {
  std::string raw = platform::read_file(in).value();
  const std::size_t n = raw.size() - 28;
  auto* c = reinterpret_cast<unsigned char*>(raw.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  unsigned char tag[16];
  std::memcpy(tag, c + 12 + n, 16);
  if (EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, c) != 1 ||
      EVP_DecryptUpdate(ctx, c + 12, &len, c + 12, static_cast<int>(n)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag) != 1 ||
      EVP_DecryptFinal_ex(ctx, nullptr, &len) != 1) {
    die("baseline open");
  }
  EVP_CIPHER_CTX_free(ctx);
  raw.erase(0, 12);
  raw.resize(n);
  return raw;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") {
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    return peak_child(argv[2], argv[3]);
  }
  // Timings measure the work, not the virtual machine's cost of faulting in fresh pages: large
  // buffers stay in one heap and are reused by both sides alike (the peak-memory children above
  // keep the allocator's defaults).
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::size_t enc_mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const std::size_t serve_mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
  report = ::fdopen(::dup(1), "w");
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);

  std::string tmpl = (fs::temp_directory_path() / "talvex-audio-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) die("mkdtemp");
  const fs::path dir = tmpl;

  wallet::ActiveWalletState state;
  wallet::set_active_key(state, crypto::SecretText(kKey));

  // --- encrypt_audio ---
  const fs::path big = dir / "big.wav";
  write_random(big, enc_mib << 20);
  std::vector<double> ours, base, base_sync;
  for (int round = 0; round < 3; ++round) {
    fs::remove(dir / "ours.tvx");
    fs::remove(dir / "base.tvx");
    fs::remove(dir / "base_sync.tvx");
    ours.push_back(seconds([&] {
      if (!audio::encrypt_audio(state, big.string(), (dir / "ours.tvx").string())) die("encrypt");
    }));
    base.push_back(seconds([&] { baseline_encrypt(big, dir / "base.tvx", false); }));
    base_sync.push_back(seconds([&] { baseline_encrypt(big, dir / "base_sync.tvx", true); }));
  }
  std::fprintf(report,
               "encrypt_audio %zu MiB: %.3f s; reference read+seal+write+fsync %.3f s (ratio %.2f, "
               "goal <= 1.2; the output is written durably, as the reference does); without the "
               "fsync %.3f s (ratio %.2f: what the disk's flush costs)\n",
               enc_mib, median(ours), median(base_sync), median(ours) / median(base_sync),
               median(base), median(ours) / median(base));

  // --- serving ---
  const fs::path song = dir / "song.mp3";
  const fs::path container = dir / "song.tvx";
  write_random(song, serve_mib << 20);
  if (!audio::encrypt_audio(state, song.string(), container.string())) die("encrypt song");
  const SchemeHandler handler = audio::make_scheme_handler(state);
  const audio::AudioKey key = audio::derive_audio_key(kKey);
  const std::size_t n = serve_mib << 20;
  std::vector<double> t_container, t_plain_handler, t_read, t_read_open;
  for (int i = 0; i < 15; ++i) {
    t_container.push_back(seconds([&] {
      if (fetch(handler, container).body.size() != n) die("serve container");
    }));
    t_plain_handler.push_back(seconds([&] {
      if (fetch(handler, song).body.size() != n) die("serve plain");
    }));
    t_read.push_back(seconds([&] {
      if (platform::read_file(song).value().size() != n) die("read plain");
    }));
    t_read_open.push_back(seconds([&] {
      if (baseline_open(container, key.data()).size() != n) die("open");
    }));
  }
  const double c = median(t_container);
  const double p = median(t_plain_handler);
  std::fprintf(report,
               "serve %zu MiB container through the handler: %.2f ms\n"
               "  vs a bare read of the container + one OpenSSL AES-256-GCM open %.2f ms: "
               "ratio %.2f (goal <= 1.2)\n"
               "serve the %zu MiB plain file through the handler: %.2f ms\n"
               "  vs a bare read of the file %.2f ms: ratio %.2f (two failed openings, one "
               "restore)\n",
               serve_mib, 1e3 * c, 1e3 * median(t_read_open), c / median(t_read_open), serve_mib,
               1e3 * p, 1e3 * median(t_read), p / median(t_read));

  // --- peak memory per request, and under many requests ---
  std::fprintf(report,
               "peak memory / file size: serving a container %.2f, serving a plain file %.2f "
               "(goal <= 1.1); encrypt_audio %.2f\n",
               peak_ratio(argv[0], "serve", container), peak_ratio(argv[0], "serve", song),
               peak_ratio(argv[0], "encrypt", big));
  const fs::path large = dir / "large.tvx";
  {
    const fs::path large_plain = dir / "large.mp3";
    write_random(large_plain, std::size_t{64} << 20);
    if (!audio::encrypt_audio(state, large_plain.string(), large.string())) die("encrypt large");
  }
  double threads = 0;
  const double many = peak_ratio(argv[0], "concurrent", large, &threads);
  std::fprintf(report,
               "24 concurrent requests for a 64 MiB container: peak memory %.0f MiB (%.2f times "
               "the file; %zu workers), at most %.0f threads in the process\n",
               many * 64, many, audio::kAudioWorkers, threads);

  std::error_code ec;
  fs::remove_all(dir, ec);
  std::fclose(report);
  return 0;
}
