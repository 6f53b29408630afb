#!/usr/bin/env bash
# Signs release artifacts with minisign and writes the update manifest for both feed endpoints.
#
#   scripts/release-sign.sh --version 1.5.0 --key path/to/minisign.key --out feed/ \
#       --artifact linux-x86_64 build/talvex-desktop-wallet https://download.example.com/... \
#       [--artifact windows-x86_64 setup.exe URL] [--notes TEXT | --notes-file FILE] \
#       [--pub-date RFC3339] [--pubkey minisign.pub] [--legacy]
#
# Each artifact gets FILE.minisig beside it, signed prehashed (minisign's default; --legacy
# signs the whole file instead, for old verifiers) with the trusted comment
# "version:<v> timestamp:<unix> file:<name>". The host refuses an artifact whose signed
# version differs from the manifest's, so a signature cannot be reused for another release.
# The manifest is written to <out>/download/desktop/latest.json and
# <out>/api/desktop/latest.json, the paths of the two feed endpoints. With --pubkey each
# signature is checked with minisign -V before the manifest is written.
#
# Windows (Authenticode, so SmartScreen and virus scanners see a known publisher): with
# --authenticode-cert CERT.pem --authenticode-key KEY.pem every windows-x86_64 artifact is
# signed with osslsigncode before its minisign signature is made (the updater verifies the
# final bytes). The program inside the installer is signed before the installer is built:
#   scripts/release-sign.sh authenticode --cert CERT.pem --key KEY.pem FILE...   (in place)
set -euo pipefail

# --- Windows: Authenticode --------------------------------------------------------------------
# Signs FILE in place (SHA-256, the product's name); checks the result with osslsigncode verify
# against the certificate itself when it is self-signed, else just that a signature is there.
authenticode_sign() {
  local cert="$1" key="$2" file="$3"
  command -v osslsigncode >/dev/null || { echo "release-sign: osslsigncode not found" >&2; return 1; }
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "TALVEX Treasury Terminal" \
    -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
  osslsigncode verify -in "$file" -CAfile "$cert" >/dev/null 2>&1 ||
    osslsigncode extract-signature -in "$file" -out /dev/null >/dev/null
}
if [[ "${1:-}" == "authenticode" ]]; then
  shift
  cert="" akey=""
  while [[ $# -gt 0 && "$1" == --* ]]; do
    case "$1" in
      --cert) cert="$2"; shift 2 ;;
      --key) akey="$2"; shift 2 ;;
      *) echo "release-sign: unknown argument $1" >&2; exit 2 ;;
    esac
  done
  [[ -n "$cert" && -n "$akey" && $# -gt 0 ]] || { echo "usage: release-sign.sh authenticode --cert C --key K FILE..." >&2; exit 2; }
  for f in "$@"; do authenticode_sign "$cert" "$akey" "$f"; done
  echo "release-sign: Authenticode-signed $# file(s)"
  exit 0
fi
# -----------------------------------------------------------------------------------------------

usage() { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

version="" key="" out="" notes="" notes_file="" pub_date="" pubkey="" legacy=0
ac_cert="" ac_key=""
platforms=() files=() urls=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --notes) notes="$2"; shift 2 ;;
    --notes-file) notes_file="$2"; shift 2 ;;
    --pub-date) pub_date="$2"; shift 2 ;;
    --pubkey) pubkey="$2"; shift 2 ;;
    --legacy) legacy=1; shift ;;
    --authenticode-cert) ac_cert="$2"; shift 2 ;;
    --authenticode-key) ac_key="$2"; shift 2 ;;
    --artifact)
      [[ $# -ge 4 ]] || usage
      platforms+=("$2"); files+=("$3"); urls+=("$4"); shift 4 ;;
    -h|--help) usage ;;
    *) echo "release-sign: unknown argument $1" >&2; usage ;;
  esac
done
[[ -n "$version" && -n "$key" && -n "$out" && ${#files[@]} -gt 0 ]] || usage
# The form the host reads: a semantic version, optionally with a leading "v".
num='(0|[1-9][0-9]*)'
ident='[0-9A-Za-z-]+'
pre_ident="(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)"
semver="^v?${num}\\.${num}\\.${num}(-${pre_ident}(\\.${pre_ident})*)?(\\+${ident}(\\.${ident})*)?$"
if ! [[ "$version" =~ $semver ]]; then
  echo "release-sign: version must be a semantic version such as 1.5.0, got '$version'" >&2
  exit 2
fi
for tool in minisign jq base64; do
  command -v "$tool" >/dev/null || { echo "release-sign: $tool not found" >&2; exit 1; }
done
[[ -n "$notes_file" ]] && notes="$(cat "$notes_file")"
[[ -n "$pub_date" ]] || pub_date="$(date -u +%Y-%m-%dT%H:%M:%SZ)"
plain_version="${version#v}"

entries=()
for i in "${!files[@]}"; do
  file="${files[$i]}"
  [[ -f "$file" ]] || { echo "release-sign: no file $file" >&2; exit 1; }
  if [[ "${platforms[$i]}" == windows-* && -n "$ac_cert" ]]; then
    authenticode_sign "$ac_cert" "$ac_key" "$file"
  fi
  comment="version:${plain_version} platform:${platforms[$i]} timestamp:$(date +%s) file:$(basename "$file")"
  flags=()
  [[ $legacy -eq 1 ]] && flags+=(-l)
  minisign -S "${flags[@]}" -s "$key" -m "$file" -x "$file.minisig" -t "$comment" >/dev/null
  if [[ -n "$pubkey" ]]; then
    minisign -V -q -p "$pubkey" -m "$file" -x "$file.minisig" >/dev/null
  fi
  entries+=("${platforms[$i]}" "${urls[$i]}" "$(base64 -w0 "$file.minisig")")
done

mkdir -p "$out/download/desktop" "$out/api/desktop"
platforms='{}'
for ((i = 0; i < ${#entries[@]}; i += 3)); do
  platforms="$(jq -c --arg p "${entries[i]}" --arg u "${entries[i+1]}" --arg s "${entries[i+2]}" \
    '. + {($p): {url: $u, signature: $s}}' <<<"$platforms")"
done
jq -n --arg v "$version" --arg n "$notes" --arg d "$pub_date" --argjson p "$platforms" \
  '{version: $v, notes: $n, pub_date: $d, platforms: $p}' >"$out/download/desktop/latest.json"
cp "$out/download/desktop/latest.json" "$out/api/desktop/latest.json"
echo "release-sign: signed ${#files[@]} artifact(s) for $version; manifests in $out"
