// The key vault commands and the session's active key.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "crypto/crypto.h"

namespace talvex::wallet {

// The host's one piece of shared state: the active key, empty at start, replaced by every
// set_active_key and never cleared.
struct ActiveWalletState {
  std::mutex mutex;
  std::optional<crypto::SecretText> key;
};

// True when anything exists at the vault path; creates the data directory when missing.
Result<bool> check_wallet_exists();

// A fresh 12-word English BIP-39 phrase (128 bits of entropy).
std::string generate_mnemonic();

// Seals `mnemonic` (any text) under `password` into the vault, replacing any vault.
Result<std::string> create_wallet(std::string_view mnemonic, std::string_view password);

// Opens the vault and answers the vault text.
Result<crypto::SecretText> unlock_wallet(std::string_view password);

// Replaces the active key (the previous one is wiped); answers "Active key updated".
std::string set_active_key(ActiveWalletState& state, crypto::SecretText key);

}  // namespace talvex::wallet
