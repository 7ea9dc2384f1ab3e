#!/usr/bin/env bash
# Converts 64 one-second WAV resources (16 kHz speech-like tones, resampled to 8 kHz, pre-emphasis
# and gain, MDPCM) once with one converter and once with four converters on the same queue, and
# prints both times and the speed-up. Usage: queue-speedup.sh [BIN] (default build/bin; use a
# Release build for figures worth keeping).
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v sox >/dev/null || { echo "queue-speedup.sh: sox is needed to make the sounds" >&2; exit 2; }

{
    echo '{ "TwpProj" : "'"$work"'/bench.twp", "ResInfo" : ['
    for i in $(seq 1 64); do
        sox -q -n -r 16000 -c 1 -b 16 "$work/s$i.wav" synth 1 sine $((200 + 7 * i)) sine $((1500 + 11 * i)) remix - gain -8
        sep=$([ "$i" -lt 64 ] && echo , || true)
        echo '{ "ResFile" : "'"$work/s$i.wav"'", "Fmt" : 5, "ReSmp" : 8000, "BstVol" : 2.0, "BitRate" : 0.0, "Loop" : false, "Eq" : false, "LocIdx" : 0, "ResIdx" : '"$i"' }'"$sep"
    done
    echo '] }'
} >"$work/job.json"

run() {
    rm -f "$work"/Audio_*
    local start end
    start=$(date +%s.%N)
    "$bin/resforge-feed" -n "$1" "$work/job.json" >"$work/run$1.log" 2>&1
    end=$(date +%s.%N)
    local written
    written=$(ls "$work"/Audio_* | wc -l)
    [ "$written" -eq 64 ] || { echo "queue-speedup.sh: $1 converter(s) wrote $written of 64 files" >&2; exit 1; }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

one=$(run 1)
four=$(run 4)
printf '1 converter:  %.2f s for 64 files\n' "$one"
printf '4 converters: %.2f s for 64 files\n' "$four"
awk -v a="$one" -v b="$four" 'BEGIN { printf "speed-up:     %.2fx\n", a / b }'
