// User-bound data protection: wraps bytes so that only the current user on this machine can
// unwrap them (DPAPI on Windows; a per-user master key mixed with the machine id on Linux).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "crypto/crypto.h"

namespace talvex::platform {

inline constexpr const char* kProtectFailed = "Windows DPAPI encryption failed";
inline constexpr const char* kUnprotectFailed =
    "Windows DPAPI decryption failed (Wrong Windows User or Machine Context)";

// Wraps `plain` for the current user. Fails with kProtectFailed, or with what the user can mend
// when the protection's own key file is at fault (named, with what is wrong).
Result<std::string> protect(std::string_view plain);

// Unwraps a blob made by protect() for this user on this machine. Fails with kUnprotectFailed
// for a blob from another user or machine, a damaged blob or bytes that are no blob at all, or
// with what the user can mend when the key file is at fault.
Result<crypto::SecureBytes> unprotect(std::string_view blob);

}  // namespace talvex::platform
