#!/usr/bin/env bash
# The Windows part of the tests, on this Linux machine: the cross-build, then the Windows
# programs under Wine.
#   scripts/test-windows.sh build       scripts/build-windows.sh (dependencies cached)
#   scripts/test-windows.sh host        the host tests through ctest, Wine as the emulator
#                                       (tests labelled real-windows are left out: they need
#                                       Windows itself, see docs/WINDOWS.md)
#   scripts/test-windows.sh bridge      talvex-bridge.exe end to end (tests/windows/*.test.mjs)
#   scripts/test-windows.sh installer   release signing, then the installer and the updater
#                                       under Wine and Xvfb in a private network namespace
#   scripts/test-windows.sh             all of them, in that order
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALVEX_WIN_BUILD:-$root/build-windows}"
export TALVEX_WIN_BUILD="$build"
# shellcheck source=tests/windows/wine-env.sh
. "$root/tests/windows/wine-env.sh"

part_build() { "$root/scripts/build-windows.sh"; }

part_host() {
  wine_env_start || return 1
  local rc=0
  ctest --test-dir "$build" -j2 --output-on-failure --timeout 300 -LE real-windows || rc=$?
  wine_env_stop
  return $rc
}

part_bridge() {
  wine_env_start || return 1
  local rc=0
  node --test "$root/tests/windows/" || rc=$?
  wine_env_stop
  return $rc
}

part_installer() {
  "$root/tests/windows/release_sign_test.sh" "$build" || return 1
  # The feed double listens on loopback ports: in a namespace of its own, as the other
  # developers' and CI's demo networks use the same machine.
  unshare -n bash -c 'ip link set lo up && "$0" "$1"' "$root/tests/windows/update_e2e.sh" "$build"
}

case "${1:-all}" in
  build) part_build ;;
  host) part_host ;;
  bridge) part_bridge ;;
  installer) part_installer ;;
  all)
    rc=0
    part_build || exit 1
    for p in part_host part_bridge part_installer; do "$p" || rc=1; done
    exit $rc
    ;;
  *) echo "usage: scripts/test-windows.sh [build|host|bridge|installer]" >&2; exit 2 ;;
esac
