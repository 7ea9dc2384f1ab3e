#!/usr/bin/env bash
# Speed anchors for the plain encoders, in one run: one hour of 16 kHz mono speech (the bundled
# clips end to end, repeated) through the copy floor, ffmpeg's and sox's IMA ADPCM encoders, the
# project's audiotool convert per format id and one converter job (pcmpack container, Fmt 68);
# ffmpeg -trellis 5 on one minute. Each path runs in turn with ffmpeg's IMA encoder (ffmpeg, the
# path, ffmpeg, the path, ...), so a machine whose speed drifts meanwhile slows both alike. Prints
# one table: median wall time of the path's runs, the ratio to the median of the ffmpeg runs beside
# them and to the copy, peak memory (from /usr/bin/time -v) and the SNR of each path on the minute
# (decoded back and compared with the input), with the load before and after. What the script
# needs of the build tree that is not there yet is built first.
#
#   bench/anchors.sh [BUILD]      # BUILD: a Release build folder (default build, made by ./run.sh)
#   ANCHOR_SECONDS=600 ANCHOR_RUNS=1 bench/anchors.sh    # a shorter sound, fewer runs
#
# Needs ffmpeg and sox (tools/install-deps.sh installs both) and python3 for the SNR.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/support/paired.sh
build=$(cd "${1:-build}" && pwd)
seconds=${ANCHOR_SECONDS:-3600}
runs=${ANCHOR_RUNS:-3}
tool="$build/tools/bin/audiotool"
bench_need "$build" tools/bin/audiotool:audiotool bin/resforge-feed:resforge-feed bin/resforge:resforge \
    tools/bin/pcmpack-run:pcmpack-run bin/Ravelenc.so:Ravelenc bin/Sonalib.so:Sonalib || exit 2
for need in ffmpeg sox python3 /usr/bin/time; do
    command -v "$need" >/dev/null || { echo "anchors.sh: $need is missing" >&2; exit 2; }
done
echo "load before: $(bench_load) (1, 5, 15 min) on $(nproc) processors"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sound: the bundled 16 kHz clips end to end, repeated to the length asked for.
sox tests/data/speech/speech1_16k.wav tests/data/speech/speech2_16k.wav tests/data/speech/speech3_16k.wav \
    -b 16 "$work/base.wav"
base=$(soxi -D "$work/base.wav")
repeats=$(python3 -c "import math; print(max(0, math.ceil($seconds / $base) - 1))")
sox "$work/base.wav" "$work/hour.wav" repeat "$repeats" trim 0 "$seconds"
sox "$work/hour.wav" "$work/minute.wav" trim 0 60

# One run of a command under /usr/bin/time -v: "wall-seconds peak-kib"; ends the script when it fails.
measured() {
    local start end
    bench_now start
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || {
        echo "anchors.sh: failed: $*" >&2
        cat "$work/err.txt" >&2
        exit 1
    }
    bench_now end
    printf '%s %s\n' "$(bench_seconds "$start" "$end")" "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")"
}
# Runs ffmpeg's IMA encoder (A) and the command (B) in turn, `runs` times each; prints "median-wall
# peak-kib median-wall-of-A" (the peak the largest of B's runs).
timed() {
    local i a b kib peak=0 as=() bs=()
    for ((i = 0; i < runs; ++i)); do
        read -r a _ < <(measured ffmpeg -v error -y -i "$work/hour.wav" -c:a adpcm_ima_wav "$work/ff.wav")
        read -r b kib < <(measured "$@")
        [ -n "$a" ] && [ -n "$b" ] || exit 1
        as+=("$a")
        bs+=("$b")
        ((kib > peak)) && peak=$kib
    done
    printf '%s %s %s\n' "$(printf '%s\n' "${bs[@]}" | bench_median)" "$peak" "$(printf '%s\n' "${as[@]}" | bench_median)"
}

