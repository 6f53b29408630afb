# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, so
# std::thread and std::mutex work; the C and C++ runtimes and winpthread are linked statically,
# so the programs need no DLL of the compiler beside them).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALVEX_WINDOWS_DEPS=<prefix> ...
# scripts/build-windows.sh builds the prefix (OpenSSL, SQLite, GoogleTest, nlohmann-json).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${TALVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${TALVEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TALVEX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALVEX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The dependency prefix is passed on to try_compile projects too.
set(TALVEX_WINDOWS_DEPS "$ENV{TALVEX_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVEX_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVEX_MINGW_TRIPLE})
if(TALVEX_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TALVEX_WINDOWS_DEPS}")
  set(OPENSSL_ROOT_DIR "${TALVEX_WINDOWS_DEPS}")
endif()
set(OPENSSL_USE_STATIC_LIBS TRUE)
# Programs (minisign, node, the UI build) are the build machine's; headers, libraries and CMake
# packages only ever the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# The tests run under Wine (scripts/build-windows.sh starts a persistent wineserver first).
find_program(TALVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TALVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TALVEX_WINE}")
endif()
