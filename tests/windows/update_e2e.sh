#!/usr/bin/env bash
# The Windows installer and the Windows updater under Wine, against the update feed double on
# loopback (run it inside a private network namespace: scripts/test-windows.sh does).
#   tests/windows/update_e2e.sh BUILD_DIR
# The window cannot run under Wine: the installers install talvex-update-probe.exe in its
# place, a program that drives the host's own update library (tests/windows/update_probe.cpp).
#  1. the 1.4.1 installer installs per user: files, Start-menu entry, Add/Remove entry (HKCU)
#  2. the updater refuses a tampered installer, another platform's, and an older signed one,
#     and reports an older feed as up to date (also when the first endpoint stalls past the
#     manifest time limit); none of these changes the installation
#  3. with the first endpoint answering 404, it finds 1.5.0 on the second, downloads with
#     progress, verifies, starts the installer in passive mode ("/P"): 1.5.0 is installed and
#     the program is started again; the installer file is gone after the next check
#  4. a signed file that is no program fails to start, and is removed at once
#  5. the uninstaller removes the files, the Start-menu entry and the Add/Remove entry
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: update_e2e.sh BUILD_DIR}" && pwd)"
# shellcheck source=tests/windows/wine-env.sh
. "$root/tests/windows/wine-env.sh"

passed=0 failed=0
check() {  # check NAME COMMAND...
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok - $name"; else failed=$((failed + 1)); echo "not ok - $name"; fi
}

