// The PNG icons linked into the program (the folder comes from the build as TALVEX_ICON_DIR).
#include "app/icons.h"

// Embeds the file with .incbin in a read-only section, 16-byte aligned, between begin and end
// labels, and binds extern C arrays to those names; .previous restores the earlier section.
// TALVEX_ICON_DIR must be a string literal, joined by literal concatenation.
#define TALVEX_EMBED_ICON(name, file)                                             \
  __asm__(".section .rodata.talvex_icons,\"a\"\n"                                 \
          ".balign 16\n" #name "_begin:\n"                                        \
          ".incbin \"" TALVEX_ICON_DIR "/" file "\"\n" #name "_end:\n"            \
          ".previous\n");                                                         \
  extern "C" const char name##_begin[] __asm__(#name "_begin");                   \
  extern "C" const char name##_end[] __asm__(#name "_end");

// The 256-pixel entry is read from the 128x128@2x file.
TALVEX_EMBED_ICON(talvex_icon_32, "32x32.png")
TALVEX_EMBED_ICON(talvex_icon_64, "64x64.png")
TALVEX_EMBED_ICON(talvex_icon_128, "128x128.png")
TALVEX_EMBED_ICON(talvex_icon_256, "128x128@2x.png")

namespace talvex::app {

std::vector<std::string_view> window_icons() {
  // The size is end minus begin; nothing is appended, so the views carry no terminator.
  auto bytes = [](const char* begin, const char* end) {
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  };
  return {bytes(talvex_icon_32_begin, talvex_icon_32_end),
          bytes(talvex_icon_64_begin, talvex_icon_64_end),
          bytes(talvex_icon_128_begin, talvex_icon_128_end),
          bytes(talvex_icon_256_begin, talvex_icon_256_end)};
}

}  // namespace talvex::app
