#!/usr/bin/env bash
# Restores the WebView2 SDK (NuGet package Microsoft.Web.WebView2, the version pinned in
# scripts/webview2/WebView2Sdk.csproj) with the dotnet client into a cache outside the
# checkout, keyed by that version, and prints the SDK's native folder (include/, x64/...).
# The machine's NuGet configuration decides where packages come from.
#   ${TALVEX_CACHE:-$HOME/.cache/talvex}/webview2/<version>/native
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
project="$root/scripts/webview2/WebView2Sdk.csproj"
cache="${TALVEX_CACHE:-$HOME/.cache/talvex}"

log() { echo "webview2-sdk: $*" >&2; }

version="$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$project")"
[ -n "$version" ] || { log "no pinned version in $project"; exit 1; }
dest="$cache/webview2/$version"
if [ -f "$dest/.complete" ]; then
  echo "$dest/native"
  exit 0
fi

command -v dotnet >/dev/null || { log "the dotnet client is needed to restore the SDK"; exit 1; }
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
# Any installed .NET SDK will do: the project only restores, for the SDK's own framework.
framework="net$(dotnet --version | cut -d. -f1).0"
mkdir -p "$cache/webview2"
work="$(mktemp -d "$cache/webview2/restore.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$project" "$work/"
log "restoring Microsoft.Web.WebView2 $version"
if ! dotnet restore "$work/$(basename "$project")" --packages "$work/packages" \
  -p:TalvexTargetFramework="$framework" -nologo -v:q >"$work/restore.log" 2>&1; then
  cat "$work/restore.log" >&2
  log "restore failed"
  exit 1
fi
package="$work/packages/microsoft.web.webview2/$version"
for f in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll; do
  [ -f "$package/$f" ] || { log "the package has no $f"; exit 1; }
done
rm -rf "$dest"
mkdir -p "$dest"
cp -r "$package/build/native" "$dest/native"
cp "$package/LICENSE.txt" "$dest/" 2>/dev/null || true
touch "$dest/.complete"
log "SDK in $dest/native"
echo "$dest/native"
