#!/usr/bin/env bash
# Builds and signs one release: the Debian package, the Linux program that the updater installs
# and, when given, the Windows installer, each signed for its platform, and the feed manifest.
#
#   scripts/release.sh --version 1.5.0 --key minisign.key --pubkey minisign.pub \
#       --base-url https://download.example.com/download/desktop --out release/ \
#       [--windows-installer PATH] [--profile production|devnet] [--automation] \
#       [--notes TEXT | --notes-file FILE] [--pub-date RFC3339] [--build-dir DIR]
#
# The program is built from the profile (config/<profile>.json, production by default) with the
# release's version and the feed key --pubkey, in --build-dir (default build-release/).
# --automation makes a test release that WebDriver can drive. Written to <out>:
#   artifacts/talvex-wallet_<v>_<arch>.deb                 platform linux-x86_64-deb
#   artifacts/talvex-desktop-wallet-<v>-linux-x86_64       platform linux-x86_64
#   artifacts/<the Windows installer's name>                platform windows-x86_64
#   each with <file>.minisig beside it (scripts/release-sign.sh), and the manifest
#   download/desktop/latest.json = api/desktop/latest.json, whose entries point to
#   <base-url>/<file name>.
# The Windows installer comes from scripts/build-windows.sh; without --windows-installer (or
# when its file is missing) it is left out of the release with a message.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/lib/env.sh"

usage() { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

version="" key="" pubkey="" base_url="" out="" windows_installer="" profile=production
automation=OFF build="$root/build-release" sign_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --pubkey) pubkey="$2"; shift 2 ;;
    --base-url) base_url="${2%/}"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --windows-installer) windows_installer="$2"; shift 2 ;;
    --profile) profile="$2"; shift 2 ;;
    --automation) automation=ON; shift ;;
    --build-dir) build="$2"; shift 2 ;;
    --notes|--notes-file|--pub-date) sign_args+=("$1" "$2"); shift 2 ;;
    -h|--help) usage ;;
    *) echo "release: unknown argument $1" >&2; usage ;;
  esac
done
[[ -n "$version" && -n "$key" && -n "$pubkey" && -n "$base_url" && -n "$out" ]] || usage
[[ -f "$root/config/$profile.json" ]] || { echo "release: no profile config/$profile.json" >&2; exit 2; }
[[ -f "$key" && -f "$pubkey" ]] || { echo "release: no key file $key or $pubkey" >&2; exit 2; }
for tool in cmake cpack jq minisign; do
  command -v "$tool" >/dev/null || { echo "release: $tool not found (scripts/setup.sh installs it)" >&2; exit 1; }
done
# The profile takes MAJOR.MINOR.PATCH; the build stops on anything else.
plain_version="${version#v}"
arch="$(uname -m)"
artifacts="$out/artifacts"
mkdir -p "$build" "$artifacts"

## Linux: the program and the Debian package, from one build.
profile_file="$build/profile-$plain_version.json"
jq --arg v "$plain_version" --arg k "$(base64 -w0 "$pubkey")" \
  '.app.version = $v | .update.pubkey = $k' "$root/config/$profile.json" >"$profile_file.new"
# An unchanged profile keeps its time stamp, so a second run does not rebuild the UI.
if cmp -s "$profile_file.new" "$profile_file"; then rm "$profile_file.new"; else mv "$profile_file.new" "$profile_file"; fi
pub_date=""
for ((i = 0; i < ${#sign_args[@]}; i += 2)); do
  [[ "${sign_args[i]}" == --pub-date ]] && pub_date="${sign_args[i+1]}"
done
release_date="${pub_date:0:10}"
[[ -n "$release_date" ]] || release_date="$(date -u +%Y-%m-%d)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEX_TESTS=OFF \
  -DTALVEX_PROFILE_PATH="$profile_file" -DTALVEX_PACKAGE=ON -DTALVEX_AUTOMATION="$automation" \
  -DTALVEX_RELEASE_DATE="$release_date" >/dev/null
cmake --build "$build" -j2
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/package/talvex-wallet_"$plain_version"_*.deb)
[[ -f "${deb[0]}" ]] || { echo "release: cpack wrote no package into $build/package" >&2; exit 1; }
program="$artifacts/talvex-desktop-wallet-$plain_version-linux-$arch"
cp "${deb[0]}" "$artifacts/"
cp "$build/talvex-desktop-wallet" "$program"
chmod 0755 "$program"
sign_args+=(--artifact "linux-$arch" "$program" "$base_url/$(basename "$program")")
sign_args+=(--artifact "linux-$arch-deb" "$artifacts/$(basename "${deb[0]}")"
  "$base_url/$(basename "${deb[0]}")")

## Windows: the installer that scripts/build-windows.sh builds. Anything that changes its bytes
## (an Authenticode signature) belongs in this section, before the minisign signature below.
if [[ -n "$windows_installer" && -f "$windows_installer" ]]; then
  installer="$artifacts/$(basename "$windows_installer")"
  cp "$windows_installer" "$installer"
  sign_args+=(--artifact windows-x86_64 "$installer" "$base_url/$(basename "$installer")")
else
  echo "release: no Windows installer${windows_installer:+ at $windows_installer} (scripts/build-windows.sh builds it; pass --windows-installer PATH): the release has none"
fi

## Signatures for the updater, and the feed manifest.
"$root/scripts/release-sign.sh" --version "$version" --key "$key" --pubkey "$pubkey" --out "$out" \
  "${sign_args[@]}"
echo "release: $version in $out:"
(cd "$artifacts" && ls -1)
