#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test the wallet, then
# builds. Safe to run again: installed packages and up-to-date node_modules are skipped.
#   scripts/setup.sh            dependencies + the test build (build/)
#   scripts/setup.sh --deps     dependencies only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

apt_packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libgtest-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth x11-utils dbus dbus-x11 at-spi2-core webkit2gtk-driver
  clang libclang-rt-14-dev minisign imagemagick fonts-wqy-microhei
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is needed (found $(node --version))" >&2
  exit 1
fi

# npm projects: install from their lock files when node_modules is missing or stale.
npm_install() {
  local dir="$1"
  [ -f "$dir/package.json" ] || return 0
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
for d in ui tests/e2e; do npm_install "$root/$d"; done
# The demo network installs its own packages and compiles its contracts.
"$root/devnet/setup"

[ "${1:-}" = "--deps" ] && exit 0

# The test build: the devnet profile, with the automation switch for end-to-end tests.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVEX_PROFILE=devnet -DTALVEX_AUTOMATION=ON -DTALVEX_TESTS=ON >/dev/null
cmake --build "$root/build" -j2
