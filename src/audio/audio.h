// Protected audio: the encrypt command and the talvex-audio request handler.
#pragma once

#include <string>

#include "common/result.h"
#include "common/scheme.h"
#include "wallet/wallet.h"

namespace talvex::audio {

// Encrypts the file at `input_path` under the active key into `output_path`.
Result<std::string> encrypt_audio(wallet::ActiveWalletState& state, const std::string& input_path,
                                  const std::string& output_path);

// The asynchronous handler for "talvex-audio" URIs, bound to `state`.
SchemeHandler make_scheme_handler(wallet::ActiveWalletState& state);

}  // namespace talvex::audio
