// Arbitrary bytes as a page message: reading, lookup and argument conversion never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto req = talvex::bridge::parse_request(text);
  if (req.ok()) {
    // Only a command that touches no files: conversion of arguments is what is exercised.
    static talvex::wallet::ActiveWalletState state;
    static const talvex::bridge::CommandTable table = talvex::bridge::host_commands(state);
    if (req.value().cmd == "set_active_key") table.handle(text, [](talvex::MessageAnswer) {});
  }
  return 0;
}
