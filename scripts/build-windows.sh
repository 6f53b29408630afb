#!/usr/bin/env bash
# Builds the Windows programs on this Linux machine with mingw-w64, into build-windows/:
# talvex-desktop-wallet.exe (the WebView2 window) with WebView2Loader.dll beside it,
# talvex-bridge.exe, the host tests and the benchmarks.
#
# The Windows dependencies (OpenSSL's libcrypto, SQLite, GoogleTest, nlohmann-json) are built
# once from Debian's sources into a prefix outside the checkout, keyed by their versions and
# the compiler's: ${TALVEX_CACHE:-$HOME/.cache/talvex}/windows-deps/<key>. A later run, or CI on
# the same machine, finds the prefix and skips that step; a new machine builds it (about ten
# minutes on two cores). The WebView2 SDK comes from its NuGet package through the dotnet
# client (scripts/webview2-sdk.sh), cached the same way under webview2/<version>.
#
#   scripts/build-windows.sh           dependencies (if not cached) and the build
#   scripts/build-windows.sh --deps    the dependency prefix only; prints its path last
#
# Environment: TALVEX_CACHE (cache root), TALVEX_WIN_BUILD (build folder, default
# build-windows/), TALVEX_PROFILE (default devnet), TALVEX_WIN_UI (ON: embed the Vite build of
# ui/, which needs ui/node_modules; OFF: the placeholder page, for host-only work; default: ON
# when ui/node_modules is installed).
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${TALVEX_CACHE:-$HOME/.cache/talvex}"
build="${TALVEX_WIN_BUILD:-$root/build-windows}"
profile="${TALVEX_PROFILE:-devnet}"
jobs=2
triple=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# Raise when the recipe below changes in a way that changes the built prefix.
recipe=1

log() { echo "build-windows: $*" >&2; }

apt_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis osslsigncode xvfb xauth
  cmake ninja-build make perl tcl dpkg-dev xz-utils minisign openssl jq curl iproute2
  googletest nlohmann-json3-dev
)

install_packages() {
  local missing=() p
  for p in "${apt_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install \
    -y -qq --no-install-recommends "${missing[@]}"
}

pkg_version() { dpkg-query -W -f='${Version}' "$1"; }

# Debian's source packages, through a private apt configuration (deb-src lines of the
# machine's own Debian release), so the system's apt setup is left as it is.
apt_dir="$cache/apt"
apt_opts=()
setup_source_index() {
  # shellcheck disable=SC1091
  local codename
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources/debian-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o APT::Sandbox::User=root -o Acquire::Retries=2)
  apt-get "${apt_opts[@]}" -qq update
}

# Source versions of a package, newest first, less those the registry did not serve before.
source_versions() {
  local name="$1"
  apt-cache "${apt_opts[@]}" showsrc --only-source "$name" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u |
    while read -r v; do
      grep -qxF "$name=$v" "$apt_dir/unavailable" 2>/dev/null || echo "$v"
    done |
    sort -r -V
}

# Fetches and unpacks (with Debian's patches) source package $1 version $2 into $3.
fetch_source() {
  local name="$1" version="$2" dest="$3" dl
  dl="$(mktemp -d "$cache/tmp.XXXXXX")"
  if ! (cd "$dl" && apt-get "${apt_opts[@]}" -qq source --download-only "$name=$version" >/dev/null 2>&1); then
    echo "$name=$version" >>"$apt_dir/unavailable"
    rm -rf "$dl"
    return 1
  fi
  dpkg-source --no-check -x "$dl"/"${name}_${version#*:}.dsc" "$dest" >/dev/null
  rm -rf "$dl"
}

build_openssl() {
  local src="$1" prefix="$2"
  (
    cd "$src"
    # libcrypto only matters (the vault's scrypt, AES-GCM, SHA-256; the updater's Ed25519 and
    # BLAKE2b). Static, no engines or modules to load at run time.
    nice -n 10 ./Configure mingw64 --cross-compile-prefix="$triple-" --prefix="$prefix" \
      --libdir=lib no-shared no-module no-engine no-dso no-tests no-ui-console \
      CC=gcc-posix AR=gcc-ar-posix RANLIB=gcc-ranlib-posix >/dev/null
    nice -n 10 make -s -j"$jobs" build_libs >/dev/null
    make -s install_dev >/dev/null
  )
}

