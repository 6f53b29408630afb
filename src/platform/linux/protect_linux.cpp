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
#include <cstdio>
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

}  // namespace

std::optional<fs::path> key_protection_folder() {
  auto profile = profile_folder();
  if (!profile) return std::nullopt;
  // Fixed under the profile rather than $XDG_DATA_HOME: the binding must not move with an
  // environment variable, or a changed variable would orphan every vault.
  return *profile / ".local" / "share" / "talvex-protect";
}

namespace {

// The master key, or why there is none: absent (only then may one be created), or a key file
// that is refused as it is (replacing it would orphan every blob made under it).
struct MasterKey {
  std::optional<crypto::SecureBytes> key;
  bool absent = false;
  std::string fault;  // set when refused for a reason the user can mend
};

std::string octal_mode(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

MasterKey read_master_key(const fs::path& path) {
  MasterKey out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      out.absent = true;
    } else if (errno == ELOOP) {
      out.fault = "The key file " + path.string() + " is a symbolic link; it must be a file";
    }
    return out;
  }
  struct stat st {};
  const std::string name = "The key file " + path.string();
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out.fault = name + " is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    out.fault = name + " belongs to another user; it must belong to you";
  } else if ((st.st_mode & 077) != 0) {
    out.fault = name + " may be read by others (mode " + octal_mode(st.st_mode) +
                "); it must be readable by its owner only: chmod 600 " + path.string();
  } else if (st.st_size != static_cast<off_t>(kMasterKeyLen)) {
    out.fault = name + " is damaged (" + std::to_string(st.st_size) + " bytes, " +
                std::to_string(kMasterKeyLen) + " expected)";
  }
  crypto::SecureBytes key(kMasterKeyLen);
  std::size_t got = 0;
  while (out.fault.empty() && got < kMasterKeyLen) {
    ssize_t n = ::read(fd, key.data() + got, kMasterKeyLen - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.fault = name + " cannot be read: " + os_error_text(n < 0 ? errno : EIO);
    } else {
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (out.fault.empty()) out.key = std::move(key);
  return out;
}

// Creates the master key once. Processes racing here agree on one key: the finished file is
// linked into place only where no key exists yet (an exclusive create), and every loser reads
// the winner's key.
MasterKey create_master_key(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return {};
  ::chmod(path.parent_path().c_str(), 0700);
  crypto::SecureBytes key(kMasterKeyLen);
  if (!crypto::random_bytes(key.span())) return {};
  char suffix[17];
  crypto::SecureBytes salt(8);
  if (!crypto::random_bytes(salt.span())) return {};
  for (std::size_t i = 0; i < 8; ++i) std::snprintf(suffix + 2 * i, 3, "%02x", salt.data()[i]);
  const std::string tmp = path.string() + ".new-" + suffix;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  bool ok = ::write(fd, key.data(), kMasterKeyLen) == static_cast<ssize_t>(kMasterKeyLen) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  const bool linked = ok && ::link(tmp.c_str(), path.c_str()) == 0;
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked) {
    MasterKey made;
    made.key = std::move(key);
    return made;
  }
  if (ok && link_errno == EEXIST) return read_master_key(path);
  return {};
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

// The wrapping key: HKDF over the master key, with the machine id and uid as context. The
// error is `failed`, or the key file's fault.
Result<crypto::SecureBytes> wrapping_key(bool create, const char* failed) {
  auto folder = key_protection_folder();
  if (!folder) return err(failed);
  const fs::path path = *folder / "master.key";
  MasterKey master = read_master_key(path);
  // Only a key that is truly absent is created; a damaged or exposed one is refused.
  if (master.absent && create) master = create_master_key(path);
  if (!master.fault.empty()) return err(master.fault);
  if (!master.key) return err(failed);
  auto machine = machine_identity();
  if (!machine) return err(failed);
  std::string info = "TVXP\x01 talvex-protect\n" + *machine + "\n" + std::to_string(::geteuid());
  crypto::SecureBytes key(32);
  static constexpr std::uint8_t kSalt[] = {'t', 'a', 'l', 'v', 'e', 'x'};
  if (!crypto::hkdf_sha256(master.key->span(), kSalt, crypto::as_bytes(info), key.span())) {
    return err(failed);
  }
  return key;
}

}  // namespace

Result<std::string> protect(std::string_view plain) {
  auto key = wrapping_key(true, kProtectFailed);
  if (!key) return err(key.error());
  std::array<std::uint8_t, kHeaderLen> header{};
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  header[kMagic.size()] = kVersion;
  std::array<std::uint8_t, kNonceLen> nonce{};
  if (!crypto::random_bytes(nonce)) return err(kProtectFailed);
  auto sealed = crypto::aes256gcm_seal(key.value().span(), nonce, crypto::as_bytes(plain));
  if (!sealed) return err(kProtectFailed);
  std::string blob;
  blob.reserve(kHeaderLen + kNonceLen + sealed->size());
  blob.append(reinterpret_cast<const char*>(header.data()), header.size());
  blob.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  blob.append(reinterpret_cast<const char*>(sealed->data()), sealed->size());
  return blob;
}

Result<crypto::SecureBytes> unprotect(std::string_view blob) {
  if (blob.size() < kHeaderLen + kNonceLen + crypto::kGcmTagLen) return err(kUnprotectFailed);
  auto b = crypto::as_bytes(blob);
  if (!std::equal(kMagic.begin(), kMagic.end(), b.begin()) || b[kMagic.size()] != kVersion) {
    return err(kUnprotectFailed);
  }
  // Never create a master key to open something: a missing key means a foreign blob.
  auto key = wrapping_key(false, kUnprotectFailed);
  if (!key) return err(key.error());
  auto plain = crypto::aes256gcm_open(key.value().span(), b.subspan(kHeaderLen, kNonceLen),
                                      b.subspan(kHeaderLen + kNonceLen));
  if (!plain) return err(kUnprotectFailed);
  return std::move(*plain);
}

}  // namespace talvex::platform
