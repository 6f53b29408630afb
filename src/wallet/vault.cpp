#include "wallet/vault.h"

#include <iostream>

#include "platform/platform.h"
#include "platform/protect.h"
#include "wallet/keystore.h"

namespace talvex::wallet {

namespace {

// Wraps `bytes` and replaces the vault with the blob. The replace is atomic and owner-only:
// a failed or interrupted write leaves the previous vault byte for byte, since it may be the
// user's only copy of the secret.
Result<void> write_protected(const std::filesystem::path& path, std::string_view bytes) {
  auto blob = platform::protect(bytes);
  if (!blob) return err(blob.error());
  return platform::atomic_replace(path, blob.value(), platform::FileMode::kOwnerOnly);
}

}  // namespace

Result<std::filesystem::path> vault_path() {
  auto dir = platform::data_directory();
  if (!dir.path) {
    if (dir.failure == platform::DataDirFailure::kNoProfile) {
      return err("Failed to get home directory");
    }
    return err("Failed to create data directory: " + dir.os_error);
  }
  return *dir.path / kVaultFileName;
}

Result<bool> vault_exists() {
  auto path = vault_path();
  if (!path) return err(path.error());
  std::error_code ec;
  // Anything whose metadata can be read counts; an unreadable path answers false.
  return std::filesystem::exists(path.value(), ec);
}

Result<void> seal_vault(std::string_view text, std::string_view password) {
  auto path = vault_path();
  if (!path) return err(path.error());
  auto record = seal_record(text, password);
  if (!record) return err(record.error());
  // Every write of the vault holds its lock: another process's legacy upgrade cannot then
  // put an older vault back over this one.
  auto lock = platform::lock_exclusive(path.value());
  if (!lock) return err(lock.error());
  return write_protected(path.value(), record.value());
}

Result<crypto::SecretText> open_vault(std::string_view password) {
  auto path = vault_path();
  if (!path) return err(path.error());
  std::string bytes;
  {
    // Read (and upgraded) under the lock, so the upgrade rewrites exactly what is there now.
    auto lock = platform::lock_exclusive(path.value());
    if (!lock) return err(lock.error());
    std::error_code ec;
    if (!std::filesystem::exists(path.value(), ec)) return err("Wallet file not found");
    auto file = platform::read_file(path.value());
    if (!file) return err(file.error());
    bytes = std::move(file.value());
    if (!bytes.empty() && bytes.front() == '{') {
      // A legacy plain keystore is re-wrapped as it is, before and whatever the outcome of
      // the password check: the upgrade needs no password and does not depend on it.
      std::cout << "Migration: Detected old plain JSON keystore. Upgrading and encrypting with "
                   "Windows DPAPI..."
                << std::endl;
      if (auto w = write_protected(path.value(), bytes); !w) return err(w.error());
    }
  }
  if (!bytes.empty() && bytes.front() == '{') return open_record(crypto::as_bytes(bytes), password);

  auto record = platform::unprotect(bytes);
  if (!record) return err(record.error());
  return open_record(record.value().span(), password);
}

}  // namespace talvex::wallet
