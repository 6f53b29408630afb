#!/usr/bin/env bash
# Release signing for Windows (scripts/release-sign.sh): the installer is signed for
# windows-x86_64 the way the updater checks it (minisign, version and platform in the trusted
# comment), and the program and the installer carry Authenticode signatures when a
# code-signing certificate is given. The certificate is a throw-away one made here.
#   tests/windows/release_sign_test.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: release_sign_test.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d /tmp/talvex-release-sign.XXXXXX)"
trap 'rm -rf "$work"' EXIT

passed=0 failed=0
check() {
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); echo "ok - $name"; else failed=$((failed + 1)); echo "not ok - $name"; fi
}

verifies() { osslsigncode verify -in "$1" -CAfile "$2" >/dev/null 2>&1; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/sign.key" -out "$work/sign.crt" -days 2 \
  -subj "/CN=TALVEX test code signing" -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
minisign -G -W -p "$work/minisign.pub" -s "$work/minisign.key" >/dev/null

# The program is signed before the installer that carries it is built.
cp "$build/talvex-update-probe.exe" "$work/program.exe"
"$root/scripts/release-sign.sh" authenticode --cert "$work/sign.crt" --key "$work/sign.key" \
  "$work/program.exe" >/dev/null
check "the program carries a valid Authenticode signature" \
  verifies "$work/program.exe" "$work/sign.crt"
mkdir -p "$work/pkg"
cp "$work/program.exe" "$work/pkg/talvex-update-probe.exe"
"$root/scripts/package-windows.sh" --version 1.5.0 --program talvex-update-probe.exe \
  --out "$work/setup.exe" "$work/pkg" >/dev/null

"$root/scripts/release-sign.sh" --version 1.5.0 --key "$work/minisign.key" --out "$work/feed" \
  --pubkey "$work/minisign.pub" --authenticode-cert "$work/sign.crt" \
  --authenticode-key "$work/sign.key" \
  --artifact windows-x86_64 "$work/setup.exe" "https://dl.example.com/setup.exe" >/dev/null
check "the installer carries a valid Authenticode signature" \
  verifies "$work/setup.exe" "$work/sign.crt"
check "the minisign signature covers the Authenticode-signed installer" \
  minisign -V -q -p "$work/minisign.pub" -m "$work/setup.exe" -x "$work/setup.exe.minisig"
comment="$(sed -n 's/^trusted comment: //p' "$work/setup.exe.minisig")"
check "the trusted comment names the version and the platform" \
  grep -qE '^version:1\.5\.0 platform:windows-x86_64 ' <<<"$comment"
check "the manifest's windows-x86_64 entry carries that signature" test \
  "$(jq -r '.platforms["windows-x86_64"].signature' "$work/feed/api/desktop/latest.json")" = \
  "$(base64 -w0 "$work/setup.exe.minisig")"
cp "$work/setup.exe" "$work/altered.exe"
printf 'X' | dd of="$work/altered.exe" bs=1 seek=2000 conv=notrunc status=none
check "an altered installer fails Authenticode verification" \
  eval '! verifies "$work/altered.exe" "$work/sign.crt"'
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/other.key" -out "$work/other.crt" -days 2 \
  -subj "/CN=someone else" >/dev/null 2>&1
check "the signature does not verify against another certificate" \
  eval '! verifies "$work/setup.exe" "$work/other.crt"'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