# SNR in dB of a decoded WAV against the minute (the shorter length compared).
snr() {
    python3 - "$work/minute.wav" "$1" <<'EOF'
import math, struct, sys, wave
def samples(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        return struct.unpack("<%dh" % (len(frames) // 2), frames)
a, b = samples(sys.argv[1]), samples(sys.argv[2])
n = min(len(a), len(b))
signal = sum(x * x for x in a[:n])
noise = sum((x - y) ** 2 for x, y in zip(a[:n], b[:n]))
print("%.1f" % (10 * math.log10(signal / noise)) if noise else "exact")
EOF
}

rows=()
add() {  # name, "wall peak", snr
    rows+=("$1|$2|$3")
}

add "cp (the copy floor)" "$(timed cp "$work/hour.wav" "$work/copy.wav")" "exact"
add "ffmpeg adpcm_ima_wav" "$(timed ffmpeg -v error -y -i "$work/hour.wav" -c:a adpcm_ima_wav "$work/ff2.wav")" \
    "$(ffmpeg -v error -y -i "$work/minute.wav" -c:a adpcm_ima_wav "$work/ffm.wav" &&
       ffmpeg -v error -y -i "$work/ffm.wav" -c:a pcm_s16le "$work/ffm-back.wav" && snr "$work/ffm-back.wav")"
add "sox ima-adpcm" "$(timed sox "$work/hour.wav" -e ima-adpcm "$work/sox.wav")" \
    "$(sox "$work/minute.wav" -e ima-adpcm "$work/soxm.wav" && sox "$work/soxm.wav" -e signed -b 16 "$work/soxm-back.wav" &&
       snr "$work/soxm-back.wav")"
trellis=$(timed ffmpeg -v error -y -i "$work/minute.wav" -c:a adpcm_ima_wav -trellis 5 "$work/trellis.wav")
add "ffmpeg -trellis 5 (minute, x$((seconds / 60)))" \
    "$(read -r w m f <<<"$trellis" && awk -v w="$w" -v m="$m" -v f="$f" -v k="$((seconds / 60))" 'BEGIN { print w * k, m, f }')" \
    "$(ffmpeg -v error -y -i "$work/trellis.wav" -c:a pcm_s16le "$work/trellis-back.wav" && snr "$work/trellis-back.wav")"

for id in 1 3 4 5 7 13 14 47; do
    add "audiotool convert $id" "$(timed "$tool" convert "$work/hour.wav" "$id" "$work/out$id")" \
        "$("$tool" convert "$work/minute.wav" "$id" "$work/min$id" >/dev/null &&
           "$tool" decode "$work/min$id" "$work/back$id.wav" >/dev/null &&
           sox "$work/back$id.wav" -r 16000 -e signed -b 16 "$work/back16-$id.wav" && snr "$work/back16-$id.wav")"
done

# pcmpack.so driven through its export as an outside host does (samples mapped, one call).
add "pcmpack.so encode (pcmpack-run)" "$(timed "$build/tools/bin/pcmpack-run" "$work/hour.wav" "$work/hour.pak")" "-"

# One converter job: the hour into the pcmpack container.
job() {
    printf '{ "TwpProj" : "%s/bench.twp", "ResInfo" : [ { "ResFile" : "%s", "Fmt" : 68, "ReSmp" : 0,
      "BitRate" : 0.0, "BstVol" : 0.0, "Loop" : false, "Eq" : false, "LocIdx" : 0, "ResIdx" : 0 } ] }\n' \
        "$work" "$1" >"$2"
}
job "$work/hour.wav" "$work/job.json"
add "converter job, Fmt 68" "$(timed "$build/bin/resforge-feed" -n 1 "$work/job.json")" "-"

copy_wall=$(printf '%s\n' "${rows[@]}" | awk -F'|' '$1 ~ /^cp / { split($2, v, " "); print v[1] }')
sound_mib=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s * 16000 * 2 / 1048576 }')
printf '%s s of 16 kHz mono speech (%s MiB of samples), median of %s run(s), each beside as many of ffmpeg\n\n' \
    "$seconds" "$sound_mib" "$runs"
printf '| %-32s | %9s | %9s | %9s | %10s | %8s | %9s |\n' path "wall s" "vs ffmpeg" "vs cp" "peak MiB" "x sound" \
    "SNR dB"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..34})" "-----------" "-----------" "-----------" \
    "------------" "----------" "-----------"
for row in "${rows[@]}"; do
    IFS='|' read -r name figures snrdb <<<"$row"
    read -r wall peak ffmpeg_wall <<<"$figures"
    awk -v n="$name" -v w="$wall" -v p="$peak" -v f="$ffmpeg_wall" -v c="$copy_wall" -v s="$sound_mib" -v q="$snrdb" \
        'BEGIN { printf "| %-32s | %9.3f | %8.2fx | %8.1fx | %10.1f | %7.1fx | %9s |\n",
                 n, w, (f > 0 ? w / f : 0), (c > 0 ? w / c : 0), p / 1024, (p / 1024) / s, q }'
done
echo
echo "load after: $(bench_load)"