work="$(mktemp -d /tmp/talvex-update-e2e.XXXXXX)"
feed_pid="" xvfb_pid=""
cleanup() {
  [ -n "$feed_pid" ] && kill "$feed_pid" 2>/dev/null
  wine_env_stop
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The installer's progress window needs a display.
exec 9>"$work/display"
Xvfb -displayfd 9 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
# Wine's sockets are made by the wineserver, so they live in the server's network namespace: a
# server of this prefix started outside this namespace would never reach the feed here.
wine_env_stop
wine_env_start || exit 1

localappdata="$(wine_unix_path "$("$WINE" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")"
tempdir="$(wine_unix_path "$("$WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")"
appdata="$(wine_unix_path "$("$WINE" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")"
install_dir="$localappdata/Programs/TALVEX Treasury Terminal"
start_menu="$appdata/Microsoft/Windows/Start Menu/Programs/TALVEX Treasury Terminal.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\talvex-desktop-wallet'
installed_version() {
  "$WINE" reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
    sed -n 's/.*DisplayVersion[[:space:]]*REG_SZ[[:space:]]*//p'
}
# A previous run's installation would hide what this one does.
[ -x "$install_dir/uninstall.exe" ] && "$WINE" "$install_dir/uninstall.exe" /S >/dev/null 2>&1
"$WINE" reg delete "$uninstall_key" /f >/dev/null 2>&1
rm -rf "$install_dir" "$tempdir"/talvex-update-*-setup.exe

# --- installers and signatures --------------------------------------------------------------
minisign -G -W -p "$work/minisign.pub" -s "$work/minisign.key" >/dev/null
pubkey="$(base64 -w0 "$work/minisign.pub")"
mkdir -p "$work/artifacts"
for v in 1.4.1 1.5.0; do
  "$root/scripts/package-windows.sh" --version "$v" --program talvex-update-probe.exe \
    --out "$work/artifacts/setup-$v.exe" "$build" >/dev/null || { echo "makensis failed"; exit 1; }
done
ls -l "$work/artifacts"

# 1. A fresh per-user install.
"$WINE" "$work/artifacts/setup-1.4.1.exe" /S >/dev/null 2>&1
check "1.4.1 installs the program per user" test -f "$install_dir/talvex-update-probe.exe"
check "the uninstaller is installed" test -f "$install_dir/uninstall.exe"
check "the installed program carries no debug information" \
  eval '! x86_64-w64-mingw32-objdump -h "$install_dir/talvex-update-probe.exe" | grep -q debug_info'
check "  ... while the build's program keeps it" \
  eval 'x86_64-w64-mingw32-objdump -h "$build/talvex-update-probe.exe" | grep -q debug_info'

check "a Start-menu entry" test -f "$start_menu"
check "the Add/Remove entry under HKCU says 1.4.1" test "$(installed_version)" = "1.4.1"

# --- the feed -------------------------------------------------------------------------------
node "$root/devnet/update-feed/server.mjs" --ports 0,0 --root "$work/artifacts" >"$work/feed.out" &
feed_pid=$!
for _ in $(seq 100); do grep -q ports "$work/feed.out" 2>/dev/null && break; sleep 0.1; done
read -r port1 port2 < <(node -e 'const p=JSON.parse(require("fs").readFileSync(process.argv[1],"utf8").split("\n")[0]).ports;console.log(p[0],p[1])' "$work/feed.out")
base="http://127.0.0.1:$port2/artifacts"
serve() {  # serve PORT MANIFEST_JSON | serve PORT 404
  if [ "$2" = 404 ]; then
    curl -s -X POST "http://127.0.0.1:$1/__admin/state" -d '{"mode":"404"}' >/dev/null
  else
    curl -s -X POST "http://127.0.0.1:$1/__admin/state" -d "{\"mode\":\"serve\",\"manifest\":$2}" >/dev/null
  fi
}
# sign FILE VERSION PLATFORM -> Base64 of the .minisig, as release-sign.sh writes it.
sign() {
  local out="$work/feed-$RANDOM"
  "$root/scripts/release-sign.sh" --version "$2" --key "$work/minisign.key" --out "$out" \
    --pubkey "$work/minisign.pub" --artifact "$3" "$1" "$base/$(basename "$1")" >/dev/null || return 1
  jq -r ".platforms[\"$3\"].signature" "$out/api/desktop/latest.json"
}
manifest() {  # manifest VERSION FILE SIGNATURE
  jq -cn --arg v "$1" --arg u "$base/$(basename "$2")" --arg s "$3" \
    '{version: $v, notes: "Windows update test", pub_date: "2026-12-01T00:00:00Z",
      platforms: {"windows-x86_64": {url: $u, signature: $s}}}'
}
probe() {  # probe [CURRENT] -> output in $work/probe.out, status in $probe_status
  "$WINE" "$install_dir/talvex-update-probe.exe" install --current "${1:-1.4.1}" --key "$pubkey" \
    "http://127.0.0.1:$port1/api/desktop/latest.json" \
    "http://127.0.0.1:$port2/download/desktop/latest.json" >"$work/probe.out" 2>&1 </dev/null
  probe_status=$?
  tr -d '\r' <"$work/probe.out" >"$work/probe.txt"
}
says() { grep -q -- "$1" "$work/probe.txt" || { echo "  expected '$1' in:"; sed 's/^/    /' "$work/probe.txt"; return 1; }; }
no_installer_left() { ! ls "$tempdir"/talvex-update-*-setup.exe >/dev/null 2>&1; }

# 2. Refusals.
good_sig="$(sign "$work/artifacts/setup-1.5.0.exe" 1.5.0 windows-x86_64)"
cp "$work/artifacts/setup-1.5.0.exe" "$work/artifacts/tampered.exe"
printf '\x00' | dd of="$work/artifacts/tampered.exe" bs=1 seek=4000 conv=notrunc status=none
cp "$work/artifacts/setup-1.5.0.exe" "$work/artifacts/linux.exe"
linux_sig="$(sign "$work/artifacts/linux.exe" 1.5.0 linux-x86_64)"
cp "$work/artifacts/setup-1.5.0.exe" "$work/artifacts/old.exe"
old_sig="$(sign "$work/artifacts/old.exe" 1.4.0 windows-x86_64)"
serve "$port1" 404

serve "$port2" "$(manifest 1.5.0 "$work/artifacts/tampered.exe" "$good_sig")"
probe
check "a tampered installer is refused" says "install failed: "
check "  ... by its signature" says "signature"
serve "$port2" "$(manifest 1.5.0 "$work/artifacts/linux.exe" "$linux_sig")"
probe
check "another platform's signed file is refused" says "is for linux-x86_64, this program is windows-x86_64"
serve "$port2" "$(manifest 1.5.0 "$work/artifacts/old.exe" "$old_sig")"
probe
check "an older signed release offered as 1.5.0 is refused" says "signed release is version 1.4.0"
serve "$port2" "$(manifest 1.4.0 "$work/artifacts/old.exe" "$old_sig")"
probe
check "an older feed release is no update" test "$probe_status" -eq 3
# WinHTTP's limit on a manifest request (3.5 s in all): a first endpoint that holds the request
# is left for the second.
curl -s -X POST "http://127.0.0.1:$port1/__admin/state" -d '{"mode":"stall","stallMs":9000}' >/dev/null
started_ms=$(date +%s%3N)
probe
elapsed_ms=$(($(date +%s%3N) - started_ms))
check "a stalled first endpoint is left after the manifest time limit ($elapsed_ms ms)" \
  test "$probe_status" -eq 3 -a "$elapsed_ms" -ge 3400 -a "$elapsed_ms" -lt 8500
# The manifest size cap (1 MiB), and a failure status, in WinHTTP's words.
node -e 'process.stdout.write(JSON.stringify({mode: "serve", body: " ".repeat(1100000) + "{}"}))' |
  curl -s -X POST "http://127.0.0.1:$port1/__admin/state" --data-binary @- >/dev/null
serve "$port2" 404
probe
check "a manifest over the size cap and a 404 fail the check" \
  says "latest.json: answer larger than 1048576 bytes; http://127.0.0.1:$port2/download/desktop/latest.json: HTTP status 404"
serve "$port1" 404
check "nothing refused was installed" test "$(installed_version)" = "1.4.1"
check "no refused download is left in the temp folder" no_installer_left

# 3. The good release, the first endpoint answering 404.
serve "$port2" "$(manifest 1.5.0 "$work/artifacts/setup-1.5.0.exe" "$good_sig")"
size="$(stat -c %s "$work/artifacts/setup-1.5.0.exe")"
rm -f "$install_dir/started.txt"
probe
check "the update is found on the second endpoint" says "found 1.5.0"
check "the download reports its length" says "started $size"
check "the download reports every byte" says "finished $size"
check "the probe ended by starting the installer" test "$probe_status" -eq 0
for _ in $(seq 600); do [ -f "$install_dir/started.txt" ] && break; sleep 0.1; done
check "the passive installer installed 1.5.0" test "$(installed_version)" = "1.5.0"
check "the passive installer started the program again" grep -q started "$install_dir/started.txt"
# The installer ends a moment after it has started the program: a check after that removes it.
for _ in $(seq 15); do
  probe 1.5.0
  no_installer_left && break
  sleep 1
done
check "1.5.0 is up to date now" test "$probe_status" -eq 3
check "the finished installer is removed by a check after it ended" no_installer_left

# 4. A signed file that is no program: the start fails and the file goes at once.
printf 'not a program' >"$work/artifacts/broken.exe"
broken_sig="$(sign "$work/artifacts/broken.exe" 1.5.1 windows-x86_64)"
serve "$port2" "$(manifest 1.5.1 "$work/artifacts/broken.exe" "$broken_sig")"
probe 1.5.0
check "an installer that cannot start fails the install" says "cannot start the installer"
check "  ... and is removed at once" no_installer_left
check "  ... and 1.5.0 stays installed" test "$(installed_version)" = "1.5.0"

# 5. Uninstall.
"$WINE" "$install_dir/uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 100); do [ -f "$install_dir/talvex-update-probe.exe" ] || break; sleep 0.1; done
check "the uninstaller removes the program" test ! -f "$install_dir/talvex-update-probe.exe"
check "  ... the Start-menu entry" test ! -f "$start_menu"
check "  ... and the Add/Remove entry" test -z "$(installed_version)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
