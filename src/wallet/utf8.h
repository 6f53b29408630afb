// Strict UTF-8 validation with the decoder's own messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvex::wallet {

// nullopt for valid UTF-8; otherwise "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace talvex::wallet
