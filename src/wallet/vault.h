// The vault file: where it lives, the existence test, sealing and opening (with the upgrade of
// legacy plain keystores to the protected form).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "crypto/crypto.h"

namespace talvex::wallet {

inline constexpr const char* kVaultFileName = "wallet.json";

// `<profile>/.talvex/wallet.json`, creating the data directory when it is missing.
Result<std::filesystem::path> vault_path();

// True when anything exists at the vault path; never looks inside.
Result<bool> vault_exists();

// Writes a new vault holding `text` under `password`, replacing any vault atomically. Writes
// and the legacy upgrade hold the vault's lock, so writers in several processes never undo
// each other.
Result<void> seal_vault(std::string_view text, std::string_view password);

// Opens the vault with `password` and answers the vault text.
Result<crypto::SecretText> open_vault(std::string_view password);

}  // namespace talvex::wallet
