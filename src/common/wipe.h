// Overwriting secrets in memory.
#pragma once

#include <cstddef>
#include <cstring>

namespace talvex {

// Overwrites memory with zeros in a way the compiler may not remove: the call goes through a
// volatile function pointer, so it cannot be proven dead even right before a free.
inline void wipe(void* data, std::size_t len) {
  static void* (*const volatile set)(void*, int, std::size_t) = std::memset;
  if (data != nullptr && len > 0) set(data, 0, len);
}

}  // namespace talvex
