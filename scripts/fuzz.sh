#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, coverage in every library) and runs each in
# turn for a set time or number of inputs, then prints executions and coverage per target.
# Exits non-zero when a target crashes, leaks, times out or trips a sanitizer; the input that
# did it is kept in build-fuzz/crashes/<target>/ and its log in build-fuzz/logs/<target>.log.
#   scripts/fuzz.sh [--time SECONDS] [--runs N] [target...]
#     --time SECONDS  stop each target after this long (default 20)
#     --runs N        stop each target after N inputs (whichever of the two comes first)
#     target          fuzz_<name> as in fuzz/; default: every fuzz/fuzz_*.cpp
# The corpus grows across runs in build-fuzz/corpus/<target>/; the seeds in fuzz/seeds/<target>/
# and those made here (build-fuzz/seeds/<target>/) are read, never written.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

time_limit=20
runs=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) time_limit="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

# The longest input each target tries. The bridge reads requests of any nesting depth: a
# request nested 50,000 levels deep is about 100 KB, far beyond libFuzzer's default of 4 KB.
declare -A max_len=(
  [fuzz_bridge_request]=262144
  [fuzz_bridge_tx]=262144
  [fuzz_update_parsers]=65536
  [fuzz_audio_container]=65536
  [fuzz_vault_open]=16384
)
# Targets whose input is JSON text get the JSON tokens besides their own words.
declare -A reads_json=(
  [fuzz_bridge_request]=1 [fuzz_bridge_tx]=1 [fuzz_update_parsers]=1 [fuzz_vault_open]=1
)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVEX_UI=OFF -DTALVEX_TESTS=OFF -DTALVEX_FUZZ=ON -DTALVEX_SANITIZE=address,undefined \
  >/dev/null || exit 1
cmake --build "$build" -j2 --target "${targets[@]}" || exit 1

# Seeds that are too large to keep in the repository: the deepest nesting the bridge must
# refuse cleanly, as a whole request and as the `tx` argument.
made="$build/seeds"
mkdir -p "$made/fuzz_bridge_request" "$made/fuzz_bridge_tx"
nest() { local n="$1"; printf '%*s' "$n" '' | tr ' ' '['; printf '%*s' "$n" '' | tr ' ' ']'; }
{ printf '{"cmd":"set_active_key","args":'; nest 50000; printf '}'; } \
  >"$made/fuzz_bridge_request/deep_args.json"
{ printf '{"cmd":"cache_transaction","args":{"tx":{"status":'; nest 50000; printf '}}}'; } \
  >"$made/fuzz_bridge_request/deep_tx.json"
{ printf '{"tx_hash":'; nest 50000; printf '}'; } >"$made/fuzz_bridge_tx/deep_member.json"

# UBSan stops at the first report so that libFuzzer records it as a crash. A 16 MiB quarantine
# (ASan's default is 256 MiB) keeps freed memory in the cache, which makes the SQLite and
# OpenSSL targets several times faster; a use after free within one input is still caught.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"

summary=()
failed=()
for t in "${targets[@]}"; do
  bin="$build/fuzz/$t"
  corpus="$build/corpus/$t"
  crashes="$build/crashes/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$build/logs"
  dict="$build/dicts/$t.dict"
  mkdir -p "$build/dicts"
  : >"$dict"
  [ -n "${reads_json[$t]:-}" ] && cat "$root/fuzz/json.dict" >>"$dict"
  [ -f "$root/fuzz/$t.dict" ] && cat "$root/fuzz/$t.dict" >>"$dict"
  args=(-max_len="${max_len[$t]:-4096}" -timeout=30 -print_final_stats=1
        -artifact_prefix="$crashes/" -max_total_time="$time_limit")
  [ -s "$dict" ] && args+=(-dict="$dict")
  [ -n "$runs" ] && args+=(-runs="$runs")
  dirs=("$corpus")
  for d in "$root/fuzz/seeds/$t" "$made/$t"; do [ -d "$d" ] && dirs+=("$d"); done

  echo
  echo "=== $t ==="
  echo "$bin ${args[*]} ${dirs[*]}"
  start=$SECONDS
  "$bin" "${args[@]}" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  took=$((SECONDS - start))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  if [ $rc -ne 0 ]; then
    result="FAILED (exit $rc)"
    failed+=("$t")
    grep -E '^==[0-9]+==ERROR|SUMMARY|runtime error|Test unit written|ALARM|deadly signal' "$log" |
      head -8
  fi
  line=$(printf '%-22s %12s %8s %6s %7s %7s %6s %5s  %s' "$t" "${execs:-?}" "${rate:-?}" \
    "${cov:-?}" "${ft:-?}" "${corp:-?}" "${rss:-?}" "$took" "$result")
  echo "$line"
  summary+=("$line")
done

echo
printf '%-22s %12s %8s %6s %7s %7s %6s %5s  %s\n' target executions exec/s cov ft corpus rss_mb \
  secs result
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $build/crashes/)"
  exit 1
fi
echo "fuzz: no crash in ${#targets[@]} targets"
