#!/usr/bin/env bash
# The converter's resampling road beside sox, in paired runs: an hour of 16 kHz speech (the bundled
# clips end to end, repeated) to 8 kHz through Sonalib.so as a whole process (sonalib-run) and
# through `sox rate` (its default, high quality), run in turn A B A B ...; prints the median wall
# time of each, the median of the pairs' ratios, the peak memory of each against the source, and
# the SNR of each against `sox rate -v` (sox undithered, -D, so that the figure shows the filters).
# Then a converter job of the hour (Fmt 30, resampled to 8 kHz) with its peak memory against the
# source WAV (goal: at most 2x), and a job of a 2 KB WAV whose header claims 65,535 channels: its
# wall time as a whole process (the converter's start included) and the reason it printed.
#
#   bench/outside/Sonalib/resample-pairs.sh [BUILD]    # BUILD: a Release build folder (default build)
#   PAIRS=3 SECONDS_OF_SOUND=600 bench/outside/Sonalib/resample-pairs.sh
#
# Needs sox, python3 and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=$(cd "${1:-build}" && pwd)
pairs=${PAIRS:-5}
seconds=${SECONDS_OF_SOUND:-3600}
if [[ ! -x "$build/tools/bin/sonalib-run" || ! -x "$build/bin/resforge-feed" ]]; then
    cmake --build "$build" --target sonalib-run resforge resforge-feed Sonalib Ravelenc >/dev/null
fi
for need in sox python3 /usr/bin/time; do
    command -v "$need" >/dev/null || { echo "resample-pairs.sh: $need is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sox tests/data/speech/speech1_16k.wav tests/data/speech/speech2_16k.wav tests/data/speech/speech3_16k.wav \
    -b 16 "$work/base.wav"
repeats=$(python3 -c "import math; print(max(0, math.ceil($seconds / $(soxi -D "$work/base.wav")) - 1))")
sox "$work/base.wav" "$work/hour.wav" repeat "$repeats" trim 0 "$seconds"
source_kib=$(($(stat -c %s "$work/hour.wav") / 1024))

# Runs a command once; appends "wall-seconds peak-kib" to the file named first.
measure() {
    local into=$1 start end
    shift
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/peak.txt" "$@" >/dev/null 2>"$work/err.txt" || {
        echo "resample-pairs.sh: failed: $*" >&2
        cat "$work/err.txt" >&2
        exit 1
    }
    end=$(date +%s%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }') $(tail -n 1 "$work/peak.txt")" >>"$into"
}

ours=("$build/tools/bin/sonalib-run" "$work/hour.wav" 8000 "$work/ours.wav")
theirs=(sox -D "$work/hour.wav" -b 16 "$work/sox.wav" rate 8000)
"${ours[@]}" && "${theirs[@]}"  # warm-up
: >"$work/a.txt"
: >"$work/b.txt"
for ((i = 0; i < pairs; ++i)); do
    measure "$work/a.txt" "${ours[@]}"
    measure "$work/b.txt" "${theirs[@]}"
done
sox -D "$work/hour.wav" -b 16 "$work/soxv.wav" rate -v 8000

python3 - "$work" "$source_kib" <<'EOF'
import math, statistics, struct, sys, wave
work, source_kib = sys.argv[1], int(sys.argv[2])
def rows(name):
    return [tuple(map(float, line.split())) for line in open(f"{work}/{name}.txt")]
def samples(path, limit):
    with wave.open(path) as w:
        frames = w.readframes(min(w.getnframes(), limit))
        return struct.unpack("<%dh" % (len(frames) // 2), frames)
reference = samples(f"{work}/soxv.wav", 8000 * 600)
def snr(path):
    b = samples(path, 8000 * 600)
    n = min(len(reference), len(b))
    signal = sum(x * x for x in reference[:n])
    noise = sum((x - y) ** 2 for x, y in zip(reference[:n], b[:n]))
    return 10 * math.log10(signal / noise) if noise else float("inf")
a, b = rows("a"), rows("b")
ratios = [x[0] / y[0] for x, y in zip(a, b)]
print(f"{len(a)} pairs, an hour's source {source_kib / 1024:.1f} MiB; SNR on the first 10 minutes")
print(f"| {'road':<36} | {'wall s':>8} | {'vs sox':>7} | {'peak MiB':>9} | {'x source':>8} | {'SNR vs sox -v':>13} |")
print(f"|{'-' * 38}|{'-' * 10}|{'-' * 9}|{'-' * 11}|{'-' * 10}|{'-' * 15}|")
for name, runs, ratio, out in (("Sonalib.so (sonalib-run)", a, statistics.median(ratios), "ours"),
                               ("sox rate (high quality)", b, 1.0, "sox")):
    peak = max(r[1] for r in runs)
    print(f"| {name:<36} | {statistics.median(r[0] for r in runs):>8.3f} | {ratio:>6.2f}x | {peak / 1024:>9.1f} | "
          f"{peak / source_kib:>7.2f}x | {snr(f'{work}/{out}.wav'):>10.1f} dB |")
EOF

job() {  # file, format, rate, into
    printf '{ "TwpProj" : "%s/bench.twp", "ResInfo" : [ { "ResFile" : "%s", "Fmt" : %d, "ReSmp" : %d,
      "BitRate" : 0.0, "BstVol" : 0.0, "Loop" : false, "Eq" : false, "LocIdx" : 0, "ResIdx" : 0 } ] }\n' \
        "$work" "$1" "$2" "$3" >"$4"
}
job "$work/hour.wav" 30 8000 "$work/job.json"
: >"$work/job.txt"
measure "$work/job.txt" "$build/bin/resforge-feed" -n 1 "$work/job.json"
read -r wall peak <"$work/job.txt"
awk -v w="$wall" -v p="$peak" -v s="$source_kib" \
    'BEGIN { printf "\nconverter job, Fmt 30 resampled to 8 kHz: %.3f s, peak %.1f MiB = %.2fx the source (goal <= 2x)\n", w, p / 1024, p / s }'

# 2 KB of samples under a header that claims 65,535 channels of 16 bits.
python3 - "$work/many.wav" <<'EOF'
import struct, sys
data = bytes(2048)
fmt = struct.pack("<HHIIHH", 1, 65535, 16000, 0, 65534, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF
job "$work/many.wav" 30 8000 "$work/many.json"
: >"$work/many.txt"
"$build/bin/resforge-feed" -n 1 "$work/many.json" >/dev/null 2>&1  # warm-up
for ((i = 0; i < pairs; ++i)); do measure "$work/many.txt" "$build/bin/resforge-feed" -n 1 "$work/many.json"; done
reason=$("$build/bin/resforge-feed" -n 1 "$work/many.json" 2>&1 | grep '^Error:' || true)
awk '{ print $1 }' "$work/many.txt" | sort -g | awk -v r="$reason" '{ v[NR] = $1 } END {
    printf "65,535-channel header, whole converter process (start included): median %.1f ms; %s\n", v[int((NR + 1) / 2)] * 1000, r }'
