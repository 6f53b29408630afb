// Wall time of create_wallet and unlock_wallet against one raw OpenSSL scrypt with the vault's
// parameters, measured in the same run, so the figure is the vault's own overhead (protection
// layer, JSON, hex, file write with fsync) on top of the key derivation it cannot avoid.
// Goal: each ratio at most 1.10. Usage: vault_bench [rounds]
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/temp_home.h"
#include "wallet/keystore.h"
#include "wallet/wallet.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double seconds(F&& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(const std::vector<double>& in) {
  std::vector<double> v = in;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The fastest run is the least disturbed by other load on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
  // A scratch profile folder, on Windows too (test builds read it from the environment).
  const talvex::testing::TempHome home;

  const std::string phrase =
      "legal winner thank year wave sausage worth useful legal winner thank yellow";
  const std::string password = "bench password";
  if (!talvex::wallet::create_wallet(phrase, password).ok()) return 1;  // warms the master key

  std::vector<double> raw, create, unlock;
  unsigned char salt[16] = {1}, out[32];
  bool ok = true;
  // Interleaved, so drift in machine load touches all three series alike.
  for (int i = 0; i < rounds; ++i) {
    raw.push_back(seconds([&] {
      ok &= EVP_PBE_scrypt(password.data(), password.size(), salt, sizeof salt,
                           talvex::wallet::kScryptN, talvex::wallet::kScryptR,
                           talvex::wallet::kScryptP, 0, out, sizeof out) == 1;
    }));
    create.push_back(seconds([&] { ok &= talvex::wallet::create_wallet(phrase, password).ok(); }));
    unlock.push_back(seconds([&] {
      auto r = talvex::wallet::unlock_wallet(password);
      ok &= r.ok() && r.value().view() == phrase;
    }));
  }
  if (!ok) {
    std::fprintf(stderr, "a measured operation failed\n");
    return 1;
  }
  for (auto [name, pick] : {std::pair{"median", &median}, std::pair{"fastest", &fastest}}) {
    const double base = pick(raw);
    std::printf(
        "%-7s raw scrypt %.2f ms | create_wallet %.2f ms = %.3fx | unlock_wallet %.2f ms = "
        "%.3fx (goal <= 1.10x)\n",
        name, base * 1e3, pick(create) * 1e3, pick(create) / base, pick(unlock) * 1e3,
        pick(unlock) / base);
  }
  return 0;
}
