#!/usr/bin/env bash
# Sets up, builds the wallet with the devnet profile, starts the local demo network and opens
# the wallet. Closing the window stops the demo network again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/setup.sh" --deps
cmake -S "$root" -B "$root/build-run" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVEX_PROFILE=devnet -DTALVEX_TESTS=OFF >/dev/null
cmake --build "$root/build-run" -j2

if "$root/devnet/start"; then
  trap '"$root/devnet/stop"' EXIT
else
  echo "run: the demo network did not start here (already running?); opening the wallet anyway" >&2
fi
"$root/build-run/talvex-desktop-wallet"
