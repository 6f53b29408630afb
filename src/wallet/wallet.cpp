// The five vault commands over the vault file, and the session's active key.
#include "wallet/wallet.h"

#include <cstdio>
#include <cstdlib>

#include "crypto/crypto.h"
#include "wallet/bip39.h"
#include "wallet/vault.h"

namespace talvex::wallet {

Result<bool> check_wallet_exists() { return vault_exists(); }

std::string generate_mnemonic() {
  std::uint8_t entropy[16];
  if (!crypto::random_bytes(entropy)) {
    // Without a working generator no phrase may be made at all: a predictable phrase would
    // hand the wallet to anyone who can reproduce it.
    std::fputs("secure random generator failed\n", stderr);
    std::abort();
  }
  std::string phrase = bip39::phrase_from_entropy(entropy);
  crypto::wipe(entropy, sizeof entropy);
  return phrase;
}

Result<std::string> create_wallet(std::string_view mnemonic, std::string_view password) {
  if (auto r = seal_vault(mnemonic, password); !r) return err(r.error());
  return std::string("Wallet created successfully");
}

Result<crypto::SecretText> unlock_wallet(std::string_view password) {
  return open_vault(password);
}

std::string set_active_key(ActiveWalletState& state, crypto::SecretText key) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.key = std::move(key);
  return "Active key updated";
}

}  // namespace talvex::wallet
