#!/usr/bin/env bash
# Builds the Windows installer from a Windows build folder with Debian's NSIS (amd64-unicode).
#   scripts/package-windows.sh [--version V] [--program NAME] [--out FILE] BUILD_DIR
# The installer takes the program folder's files from the build: PROGRAM (default
# talvex-desktop-wallet.exe) and WebView2Loader.dll when the build has it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
version="" program="talvex-desktop-wallet.exe" out=""
while [ $# -gt 1 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "package-windows: unknown option $1" >&2; exit 2 ;;
  esac
done
build="$(cd "${1:?usage: package-windows.sh [options] BUILD_DIR}" && pwd)"
if [ -z "$version" ]; then
  version="$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' "$build/generated/talvex_config.h")"
fi
[ -n "$out" ] || out="$build/talvex-$version-setup.exe"
if [ ! -f "$build/$program" ]; then
  echo "package-windows: $build/$program is not built" >&2
  exit 1
fi

files=("$build/$program")
[ -f "$build/WebView2Loader.dll" ] && files+=("$build/WebView2Loader.dll")
list="$build/installer-files.nsh"
: >"$list"
: >"$list.uninstall"
# The build keeps its debug information (RelWithDebInfo); the installer carries the program
# without it (a fifth of the size). A file that carries an Authenticode signature is packed as
# it is: removing anything from it would break the signature.
stage="$build/installer-stage"
rm -rf "$stage" && mkdir -p "$stage"
signed() {
  command -v osslsigncode >/dev/null &&
    osslsigncode extract-signature -in "$1" -out "$stage/.signature" >/dev/null 2>&1
}
for f in "${files[@]}"; do
  staged="$stage/$(basename "$f")"
  if signed "$f"; then
    cp "$f" "$staged"
  else
    x86_64-w64-mingw32-strip --strip-debug -o "$staged" "$f"
  fi
  f="$staged"
  printf 'File "%s"\n' "$f" >>"$list"
  printf 'Delete "$INSTDIR\\%s"\n' "$(basename "$f")" >>"$list.uninstall"
done
makensis -V2 -DVERSION="$version" -DFILES="$list" -DPROGRAM="$program" -DOUTFILE="$out" \
  "$root/packaging/windows/installer.nsi" >&2
rm -rf "$stage"
echo "$out"
