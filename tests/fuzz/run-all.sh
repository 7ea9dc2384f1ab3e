#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs every one for SECONDS,
# each from a scratch copy of its seed corpus (tests/fuzz/<folder>/corpus), printing one line per
# target: executions, coverage (edges and features), findings, and whether the corpus reaches the
# reader's error paths. Fails when any target found something or misses one of its paths; a
# reproducer is kept in the work folder the table names.
#
# The paths: a folder may hold "reaches.txt", one text a line (blank lines and "#" lines aside);
# where a folder serves several targets, each has its own "reaches-<target>.txt".
# Before fuzzing, every seed of the corpus is run once with FUZZ_REPORT=1, and each text must turn
# up in a "fuzz-report:" line of the target's output (tests/fuzz/FuzzReport.h): a seed per error
# message. Without the file the column shows "-".
#
#   tests/fuzz/run-all.sh 60                # every target for a minute
#   FUZZ_JOBS=3 tests/fuzz/run-all.sh 60    # three targets at a time
#   tests/fuzz/run-all.sh 60 fuzz_ini wav_load_fuzz   # only these targets
#
# Not part of ./test.sh: CI never builds the fuzz tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

seconds=${1:-}
if [[ ! "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "usage: tests/fuzz/run-all.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
[[ "$build" = /* ]] || build="$root/$build"
jobs=${FUZZ_JOBS:-1}

if ! command -v clang++ >/dev/null; then
  echo "run-all.sh: clang++ is needed for the fuzz build (apt-get install clang)" >&2
  exit 2
fi
# Target name -> folder holding its sources and corpus, from the add_fuzz_target lines.
declare -A folder_of
for list in tests/fuzz/*/CMakeLists.txt; do
  dir=$(dirname "$list")
  while read -r name; do folder_of[$name]=$dir; done < <(sed -n 's/^add_fuzz_target(\([A-Za-z0-9_]*\).*/\1/p' "$list")
done
targets=("$@")
if (( ${#targets[@]} == 0 )); then
  mapfile -t targets < <(printf '%s\n' "${!folder_of[@]}" | sort)
fi
for name in "${targets[@]}"; do
  if [[ -z "${folder_of[$name]:-}" ]]; then
    echo "run-all.sh: no fuzz target $name" >&2
    exit 2
  fi
done

# Only the targets to run (and what they link) are built, not the whole tree.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DBUILD_FUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzzrun.XXXXXX")
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

run_one() {
  local name=$1 dir=$2
  local out=$work/$name
  mkdir -p "$out/corpus" "$out/artifacts"
  if [[ -d "$dir/corpus" ]]; then cp "$dir"/corpus/* "$out/corpus/" 2>/dev/null || true; fi
  local reach=- reaches=$dir/reaches-$name.txt
  [[ -f "$reaches" ]] || reaches=$dir/reaches.txt
  if [[ -f "$reaches" ]]; then
    local seeds=("$dir"/corpus/*) missing=0
    FUZZ_REPORT=1 "$build/fuzz/$name" -runs=1 "${seeds[@]}" >"$out/reaches.log" 2>&1 || true
    while IFS= read -r text; do
      [[ -z "$text" || "$text" == \#* ]] && continue
      if ! grep -aF "fuzz-report: " "$out/reaches.log" | grep -qaF -- "$text"; then
        echo "not reached: $text" >>"$out/missing"
        missing=$((missing + 1))
      fi
    done <"$reaches"
    reach=$([[ $missing == 0 ]] && echo ok || echo "missing$missing")
  fi
  local rc=0
  "$build/fuzz/$name" "$out/corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" >"$out/log" 2>&1 || rc=$?
  local execs cov ft findings
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$out/log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$out/log" | tail -1 | cut -d' ' -f2)
  # libFuzzer also keeps "slow-unit-*" inputs (over 10 s): on a loaded machine that is no fault, and
  # a real hang ends in a "timeout-*" finding.
  findings=$(find "$out/artifacts" -type f ! -name 'slow-unit-*' | wc -l)
  if (( rc != 0 && findings == 0 )); then findings=1; fi
  printf '%-24s %12s %8s %8s %9s %8s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings" "$reach" >"$out/line"
}

printf '%-24s %12s %8s %8s %9s %8s\n' target executions edges features findings reaches
export -f run_one
export work root build seconds
printf '%s\n' "${targets[@]}" | while read -r name; do
  if [[ -z "${folder_of[$name]:-}" || ! -x "$build/fuzz/$name" ]]; then
    echo "run-all.sh: no fuzz target $name" >&2
    exit 2
  fi
  printf '%s %s\n' "$name" "${folder_of[$name]}"
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'

failed=0
for name in "${targets[@]}"; do
  cat "$work/$name/line"
  if [[ $(awk '{print $5}' "$work/$name/line") != 0 ]]; then failed=1; fi
  if [[ $(awk '{print $6}' "$work/$name/line") == missing* ]]; then failed=1; sed 's/^/  /' "$work/$name/missing"; fi
done
if (( failed )); then
  echo "findings or unreached paths: see $work/<target>/log, artifacts and reaches.log" >&2
  exit 1
fi
rm -rf "$work"
