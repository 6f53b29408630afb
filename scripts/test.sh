#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and runs every test: host tests (ctest), the demo network check,
# and the end-to-end tests in the real window. Exits non-zero if any part fails.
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
# Each of these starts the demo network it needs and stops it again.
run_part "demo network" "$root/devnet/test"
run_part "ui" bash -c "cd '$root/ui' && npm test --silent"

# The end-to-end tests share one demo network, started fresh here.
e2e() {
  "$root/devnet/start" || return 1
  local rc=0
  (cd "$root/tests/e2e" && TALVEX_HOST_BIN="$root/build/talvex-desktop-wallet" npm test --silent) || rc=$?
  "$root/devnet/stop" || rc=1
  return $rc
}
run_part "end-to-end" e2e

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test parts passed"
