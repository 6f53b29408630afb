// The key vault commands and the session's active key.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"

namespace talvex::wallet {

// The host's one piece of shared state: the active key, empty at start, replaced by every
// set_active_key and never cleared.
struct ActiveWalletState {
  std::mutex mutex;
  std::optional<std::string> key;
};

// True when anything exists at the vault path; creates the data directory when missing.
Result<bool> check_wallet_exists();

// A fresh 12-word English BIP-39 phrase (128 bits of entropy).
std::string generate_mnemonic();

// Seals `mnemonic` (any text) under `password` into the vault, replacing any vault.
Result<std::string> create_wallet(const std::string& mnemonic, const std::string& password);

// Opens the vault and answers the vault text.
Result<std::string> unlock_wallet(const std::string& password);

// Replaces the active key; answers "Active key updated".
std::string set_active_key(ActiveWalletState& state, std::string key);

}  // namespace talvex::wallet
