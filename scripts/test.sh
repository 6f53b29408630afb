#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and runs every test: the scripts' own, host tests (ctest), the demo
# network check, the UI's, a release with its Debian package installed and removed again, the
# end-to-end tests in the real window, and the Windows program under Wine. Exits non-zero if any
# part fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
. "$root/scripts/lib/env.sh"

"$root/scripts/setup.sh" || { echo "setup failed" >&2; exit 1; }

failed=()
run_part() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  if ! "$@"; then failed+=("$name"); fi
}

run_part "scripts" node --test --test-reporter=spec "$root"/scripts/lib/*.test.js
run_part "host tests" ctest --test-dir "$root/build" -j2 --output-on-failure --timeout 300
# The host tests again under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
# audio handler under ThreadSanitizer (host-only builds: the placeholder page is embedded).
sanitized() {
  local kind="$1" dir="$2"; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVEX_UI=OFF \
    -DTALVEX_SANITIZE="$kind" >/dev/null || return 1
  cmake --build "$dir" -j2 --target "$@" || return 1
}
# Every host test labelled "host" (all of them unless tests/CMakeLists.txt says why not).
asan() {
  sanitized address,undefined "$root/build-asan" talvex_tests || return 1
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" -j2 --output-on-failure --timeout 600 -L host \
    --no-tests=error
}
tsan() {
  sanitized thread "$root/build-tsan" audio_concurrency_test talvex-bridge || return 1
  TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/audio_concurrency_test"
}
run_part "host tests (address, undefined)" asan
run_part "audio handler (thread)" tsan
# A short pass of every fuzz target from its seeds (scripts/fuzz.sh; long runs use --time/--runs).
run_part "fuzz (short)" "$root/scripts/fuzz.sh" --time 20

# Each of these starts the demo network it needs and stops it again.
run_part "demo network" "$root/devnet/test"
run_part "ui" bash -c "cd '$root/ui' && npm test --silent"

# The Windows program, cross-built with mingw-w64 (dependencies cached outside the checkout),
# here so that the release below carries its installer; its tests run at the end.
win_build="${TALVEX_WIN_BUILD:-$root/build-windows}"
run_part "windows: cross-build" "$root/scripts/test-windows.sh" build

# A release 1.5.0 of the devnet profile, signed with the test build's feed key (the key pair
# lives in build/update-key/), as the release script makes one: the Debian package, the
# program the updater installs, the Windows installer (TALVEX_WINDOWS_INSTALLER, else one made
# from the cross-build above), their signatures and the feed manifest. Its feed serves the
# artifacts from 127.0.0.1:18602.
release_dir="$root/build-release/out"
release() {
  rm -rf "$release_dir"
  local installer="${TALVEX_WINDOWS_INSTALLER:-}"
  if [ -z "$installer" ] && [ -f "$win_build/talvex-desktop-wallet.exe" ]; then
    installer="$root/build-release/talvex-1.5.0-setup.exe"
    mkdir -p "$root/build-release"
    "$root/scripts/package-windows.sh" --version 1.5.0 --out "$installer" "$win_build" \
      >/dev/null || return 1
  fi
  "$root/scripts/release.sh" --version 1.5.0 --profile devnet --automation \
    --key "$root/build/update-key/minisign.key" --pubkey "$root/build/update-key/minisign.pub" \
    --base-url http://127.0.0.1:18602/artifacts --out "$release_dir" \
    --windows-installer "$installer" --notes "Release built by scripts/test.sh"
}
run_part "release" release
# The release's files, and its package installed on this machine, started and purged again.
run_part "package" env TALVEX_RELEASE="$release_dir" node --test --test-reporter=spec "$root"/tests/package/*.test.mjs

# The end-to-end tests share one demo network, started fresh here.
e2e() {
  "$root/devnet/start" || return 1
  local rc=0
  (cd "$root/tests/e2e" && TALVEX_HOST_BIN="$root/build/talvex-desktop-wallet" \
    TALVEX_RELEASE="$release_dir" npm test --silent) || rc=$?
  "$root/devnet/stop" || rc=1
  return $rc
}
run_part "end-to-end" e2e

# The Windows program built above: its host tests and the bridge driver under Wine, the
# installer and the updater under Wine.
run_part "windows: host tests (wine)" "$root/scripts/test-windows.sh" host
run_part "windows: bridge end to end (wine)" "$root/scripts/test-windows.sh" bridge
run_part "windows: installer, signing and update (wine)" "$root/scripts/test-windows.sh" installer

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test parts passed"
