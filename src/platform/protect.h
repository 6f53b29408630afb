// User-bound data protection: wraps bytes so that only the current user on this machine can
// unwrap them (DPAPI on Windows; a per-user master key mixed with the machine id on Linux).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/crypto.h"

namespace talvex::platform {

// Wraps `plain` for the current user; nullopt when the protection layer refuses.
std::optional<std::string> protect(std::string_view plain);

// Unwraps a blob made by protect() for this user on this machine; nullopt for a blob from
// another user or machine, a damaged blob, or bytes that are no blob at all.
std::optional<crypto::SecureBytes> unprotect(std::string_view blob);

}  // namespace talvex::platform
