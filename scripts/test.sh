#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and runs every test: host tests (ctest), the demo network check,
# the end-to-end tests in the real window, and the Windows program under Wine. Exits non-zero
# if any part fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/setup.sh" || { echo "setup failed" >&2; exit 1; }

failed=()
run_part() {
  local name="$1"; shift
  echo
  echo "=== $name ==="
  if ! "$@"; then failed+=("$name"); fi
}

run_part "host tests" ctest --test-dir "$root/build" -j2 --output-on-failure --timeout 300
# The host tests again under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
# audio handler under ThreadSanitizer (host-only builds: the placeholder page is embedded).
sanitized() {
  local kind="$1" dir="$2"; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVEX_UI=OFF \
    -DTALVEX_SANITIZE="$kind" >/dev/null || return 1
  cmake --build "$dir" -j2 --target "$@" || return 1
}
asan() {
  sanitized address,undefined "$root/build-asan" history_test bridge_test platform_test \
    vault_format_test vault_test audio_container_test audio_bridge_test update_test \
    talvex-bridge update_restart_probe || return 1
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" -j2 --output-on-failure --timeout 600 \
    -E '_NOT_BUILT'
}
tsan() {
  sanitized thread "$root/build-tsan" audio_concurrency_test talvex-bridge || return 1
  TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/audio_concurrency_test"
}
run_part "host tests (address, undefined)" asan
run_part "audio handler (thread)" tsan

# Each of these starts the demo network it needs and stops it again.
run_part "demo network" "$root/devnet/test"
run_part "ui" bash -c "cd '$root/ui' && npm test --silent"

# The release the update test installs: the same program built as 1.5.0 with the test build's
# feed key (the key pair lives in build/update-key/).
next_release() {
  local dir="$root/build-next"
  mkdir -p "$dir"
  node -e '
    const fs = require("fs");
    const [src, pub, out] = process.argv.slice(1);
    const p = JSON.parse(fs.readFileSync(src, "utf8"));
    p.app.version = "1.5.0";
    p.update.pubkey = fs.readFileSync(pub).toString("base64");
    fs.writeFileSync(out, JSON.stringify(p, null, 2));
  ' "$root/config/devnet.json" "$root/build/update-key/minisign.pub" "$dir/profile-1.5.0.json" || return 1
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEX_TESTS=OFF \
    -DTALVEX_AUTOMATION=ON -DTALVEX_PROFILE_PATH="$dir/profile-1.5.0.json" >/dev/null || return 1
  cmake --build "$dir" -j2 --target talvex-desktop-wallet
}

# The end-to-end tests share one demo network, started fresh here.
e2e() {
  next_release || return 1
  "$root/devnet/start" || return 1
  local rc=0
  (cd "$root/tests/e2e" && TALVEX_HOST_BIN="$root/build/talvex-desktop-wallet" \
    TALVEX_NEXT_BIN="$root/build-next/talvex-desktop-wallet" npm test --silent) || rc=$?
  "$root/devnet/stop" || rc=1
  return $rc
}
run_part "end-to-end" e2e

# The Windows program: cross-built with mingw-w64 (dependencies cached outside the checkout),
# its host tests and the bridge driver under Wine, the installer and the updater under Wine.
run_part "windows: cross-build" "$root/scripts/test-windows.sh" build
run_part "windows: host tests (wine)" "$root/scripts/test-windows.sh" host
run_part "windows: bridge end to end (wine)" "$root/scripts/test-windows.sh" bridge
run_part "windows: installer, signing and update (wine)" "$root/scripts/test-windows.sh" installer

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test parts passed"
