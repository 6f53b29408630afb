// Placeholder until the vault lands: every vault command reports that it is unavailable.
#include "wallet/wallet.h"

namespace talvex::wallet {

Result<bool> check_wallet_exists() { return err("vault not available in this build"); }
std::string generate_mnemonic() { return {}; }
Result<std::string> create_wallet(const std::string&, const std::string&) {
  return err("vault not available in this build");
}
Result<std::string> unlock_wallet(const std::string&) {
  return err("vault not available in this build");
}
std::string set_active_key(ActiveWalletState& state, std::string key) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.key = std::move(key);
  return "Active key updated";
}

}  // namespace talvex::wallet
