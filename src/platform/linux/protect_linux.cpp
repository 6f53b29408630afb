// The Linux stand-in for DPAPI. A random 32-byte master key lives in the user's profile
// folder, outside the data directory, so a copied data directory alone opens nothing; the
// wrapping key mixes it with the machine id and the uid, so the same files on another machine
// or account open nothing either. Blob: magic "TVXP", version 1, 12-byte nonce, AES-256-GCM
// ciphertext and tag. Magic and version enter the key derivation, so a blob relabelled with
// another header does not open either.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "crypto/hkdf.h"
#include "platform/platform.h"
#include "platform/protect.h"

namespace talvex::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'V', 'X', 'P'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderLen = kMagic.size() + 1;
constexpr std::size_t kNonceLen = 12;
constexpr std::size_t kMasterKeyLen = 32;

std::optional<fs::path> master_key_path() {
  auto profile = profile_folder();
  if (!profile) return std::nullopt;
  // Fixed under the profile rather than $XDG_DATA_HOME: the binding must not move with an
  // environment variable, or a changed variable would orphan every vault.
  return *profile / ".local" / "share" / "talvex-protect" / "master.key";
}

// Reads the master key; refuses a key file that others may read or that has the wrong size.
std::optional<crypto::SecureBytes> read_master_key(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  crypto::SecureBytes key(kMasterKeyLen);
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 &&
            st.st_uid == ::geteuid() && st.st_size == static_cast<off_t>(kMasterKeyLen);
  std::size_t got = 0;
  while (ok && got < kMasterKeyLen) {
    ssize_t n = ::read(fd, key.data() + got, kMasterKeyLen - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return key;
}

// Creates the master key once. Two processes racing here agree on one key: the new file is
// linked into place only if no key exists yet, and the loser reads the winner's key.
std::optional<crypto::SecureBytes> create_master_key(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::nullopt;
  ::chmod(path.parent_path().c_str(), 0700);
  crypto::SecureBytes key(kMasterKeyLen);
  if (!crypto::random_bytes(key.span())) return std::nullopt;
  std::string tmp = path.string() + ".new-" + std::to_string(::getpid());
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  bool ok = ::write(fd, key.data(), kMasterKeyLen) == static_cast<ssize_t>(kMasterKeyLen) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  const bool linked = ok && ::link(tmp.c_str(), path.c_str()) == 0;
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked) return key;
  if (ok && link_errno == EEXIST) return read_master_key(path);
  return std::nullopt;
}

std::optional<std::string> machine_identity() {
  for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    auto r = read_file(p);
    if (!r) continue;
    std::string id = r.value();
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ' || id.back() == '\r')) {
      id.pop_back();
    }
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

// The wrapping key: HKDF over the master key, with the machine id and uid as context.
std::optional<crypto::SecureBytes> wrapping_key(bool create) {
  auto path = master_key_path();
  if (!path) return std::nullopt;
  auto master = read_master_key(*path);
  if (!master && create) {
    std::error_code ec;
    // Only a key that is truly absent is created; a damaged or exposed one is refused, since
    // replacing it would orphan every blob already made under it.
    if (!fs::exists(fs::symlink_status(*path, ec))) master = create_master_key(*path);
  }
  if (!master) return std::nullopt;
  auto machine = machine_identity();
  if (!machine) return std::nullopt;
  std::string info = "TVXP\x01 talvex-protect\n" + *machine + "\n" + std::to_string(::geteuid());
  crypto::SecureBytes key(32);
  static constexpr std::uint8_t kSalt[] = {'t', 'a', 'l', 'v', 'e', 'x'};
  if (!crypto::hkdf_sha256(master->span(), kSalt, crypto::as_bytes(info), key.span())) {
    return std::nullopt;
  }
  return key;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::optional<std::string> protect(std::string_view plain) {
  auto key = wrapping_key(true);
  if (!key) return std::nullopt;
  std::array<std::uint8_t, kHeaderLen> header{};
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  header[kMagic.size()] = kVersion;
  std::array<std::uint8_t, kNonceLen> nonce{};
  if (!crypto::random_bytes(nonce)) return std::nullopt;
  auto sealed = crypto::aes256gcm_seal(key->span(), nonce, bytes_of(plain));
  if (!sealed) return std::nullopt;
  std::string blob;
  blob.reserve(kHeaderLen + kNonceLen + sealed->size());
  blob.append(reinterpret_cast<const char*>(header.data()), header.size());
  blob.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  blob.append(reinterpret_cast<const char*>(sealed->data()), sealed->size());
  return blob;
}

std::optional<crypto::SecureBytes> unprotect(std::string_view blob) {
  if (blob.size() < kHeaderLen + kNonceLen + crypto::kGcmTagLen) return std::nullopt;
  auto b = bytes_of(blob);
  if (!std::equal(kMagic.begin(), kMagic.end(), b.begin()) || b[kMagic.size()] != kVersion) {
    return std::nullopt;
  }
  // Never create a master key to open something: a missing key means a foreign blob.
  auto key = wrapping_key(false);
  if (!key) return std::nullopt;
  return crypto::aes256gcm_open(key->span(), b.subspan(kHeaderLen, kNonceLen),
                                b.subspan(kHeaderLen + kNonceLen));
}

}  // namespace talvex::platform
