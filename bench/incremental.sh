#!/usr/bin/env bash
# What a Build with nothing changed costs against a Rebuild: a tool project of 500 resources (each a
# hard link to one 3.2-second 16 kHz speech clip, MD4) built by the build tool's stand-in with
# -R (removes what earlier builds made, converts everything), then with a plain -Build that finds
# every output current. One table: median wall seconds of RUNS runs each (3 by default), and the ratio.
#
#   bench/incremental.sh [build]     (the build tree, build/ by default; build-test/ works too)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
tool="$build/bin/Tool/Tonewright_V3/Tonewright"
[ -x "$tool" ] || { echo "incremental.sh: no build tool in $build (run ./run.sh first)" >&2; exit 1; }
count=${COUNT:-500}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/AudioRes" "$work/sounds"
cp tests/data/speech/speech3_16k.wav "$work/clip.wav"
{
    printf '[Project]\nBodyName=KV3310\n\n[Resources]\n'
    for ((i = 0; i < count; ++i)); do
        ln "$work/clip.wav" "$work/sounds/r$i.wav"
        printf 'Res%d=../sounds/r%d.wav, 5, 0, 0, 0, 0\n' "$i" "$i"
    done
} >"$work/AudioRes/AudioRes.twp"

# Median wall seconds of `runs` runs of the tool with the given options.
timed() {
    local walls=() i start end
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s%N)
        (cd "$work/AudioRes" && "$tool" -Hide -Build "$@" AudioRes.twp) >"$work/out.txt" 2>&1 ||
            { cat "$work/out.txt" >&2; exit 1; }
        end=$(date +%s%N)
        walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    done
    printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

rebuild=$(timed -R)
unchanged=$(timed)
grep -q "$count of $count resources unchanged" "$work/out.txt" || { echo "the Build converted something" >&2; exit 1; }
printf '%-44s %10s %12s\n' "what" "seconds" "vs Rebuild"
printf '%-44s %10s %12s\n' "Rebuild (-R), $count resources" "$rebuild" "1.00x"
printf '%-44s %10s %12s\n' "Build, nothing changed, $count resources" "$unchanged" \
    "$(awk -v a="$rebuild" -v b="$unchanged" 'BEGIN { printf "%.1fx faster", a / b }')"
