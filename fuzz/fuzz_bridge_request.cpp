// Arbitrary bytes as a bridge request: parsing and argument conversion never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto req = talvex::bridge::parse_request(text);
  if (req.ok()) {
    // Only commands that touch no files: conversion of arguments is what is exercised.
    static talvex::wallet::ActiveWalletState state;
    static const talvex::bridge::Dispatcher dispatcher(state);
    const std::string& cmd = req.value().cmd;
    if (cmd == "set_active_key") (void)dispatcher.dispatch(req.value());
  }
  return 0;
}
