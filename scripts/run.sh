#!/usr/bin/env bash
# Sets up, builds the wallet with the devnet profile, starts the local demo network and opens
# the wallet. Closing the window stops the demo network again. A demo network that is already
# running is used as it is (and left running); ports taken by anything else stop the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
. "$root/scripts/lib/env.sh"

"$root/scripts/setup.sh" --deps
# Before the build, so that a port held by another program is reported at once.
rc=0
state="$(node "$root/devnet/lib/probe.mjs")" || rc=$?
if [ $rc -ne 0 ]; then
  echo "run: the demo network cannot start, because its ports on 127.0.0.1 are in use:" >&2
  sed 's/^/  /' <<<"$state" >&2
  echo "run: stop what holds them (ss -ltnp shows it; devnet/stop ends a half-started demo network of this checkout) and run again; no wallet was opened" >&2
  exit 1
fi

cmake -S "$root" -B "$root/build-run" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVEX_PROFILE=devnet -DTALVEX_TESTS=OFF >/dev/null
cmake --build "$root/build-run" -j2

if [ "$state" = running ]; then
  echo "run: using the demo network that is already running"
else
  "$root/devnet/start" || { echo "run: the demo network did not start; not opening the wallet" >&2; exit 1; }
  trap '"$root/devnet/stop"' EXIT
fi
"$root/build-run/talvex-desktop-wallet"