build_sqlite() {
  local src="$1" prefix="$2"
  (
    # The amalgamation is generated from the full source tree (tclsh on the build machine),
    # then compiled for the target.
    mkdir -p "$src/bld"
    cd "$src/bld"
    ../configure --disable-tcl --disable-readline >/dev/null
    nice -n 10 make -s sqlite3.c >/dev/null
    nice -n 10 "$triple-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
      -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -c sqlite3.c -o sqlite3.o
    mkdir -p "$prefix/lib" "$prefix/include"
    rm -f "$prefix/lib/libsqlite3.a"
    "$triple-gcc-ar-posix" rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h sqlite3ext.h "$prefix/include/"
  )
}

build_googletest() {
  local prefix="$1" work="$2"
  nice -n 10 cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
  nice -n 10 cmake --build "$work/googletest" -j"$jobs" >/dev/null
  cmake --install "$work/googletest" >/dev/null
}

install_json() {
  local prefix="$1"
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

# Finds or builds the prefix; prints its path.
windows_deps() {
  mkdir -p "$cache/windows-deps"
  setup_source_index
  local gcc gtest json base ossl sq prefix work start
  gcc="$(pkg_version g++-mingw-w64-x86-64-posix)"
  gtest="$(pkg_version googletest)"
  json="$(pkg_version nlohmann-json3-dev)"
  base="r${recipe}-gcc${gcc}-gtest${gtest}-json${json}"
  # The newest source versions the registry serves; an earlier build of them is reused.
  ossl="$(source_versions openssl | head -n1)"
  sq="$(source_versions sqlite3 | head -n1)"
  prefix="$cache/windows-deps/$(echo "$base-openssl$ossl-sqlite$sq" | tr '~+:' '___')"
  if [ -f "$prefix/.complete" ]; then
    log "dependencies cached in $prefix"
    echo "$prefix"
    return 0
  fi

  start=$(date +%s)
  work="$(mktemp -d "$cache/tmp.XXXXXX")"
  ossl=""
  for v in $(source_versions openssl); do
    if fetch_source openssl "$v" "$work/openssl"; then ossl="$v"; break; fi
    log "openssl $v is not served; trying an older one"
  done
  sq=""
  for v in $(source_versions sqlite3); do
    if fetch_source sqlite3 "$v" "$work/sqlite3"; then sq="$v"; break; fi
    log "sqlite3 $v is not served; trying an older one"
  done
  if [ -z "$ossl" ] || [ -z "$sq" ]; then
    log "no source of openssl or sqlite3 could be fetched"
    return 1
  fi
  prefix="$cache/windows-deps/$(echo "$base-openssl$ossl-sqlite$sq" | tr '~+:' '___')"
  if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    log "building OpenSSL $ossl (libcrypto) for Windows"
    build_openssl "$work/openssl" "$prefix"
    log "building SQLite $sq for Windows"
    build_sqlite "$work/sqlite3" "$prefix"
    log "building GoogleTest $gtest for Windows"
    build_googletest "$prefix" "$work"
    install_json "$prefix"
    printf 'openssl %s\nsqlite3 %s\ngoogletest %s\nnlohmann-json %s\nmingw-w64 g++ %s\n' \
      "$ossl" "$sq" "$gtest" "$json" "$gcc" >"$prefix/VERSIONS"
    touch "$prefix/.complete"
    log "dependencies built in $(($(date +%s) - start)) s: $prefix"
  fi
  rm -rf "$work"
  echo "$prefix"
}

install_packages
deps="$(windows_deps)"
[ "${1:-}" = "--deps" ] && { echo "$deps"; exit 0; }

webview2_sdk="$("$root/scripts/webview2-sdk.sh")"

win_ui="${TALVEX_WIN_UI:-}"
if [ -z "$win_ui" ]; then
  win_ui=OFF
  [ -f "$root/ui/node_modules/.package-lock.json" ] && win_ui=ON
fi
if [ "$win_ui" = "ON" ]; then
  ui_opts=(-DTALVEX_UI=ON)
else
  ui_opts=(-DTALVEX_UI=OFF)
  log "the window embeds the placeholder page (ui/node_modules is not installed:" \
    "scripts/setup.sh --deps installs it)"
fi
start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTALVEX_WINDOWS_DEPS="$deps" -DTALVEX_WEBVIEW2_SDK="$webview2_sdk" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVEX_PROFILE="$profile" -DTALVEX_TESTS=ON "${ui_opts[@]}" >/dev/null
nice -n 10 cmake --build "$build" -j"$jobs"
log "program build took $(($(date +%s) - start)) s ($build)"
