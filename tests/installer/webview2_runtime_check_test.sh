#!/usr/bin/env bash
# The installer's WebView2 runtime check (packaging/windows/webview2_runtime.nsh) against the
# registry values the runtime documents, under Wine: a tiny silent installer built with the
# same include reports what the check found for each registry state.
#   tests/installer/webview2_runtime_check_test.sh [wine]
# Uses the caller's WINEPREFIX; the keys it writes are removed again.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
wine="${1:-wine}"
export WINEDEBUG=-all
work="$(mktemp -d)"
client='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
user_key="HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\$client"
machine_key="HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\$client"

clear_keys() {
  "$wine" reg delete "$user_key" /f >/dev/null 2>&1
  "$wine" reg delete "$machine_key" /f /reg:64 >/dev/null 2>&1
  return 0
}
trap 'clear_keys; rm -rf "$work"' EXIT

cat >"$work/probe.nsi" <<NSI
Unicode true
Target amd64-unicode
!include "LogicLib.nsh"
Var Passive
!include "$root/packaging/windows/webview2_runtime.nsh"
OutFile "probe.exe"
RequestExecutionLevel user
SilentInstall silent
Section
  StrCpy \$0 "r0"
  StrCpy \$1 "r1"
  Call TalvexWebView2RuntimeVersion
  Pop \$2
  Call TalvexWebView2RuntimeUsable
  Pop \$3
  FileOpen \$4 "\$EXEDIR\\result.txt" w
  FileWrite \$4 "[\$2] \$3 \$0 \$1"
  FileClose \$4
SectionEnd
; Compiled, never run here: it asks the user (and skips itself when silent).
Function .onGUIEnd
  !insertmacro TALVEX_CHECK_WEBVIEW2_RUNTIME
FunctionEnd
NSI
if ! (cd "$work" && makensis -V2 probe.nsi >"$work/makensis.log" 2>&1); then
  cat "$work/makensis.log"
  echo "0 passed, 1 failed"
  exit 1
fi

passed=0
failed=0
# case name | user pv | machine pv | expected "[version] usable" (registers untouched: r0 r1)
check() {
  local name="$1" user="$2" machine="$3" expected="$4" got
  clear_keys
  [ -n "$user" ] && "$wine" reg add "$user_key" /v pv /d "$user" /f >/dev/null 2>&1
  [ -n "$machine" ] && "$wine" reg add "$machine_key" /v pv /d "$machine" /f /reg:64 >/dev/null 2>&1
  rm -f "$work/result.txt"
  (cd "$work" && timeout 120 "$wine" probe.exe >/dev/null 2>&1)
  got="$(cat "$work/result.txt" 2>/dev/null)"
  if [ "$got" = "$expected r0 r1" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: got '$got', expected '$expected r0 r1'"
  fi
}
check "no runtime" "" "" "[] 0"
check "per user" "120.0.2210.91" "" "[120.0.2210.91] 1"
check "per machine" "" "131.0.2903.40" "[131.0.2903.40] 1"
check "exactly the minimum" "" "110.0.1587.40" "[110.0.1587.40] 1"
check "too old" "109.0.1518.78" "" "[109.0.1518.78] 0"
check "machine marker 0.0.0.0, user install" "120.0.2210.91" "0.0.0.0" "[120.0.2210.91] 1"
check "machine marker 0.0.0.0 only" "" "0.0.0.0" "[] 0"
check "user marker 0.0.0.0 only" "0.0.0.0" "" "[] 0"
check "machine wins over user" "109.0.1518.78" "131.0.2903.40" "[131.0.2903.40] 1"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
