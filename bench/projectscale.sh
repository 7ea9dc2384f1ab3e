#!/usr/bin/env bash
# Speed at project scale, in one run: first what the processors give side by side at most (1, 4
# and N copies of a computing loop); then tool projects of one-second 16 kHz speech resources (Fmt 5)
# built by the build tool's stand-in from the console with 1, 4 and N converters (N the usable
# processors; 64 and 1,000 resources); the same 1,000-resource project built in the workbench's
# window (offscreen) with the stalls of its event loop meanwhile (a 1 ms timer); the converter's
# queue cost per job at 64 and 4,000 jobs (one converter); the MD4 coders (ids 47, 50) and the
# IMA coders (ids 5, 14) on an hour of speech against ffmpeg's IMA encoder; and a converter job of
# that hour for Fmt 30 and Fmt 5 with its peak memory against the sound and the input's opens
# (strace, when present). Prints the load before and after, as the machine may be shared.
#
#   bench/projectscale.sh [BUILD]       # BUILD: a Release build folder (default build, made by ./run.sh)
#   SCALE_RUNS=3 SCALE_LARGE=1000 SCALE_QUEUE=4000 SCALE_SECONDS=3600 bench/projectscale.sh
#   SCALE_SECONDS=0 bench/projectscale.sh    # without the hour-long coders
#
# Needs sox, ffmpeg (for the hour), python3 and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${SCALE_RUNS:-3}
small=${SCALE_SMALL:-64}
large=${SCALE_LARGE:-1000}
queue=${SCALE_QUEUE:-4000}
seconds=${SCALE_SECONDS:-3600}
processors=$(nproc)
bin="$build/bin"
tool="$bin/Tool/Tonewright_V3/Tonewright"
for need in sox python3 "$tool" "$bin/resforge-feed" "$build/tools/bin/audiotool"; do
    command -v "$need" >/dev/null || { echo "projectscale.sh: $need is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load before: $(load) (1, 5, 15 min) on $processors processors"

# One second of speech; every resource is a hard link to it under a name of its own.
sox tests/data/speech/speech2_16k.wav -b 16 "$work/second.wav" trim 0 1

# project COUNT: a workbench project <work>/pCOUNT/P.sbp with its tool project AudioRes/AudioRes.twp.
project() {
    local dir="$work/p$1" i
    mkdir -p "$dir/AudioRes" "$dir/sounds"
    printf '[Project_Info]\nDevice=KV3310\nUseTonewrightType=1\n\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n' \
        >"$dir/P.sbp"
    {
        printf '[Project]\nBodyName=KV3310\n\n[Resources]\n'
        for ((i = 0; i < $1; ++i)); do
            ln "$work/second.wav" "$dir/sounds/r$i.wav"
            printf 'Res%d=../sounds/r%d.wav, 5, 0, 0, 0, 0\n' "$i" "$i"
        done
    } >"$dir/AudioRes/AudioRes.twp"
    echo "$dir"
}

# Median wall seconds of `runs` runs of a command in a folder; "" when it fails.
timed() {
    local folder=$1 n=$2 walls=() i start end
    shift 2
    for ((i = 0; i < n; ++i)); do
        rm -f "$folder"/Audio_*
        start=$(date +%s%N)
        (cd "$folder" && "$@") >"$work/out.txt" 2>&1 || { echo ""; return; }
        end=$(date +%s%N)
        walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    done
    printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

rows=()
add() { rows+=("$1|$2|$3|$4"); }  # what, wall seconds, per resource or job in ms, note

# What the processors give at most: 1, 4 and N copies of a loop of pure computing side by side,
# each copy's work as the rate of one alone (a shared or hyper-threaded machine gives less than
# one processor a copy, and no build scales past it).
loops() {  # copies -> wall seconds
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < $1; ++i)); do awk 'BEGIN { for (i = 0; i < 2e7; ++i) s += i }' & done
    wait
    end=$(date +%s%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}
median_loops() {  # copies -> median wall seconds of `runs` runs
    local walls=() i
    for ((i = 0; i < runs; ++i)); do walls+=("$(loops "$1")"); done
    printf '%s\n' "${walls[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
alone=$(median_loops 1)
add "processors, 1 computing loop" "$alone" "-" "1.00x"
for k in 4 "$processors"; do
    wall=$(median_loops "$k")
    add "processors, $k computing loops side by side" "$wall" "-" \
        "$(awk -v a="$alone" -v b="$wall" -v k="$k" 'BEGIN { printf "%.2fx one loop alone (the ceiling for %d converters)", k * a / b, k }')"
done

build_rows() {  # count, runs
    local dir one wall k
    dir=$(project "$1")
    one=$(timed "$dir/AudioRes" "$2" "$tool" -Hide -Build -Converters=1 AudioRes.twp)
    if [ -z "$one" ]; then
        # A build tool without the option: its one converter.
        one=$(timed "$dir/AudioRes" "$2" "$tool" -Hide -Build AudioRes.twp)
        add "console build, $1 resources, 1 converter" "$one" "$(awk -v w="$one" -v n="$1" 'BEGIN { print w * 1000 / n }')" "(no -Converters)"
        return
    fi
    add "console build, $1 resources, 1 converter" "$one" "$(awk -v w="$one" -v n="$1" 'BEGIN { print w * 1000 / n }')" "1.00x"
    for k in 4 "$processors"; do
        wall=$(timed "$dir/AudioRes" "$2" "$tool" -Hide -Build "-Converters=$k" AudioRes.twp)
        add "console build, $1 resources, $k converters" "$wall" \
            "$(awk -v w="$wall" -v n="$1" 'BEGIN { print w * 1000 / n }')" "$(awk -v a="$one" -v b="$wall" 'BEGIN { printf "%.2fx", a / b }')"
    done
}
build_rows "$small" "$runs"
build_rows "$large" 1

# The workbench's build of the large project in its window, against the console's default build.
dir="$work/p$large"
console=$(timed "$dir/AudioRes" 1 "$tool" -Hide -Build AudioRes.twp)
add "console build, $large resources, default" "$console" "$(awk -v w="$console" -v n="$large" 'BEGIN { print w * 1000 / n }')" "1.00x"
if [ -x "$build/tools/bin/buildstall" ]; then
    mkdir -p "$work/config"
    rm -f "$dir"/AudioRes/Audio_*
    figures=$(XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "$build/tools/bin/buildstall" "$bin" "$dir/P.sbp" 2>"$work/stall.txt" | tail -n 1) || true
    wall=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$figures")
    add "workbench build, $large resources" "${wall:-0}" "$(awk -v w="${wall:-0}" -v n="$large" 'BEGIN { print w * 1000 / n }')" \
        "$(awk -v a="$console" -v b="${wall:-0}" 'BEGIN { printf "%.2fx the console", b / a }'); ${figures#* }"
fi

# The queue's cost per job: one converter on 64 and on 4,000 jobs of the one-second sound.
jobs() {  # count -> job document path
    python3 - "$work" "$1" <<'EOF'
import json, os, sys
work, count = sys.argv[1], int(sys.argv[2])
folder = os.path.join(work, "q%d" % count)
os.makedirs(folder, exist_ok=True)
entries = []
for i in range(count):
    path = os.path.join(folder, "j%d.wav" % i)
    os.link(os.path.join(work, "second.wav"), path)
    entries.append({"ResFile": path, "Fmt": 5, "ReSmp": 0, "BitRate": 0.0, "BstVol": 0.0, "Loop": False,
                    "Eq": False, "LocIdx": 0, "ResIdx": i})
with open(os.path.join(folder, "job.json"), "w") as out:
    json.dump({"TwpProj": os.path.join(folder, "q.twp"), "ResInfo": entries}, out)
print(os.path.join(folder, "job.json"))
EOF
}
for count in "$small" "$queue"; do
    doc=$(jobs "$count")
    wall=$(timed "$(dirname "$doc")" 1 "$bin/resforge-feed" -n 1 "$doc")
    add "converter queue, $count jobs, 1 converter" "$wall" "$(awk -v w="$wall" -v n="$count" 'BEGIN { print w * 1000 / n }')" ""
done

# The hour-long coders against ffmpeg's IMA encoder.
if ((seconds > 0)); then
    sox tests/data/speech/speech1_16k.wav tests/data/speech/speech2_16k.wav tests/data/speech/speech3_16k.wav \
        -b 16 "$work/base.wav"
    base=$(soxi -D "$work/base.wav")
    repeats=$(python3 -c "import math; print(max(0, math.ceil($seconds / $base) - 1))")
    sox "$work/base.wav" "$work/hour.wav" repeat "$repeats" trim 0 "$seconds"
    # Medians of `runs` runs, each into a new file (timed removes the Audio_* of the last run).
    ffmpeg_wall=$(timed "$work" "$runs" ffmpeg -v error -y -i "$work/hour.wav" -c:a adpcm_ima_wav "$work/Audio_ff.wav")
    add "ffmpeg adpcm_ima_wav, $seconds s" "$ffmpeg_wall" "-" "1.00x"
    for id in 5 14 47 50; do
        wall=$(timed "$work" "$runs" "$build/tools/bin/audiotool" convert "$work/hour.wav" "$id" "$work/Audio_out$id")
        add "audiotool convert $id, $seconds s" "$wall" "-" "$(awk -v a="$ffmpeg_wall" -v b="$wall" 'BEGIN { printf "%.2fx ffmpeg", b / a }')"
        rm -f "$work/Audio_out$id"
    done
    # A converter job of the hour for Fmt 30 (no coding) and Fmt 5: wall, peak memory against the
    # sound's size and how often the job opens the input (with strace).
    mkdir -p "$work/hourjob"
    ln "$work/hour.wav" "$work/hourjob/hour.wav"
    sound_kib=$(($(stat -c %s "$work/hour.wav") / 1024))
    for fmt in 30 5; do
        python3 - "$work/hourjob" "$fmt" <<'EOF'
import json, os, sys
folder, fmt = sys.argv[1], int(sys.argv[2])
entry = {"ResFile": os.path.join(folder, "hour.wav"), "Fmt": fmt, "ReSmp": 0, "BitRate": 0.0, "BstVol": 0.0,
         "Loop": False, "Eq": False, "LocIdx": 0, "ResIdx": 0}
with open(os.path.join(folder, "job%d.json" % fmt), "w") as out:
    json.dump({"TwpProj": os.path.join(folder, "h.twp"), "ResInfo": [entry]}, out)
EOF
        rm -f "$work/hourjob"/Audio_*
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/peak.txt" "$bin/resforge-feed" -n 1 "$work/hourjob/job$fmt.json" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        opens=""
        if command -v strace >/dev/null; then
            rm -f "$work/hourjob"/Audio_*
            strace -f -e trace=openat -o "$work/opens.txt" "$bin/resforge-feed" -n 1 "$work/hourjob/job$fmt.json" >/dev/null 2>&1 || true
            opens="; input opened $(grep -c 'hourjob/hour.wav' "$work/opens.txt") times"
        fi
        add "converter job Fmt $fmt, $seconds s" "$wall" "-" \
            "$(awk -v p="$(tail -n 1 "$work/peak.txt")" -v s="$sound_kib" 'BEGIN { printf "peak %d KiB = %.2fx the sound", p, p / s }')$opens"
    done
fi

printf '\n| %-42s | %9s | %12s | %s\n' what "wall s" "ms a job" note
printf '|%s|%s|%s|%s\n' "--------------------------------------------" "-----------" "--------------" "------"
for row in "${rows[@]}"; do
    IFS='|' read -r name wall each note <<<"$row"
    awk -v n="$name" -v w="$wall" -v e="$each" -v o="$note" \
        'BEGIN { printf "| %-42s | %9.2f | %12s | %s\n", n, w, (e == "-" ? "-" : sprintf("%.2f", e)), o }'
done
if grep -q '^stall at' "$work/stall.txt" 2>/dev/null; then
    echo
    echo "workbench build, the turns of its event loop over 50 ms and what ran in them:"
    grep -v '^QStandardPaths\|^PulseAudio' "$work/stall.txt"
fi
echo
echo "load after: $(load)"
