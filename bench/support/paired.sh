# Pieces the bench scripts share (sourced): the load, medians, the wall time of one run, runs of two
# commands taken in turn (A B A B ...) so that a machine whose speed drifts meanwhile slows both
# alike, and the build targets a script needs, built when the tree lacks them.
#
#   . bench/support/paired.sh
#   bench_need "$build" bin/resforge-feed:resforge-feed tools/bin/audiotool:audiotool
#   read -r a b < <(bench_pair 5 "run one 1" "run one 8")   # each a command printing one run's seconds
#   echo "load $(bench_load)"

bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

# The median of the numbers on standard input (one a line); nothing when there are none.
bench_median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# The largest of the numbers on standard input (one a line); nothing when there are none.
bench_worst() { sort -g | awk 'NF { v = $1 } END { if (v != "") print v }'; }

# bench_now VAR: the wall clock in nanoseconds into the variable VAR. Read from the shell's own
# clock ($EPOCHREALTIME, bash 5), which starts no process: a `$(date +%s%N)` on each side of a run
# adds the start of two programs (about 3 ms on a busy machine) to every figure, as much as the
# whole fixed cost of a small build. Older shells fall back to date.
bench_now() {
    if [ -n "${EPOCHREALTIME:-}" ]; then
        # Seconds and microseconds, the point as the locale writes it.
        printf -v "$1" '%s000' "${EPOCHREALTIME//[!0-9]/}"
    else
        printf -v "$1" '%s' "$(date +%s%N)"
    fi
}

# Wall seconds between two bench_now readings.
bench_seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }

# Wall seconds of one run of the command (its output to $BENCH_OUT, /dev/null by default); prints
# nothing and fails when the command fails.
bench_wall() {
    local start end
    bench_now start
    "$@" >"${BENCH_OUT:-/dev/null}" 2>&1 || return 1
    bench_now end
    bench_seconds "$start" "$end"
}

# bench_pair N A B: runs the command lines A and B (each evaluated, printing its run's seconds) in
# turn, N times each (A B A B ...); prints "median-of-A median-of-B". A run that fails counts as
# nothing; a side without any run gives 0.
bench_pair() {
    local n=$1 a=$2 b=$3 i wall as=() bs=()
    for ((i = 0; i < n; ++i)); do
        if wall=$(eval "$a") && [ -n "$wall" ]; then as+=("$wall"); fi
        if wall=$(eval "$b") && [ -n "$wall" ]; then bs+=("$wall"); fi
    done
    printf '%s %s\n' "$( ((${#as[@]})) && printf '%s\n' "${as[@]}" | bench_median || echo 0)" \
        "$( ((${#bs[@]})) && printf '%s\n' "${bs[@]}" | bench_median || echo 0)"
}

# bench_need BUILD PATH:TARGET...: each PATH (below BUILD) that is missing is built as TARGET with
# the tree's own build (at most three jobs at a time); fails, saying what is missing, when BUILD is
# no configured tree or the build fails.
bench_need() {
    local build=$1 item path target missing=()
    shift
    for item in "$@"; do
        path=${item%%:*}
        target=${item#*:}
        [ -e "$build/$path" ] || missing+=("$target")
    done
    ((${#missing[@]})) || return 0
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "${0##*/}: $build is no configured build tree; missing: ${missing[*]}" >&2
        return 1
    fi
    echo "${0##*/}: building ${missing[*]} in $build" >&2
    cmake --build "$build" -j "${BENCH_JOBS:-3}" --target "${missing[@]}" >&2 || {
        echo "${0##*/}: cannot build ${missing[*]} in $build" >&2
        return 1
    }
}
