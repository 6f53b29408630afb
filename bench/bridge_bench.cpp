// The command table's reading of page messages against the JSON library's own parse of the
// same text (the plainest way to read it, measured in the same run): a request whose arguments
// carry many members, as a hostile page could send, and an ordinary one.
// Usage: bridge_bench [members, default 100000] [rounds, default 9]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.h"

namespace {

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compare(const char* what, const std::string& text, int rounds) {
  std::vector<double> ours, plain;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(seconds([&] {
      if (!talvex::bridge::parse_request(text)) std::abort();
    }));
    plain.push_back(seconds([&] {
      if (nlohmann::json::parse(text).size() != 2) std::abort();
    }));
  }
  std::printf("%s (%zu bytes): %.3f ms; the library's parse %.3f ms: ratio %.2f\n", what,
              text.size(), 1e3 * median(ours), 1e3 * median(plain), median(ours) / median(plain));
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  std::string many = R"({"cmd":"set_active_key","args":{"key":"k")";
  for (int i = 0; i < members; ++i) many += ",\"m" + std::to_string(i) + "\":0";
  many += "}}";
  compare(("a request with " + std::to_string(members) + " argument members").c_str(), many,
          rounds);
  compare("an ordinary request",
          R"({"cmd":"cache_transaction","args":{"tx":{"tx_hash":"0xab","from_address":"0xF",)"
          R"("to_address":"0xT","amount":"1.5 gTVX","timestamp":1700000000,"status":"Success"}}})",
          rounds * 1000);
  return 0;
}
