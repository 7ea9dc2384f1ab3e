#!/usr/bin/env bash
# Speed at project scale, in one run: first what the processors give side by side at most (1, 4
# and N copies of a computing loop); then tool projects of one-second 16 kHz speech resources (Fmt 5)
# built by the build tool's stand-in from the console with 1, 4 and N converters (N the usable
# processors; 64 and 1,000 resources), the fixed cost of a build (one resource against 17), a
# project of 20,000 resources; with a base tree, the default build against the base's
# one-converter build and one converter against the base's; the same 1,000-resource project built
# in the workbench's window (offscreen) with the stalls of its event loop meanwhile (a 1 ms timer);
# the converter's queue cost per job at 64 and 4,000 jobs (one converter); the MD4 coders (ids 47,
# 50) and the IMA coders (ids 5, 14) on an hour of speech against ffmpeg's IMA encoder; and a
# converter job of that hour for Fmt 30 and Fmt 5 with its peak memory against the sound and the
# input's opens (strace, when present).
#
# Every comparison is a pair of commands run in turn (A B A B ..., SCALE_RUNS times each) and shown
# as the two medians, so a machine whose speed drifts meanwhile slows both sides alike; the load
# is printed before and after, as the machine may be shared. What the script needs of the build
# tree that is not there yet is built first (the tree's own cmake build, three jobs at a time).
#
#   bench/projectscale.sh [BUILD [BASE]]   # BUILD: a Release build folder (default build, made by
#                                          # ./run.sh); BASE: another one to compare with (optional)
#   SCALE_RUNS=5 SCALE_LARGE=1000 SCALE_HUGE=20000 SCALE_QUEUE=4000 SCALE_SECONDS=3600 bench/projectscale.sh
#   SCALE_SECONDS=0 SCALE_HUGE=0 bench/projectscale.sh    # without the hour-long coders and the huge project
#   (SCALE_FIXED_RUNS, 21 by default: runs a side of the short builds that give the fixed cost)
#
# Needs sox, ffmpeg (for the hour), python3 and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/support/paired.sh
build=$(cd "${1:-build}" && pwd)
base=${2:+$(cd "$2" && pwd)}
runs=${SCALE_RUNS:-3}
small=${SCALE_SMALL:-64}
large=${SCALE_LARGE:-1000}
huge=${SCALE_HUGE:-20000}
queue=${SCALE_QUEUE:-4000}
seconds=${SCALE_SECONDS:-3600}
processors=$(nproc)
bin="$build/bin"
tool="$bin/Tool/Tonewright_V3/Tonewright"
bench_need "$build" bin/Tool/Tonewright_V3/Tonewright:Tonewright_V3 bin/resforge:resforge \
    bin/resforge-feed:resforge-feed bin/soundbench:soundbench tools/bin/audiotool:audiotool \
    tools/bin/buildstall:buildstall tools/bin/browsestall:browsestall bin/Ravelenc.so:Ravelenc bin/Sonalib.so:Sonalib \
    bin/Vexwrap.so:Vexwrap bin/Chipdex.so:Chipdex bin/Plugins/Respane.so:Respane bin/Plugins/wavetabler.so:wavetabler
if [ -n "$base" ]; then
    bench_need "$base" bin/Tool/Tonewright_V3/Tonewright:Tonewright_V3 bin/resforge:resforge \
        bin/Ravelenc.so:Ravelenc bin/Sonalib.so:Sonalib
fi
for need in sox python3 /usr/bin/time; do
    command -v "$need" >/dev/null || { echo "projectscale.sh: $need is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(bench_load) (1, 5, 15 min) on $processors processors; $runs runs a side, A and B in turn"

# One second of speech; every resource is a hard link to it under a name of its own.
sox tests/data/speech/speech2_16k.wav -b 16 "$work/second.wav" trim 0 1

# project COUNT: a workbench project <work>/pCOUNT/P.sbp with its tool project AudioRes/AudioRes.twp.
project() {
    python3 - "$work" "$1" <<'EOF'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
folder = os.path.join(work, "p%d" % count)
if os.path.exists(os.path.join(folder, "P.sbp")):  # two rows of one size share their project
    print(folder)
    sys.exit(0)
os.makedirs(os.path.join(folder, "AudioRes"), exist_ok=True)
os.makedirs(os.path.join(folder, "sounds"), exist_ok=True)
with open(os.path.join(folder, "P.sbp"), "w") as out:
    out.write("[Project_Info]\nDevice=KV3310\nUseTonewrightType=1\n\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n")
with open(os.path.join(folder, "AudioRes", "AudioRes.twp"), "w") as out:
    out.write("[Project]\nBodyName=KV3310\n\n[Resources]\n")
    for i in range(count):
        # Every resource is a hard link to the one second, under a name of its own.
        os.link(os.path.join(work, "second.wav"), os.path.join(folder, "sounds", "r%d.wav" % i))
        out.write("Res%d=../sounds/r%d.wav, 5, 0, 0, 0, 0\n" % (i, i))
print(folder)
EOF
}

# One run of a command in a folder after removing the last run's outputs: its wall seconds.
once() {
    local folder=$1
    shift
    rm -f "$folder"/Audio_*
    (cd "$folder" && BENCH_OUT="$work/out.txt" bench_wall "$@")
}
# The same run's processor seconds instead (user and system, the command's children included):
# what a run costs however many other programs share the processors meanwhile.
cpu_once() {
    local folder=$1
    shift
    rm -f "$folder"/Audio_*
    (cd "$folder" && TIMEFORMAT='%3U %3S' && { time "$@" >"$work/out.txt" 2>&1; } 2>"$work/cpu.txt") || return 1
    awk '{ printf "%.4f", $1 + $2 }' "$work/cpu.txt"
}
# Median wall seconds of `runs` runs of a command in a folder; "" when it fails.
timed() {
    local folder=$1 n=$2 walls=() i wall
    shift 2
    for ((i = 0; i < n; ++i)); do
        wall=$(once "$folder" "$@") || { echo ""; return; }
        walls+=("$wall")
    done
    printf '%s\n' "${walls[@]}" | bench_median
}
per() { awk -v w="$1" -v n="$2" 'BEGIN { print w * 1000 / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }'; }

rows=()
add() { rows+=("$1|$2|$3|$4"); }  # what, wall seconds, per resource or job in ms, note

# What the processors give at most: 1, 4 and N copies of a loop of pure computing side by side,
# each copy's work as the rate of one alone (a shared or hyper-threaded machine gives less than
# one processor a copy, and no build scales past it).
loops() {  # copies -> wall seconds
    local start end i
    bench_now start
    for ((i = 0; i < $1; ++i)); do awk 'BEGIN { for (i = 0; i < 2e7; ++i) s += i }' & done
    wait
    bench_now end
    bench_seconds "$start" "$end"
}
for k in 4 "$processors"; do
    read -r alone wall < <(bench_pair "$runs" "loops 1" "loops $k")
    add "processors, $k computing loops side by side" "$wall" "-" \
        "$(awk -v a="$alone" -v b="$wall" -v k="$k" 'BEGIN { printf "%.2fx one loop alone (%.3f s; the ceiling for %d converters)", k * a / b, a, k }')"
done

# Console builds of one project with 1 converter (A) and with k (B), in turn.
build_rows() {  # count
    local dir one wall k
    dir=$(project "$1")
    for k in 4 "$processors"; do
        read -r one wall < <(bench_pair "$runs" "once $dir/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp" \
            "once $dir/AudioRes $tool -Hide -Build -Converters=$k AudioRes.twp")
        add "console build, $1 resources, 1 converter (A)" "$one" "$(per "$one" "$1")" "1.00x"
        add "console build, $1 resources, $k converters (B)" "$wall" "$(per "$wall" "$1")" "$(ratio "$one" "$wall") A"
    done
}
build_rows "$small"
build_rows "$large"
dir="$work/p$large"

# The fixed cost of a build: one resource (A) against 17 (B), one converter; the 16 more jobs give
# the cost of a job, and what one resource takes beyond it is the fixed part (the tool's and the
# converter's start, loading the encoder and audio service, the first job's own set-up).
# A run of either is a fraction of a second, while the figure sought is a few milliseconds: the
# pair takes at least SCALE_FIXED_RUNS (21) runs a side, so one run held up by the machine's other
# work moves neither median.
fixed_runs=$((runs > ${SCALE_FIXED_RUNS:-21} ? runs : ${SCALE_FIXED_RUNS:-21}))
one=$(project 1)
seventeen=$(project 17)
read -r a b < <(bench_pair "$fixed_runs" "once $one/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp" \
    "once $seventeen/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp")
job=$(awk -v a="$a" -v b="$b" 'BEGIN { print (b - a) / 16 }')
# The same pair in processor time: on a machine other programs share, the wall figures wait for
# the processors and the disk as much as for the build.
read -r ca cb < <(bench_pair "$fixed_runs" "cpu_once $one/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp" \
    "cpu_once $seventeen/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp")
cpu_note=$(awk -v a="$ca" -v b="$cb" 'BEGIN { j = (b - a) / 16; printf "processor time %.1f ms, of it fixed %.1f ms", a * 1000, (a - j) * 1000 }')
add "console build, 1 resource (A)" "$a" "$(per "$a" 1)" "fixed part $(awk -v a="$a" -v j="$job" 'BEGIN { printf "%.1f", (a - j) * 1000 }') ms (goal 8 ms); $cpu_note"
add "console build, 17 resources (B)" "$b" "$(per "$b" 17)" "a job $(awk -v j="$job" 'BEGIN { printf "%.2f", j * 1000 }') ms; processor time a job $(awk -v a="$ca" -v b="$cb" 'BEGIN { printf "%.2f", (b - a) / 16 * 1000 }') ms"
# The floor under the fixed part: the converter program started and ended with nothing to do (it
# prints its usage) against a program that does nothing at all. A build starts two such programs,
# the build tool and one converter, one after the other.
read -r a b < <(bench_pair "$fixed_runs" "bench_wall $bin/resforge" "bench_wall /bin/true")
add "converter started and ended, no work (A)" "$a" "$(per "$a" 1)" "a program's start and end, as the build tool's and the converter's own"
add "/bin/true started and ended (B)" "$b" "$(per "$b" 1)" "the shell's own part of it"

# Against the base tree: its one-converter build (A) and this tree's default build (B), then its
# one converter (A) and this tree's (B).
if [ -n "$base" ]; then
    basetool="$base/bin/Tool/Tonewright_V3/Tonewright"
    read -r a b < <(bench_pair "$runs" "once $dir/AudioRes $basetool -Hide -Build -Converters=1 AudioRes.twp" \
        "once $dir/AudioRes $tool -Hide -Build AudioRes.twp")
    add "base, $large resources, 1 converter (A)" "$a" "$(per "$a" "$large")" "1.00x"
    add "this tree, $large resources, default (B)" "$b" "$(per "$b" "$large")" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3fx the time of A (goal 0.2x)", b / a }')"
    read -r a b < <(bench_pair "$runs" "once $dir/AudioRes $basetool -Hide -Build -Converters=1 AudioRes.twp" \
        "once $dir/AudioRes $tool -Hide -Build -Converters=1 AudioRes.twp")
    add "base, $large resources, 1 converter (A)" "$a" "$(per "$a" "$large")" "1.00x"
    add "this tree, $large resources, 1 converter (B)" "$b" "$(per "$b" "$large")" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3fx the time of A", b / a }')"
fi

# A project larger than the queue's block takes at once, with the default converters.
if ((huge > 0)); then
    hugedir=$(project "$huge")
    wall=$(timed "$hugedir/AudioRes" 1 "$tool" -Hide -Build AudioRes.twp)
    converted=$(grep -o '[0-9]* of [0-9]* resources converted' "$work/out.txt" || true)
    add "console build, $huge resources, default" "${wall:-0}" "$(per "${wall:-0}" "$huge")" "${converted:-failed}"
    rm -rf "$hugedir"
fi

# The workbench's build of the large project in its window (B) against the console's default
# build (A), in turn.
mkdir -p "$work/config"
workbench() {
    rm -f "$dir"/AudioRes/Audio_*
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "$build/tools/bin/buildstall" "$bin" "$dir/P.sbp" \
        2>"$work/stall.txt" | tail -n 1 >"$work/figures.txt" || true
    sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' "$work/figures.txt"
}
read -r console wall < <(bench_pair "$runs" "once $dir/AudioRes $tool -Hide -Build AudioRes.twp" workbench)
figures=$(cat "$work/figures.txt")
add "console build, $large resources, default (A)" "$console" "$(per "$console" "$large")" "1.00x"
add "workbench build, $large resources (B)" "${wall:-0}" "$(per "${wall:-0}" "$large")" \
    "$(awk -v a="$console" -v b="${wall:-0}" 'BEGIN { printf "%.2fx the console", b / a }'); last run: ${figures#* }"

# Browsing a large project in the workbench's window: opening it, switching its tabs back and
# forth and scrolling every list through (browsestall), SCALE_BROWSE resources and SCALE_INSTRUMENTS
# instruments in its wave table; the longest turn of each step, the median of the runs and beside
# it the worst run (goal: no run with a turn over 50 ms). With a base tree, its workbench (A) and
# this tree's (B) in turn.
browse=${SCALE_BROWSE:-10000}
instruments=${SCALE_INSTRUMENTS:-5000}
if ((browse > 0)); then
    browsedir=$(project "$browse")
    python3 - "$browsedir" "$instruments" <<'EOF'
import json, os, sys
folder, count = sys.argv[1], int(sys.argv[2])
table = os.path.join(folder, "QxTemplateIDT.json")
with open(os.path.join(folder, "P.sbp"), "a") as out:
    out.write("\n[Audio - Internal Instrument Definition Table File]\nExtFile1=QxTemplateIDT.json,%s\n" % table)
sounds = os.path.join(folder, "sounds")
instruments = [{"Instrument_Index": i % 128, "VolumeEnvelop": [0.01, 0.2, 0.8, 0.3], "Vibrato": [0.0, 0.0, 0.0],
                "WaveInfo": [{"Wave_FileName": "r%d" % i, "Wave_ExtName": ".wav", "Wave_Key": 60, "Wave_Cent": 0,
                              "Wave_LPitch": 0, "Wave_HPitch": 127, "Wave_SampleRate": 10}]} for i in range(count)]
with open(table, "w") as out:
    json.dump({"Instruments_Expand": 1, "Drums_Expand": 1, "IDT_Instruments": instruments, "IDT_Drums": [],
               "IDT_SearchPath": ["sounds," + sounds], "IDT_Content": [5.0, 0.0, 0.0, 0.0]}, out, indent=1)
EOF
    sides=(B)
    if [ -n "$base" ]; then
        bench_need "$base" tools/bin/browsestall:browsestall bin/soundbench:soundbench \
            bin/Plugins/Respane.so:Respane bin/Plugins/wavetabler.so:wavetabler bin/Vexwrap.so:Vexwrap \
            bin/Chipdex.so:Chipdex
        sides=(A B)
    fi
    declare -A turns=()  # "side step" -> the longest turns of its runs
    for ((i = 0; i < runs; ++i)); do
        for side in "${sides[@]}"; do
            tree=$([ "$side" = A ] && echo "$base" || echo "$build")
            figures=$(XDG_CONFIG_HOME="$work/config-$side" QT_QPA_PLATFORM=offscreen "$tree/tools/bin/browsestall" \
                "$tree/bin" "$browsedir/P.sbp" 2>"$work/browse-$side-$i.txt" | tail -n 1) || true
            for step in open switch scroll; do
                turns["$side $step"]+=" $(sed -n "s/.*${step}_ms=\([0-9.]*\).*/\1/p" <<<"$figures")"
            done
        done
    done
    browse_row() {  # side, step, what
        local median worst
        median=$(printf '%s\n' ${turns["$1 $2"]} | bench_median)
        worst=$(printf '%s\n' ${turns["$1 $2"]} | bench_worst)
        add "$([ "$1" = A ] && echo "base ")workbench, $browse resources, $instruments instruments: $3 ($1)" \
            "$(awk -v m="${median:-0}" 'BEGIN { print m / 1000 }')" "-" \
            "longest turn: median ${median:-?} ms, worst of $runs runs ${worst:-?} ms (goal 50 ms in every run)"
    }
    for side in "${sides[@]}"; do
        browse_row "$side" open opening
        browse_row "$side" switch "switching tabs"
        browse_row "$side" scroll scrolling
    done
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
smalldoc=$(jobs "$small")
queuedoc=$(jobs "$queue")
read -r a b < <(bench_pair "$runs" "once $(dirname "$smalldoc") $bin/resforge-feed -n 1 $smalldoc" \
    "once $(dirname "$queuedoc") $bin/resforge-feed -n 1 $queuedoc")
add "converter queue, $small jobs, 1 converter (A)" "$a" "$(per "$a" "$small")" ""
add "converter queue, $queue jobs, 1 converter (B)" "$b" "$(per "$b" "$queue")" \
    "$(awk -v a="$a" -v b="$b" -v m="$small" -v n="$queue" 'BEGIN { printf "%.2fx the time a job of A", (b / n) / (a / m) }')"

# The hour-long coders against ffmpeg's IMA encoder.
if ((seconds > 0)); then
    sox tests/data/speech/speech1_16k.wav tests/data/speech/speech2_16k.wav tests/data/speech/speech3_16k.wav \
        -b 16 "$work/base.wav"
    clip=$(soxi -D "$work/base.wav")
    repeats=$(python3 -c "import math; print(max(0, math.ceil($seconds / $clip) - 1))")
    sox "$work/base.wav" "$work/hour.wav" repeat "$repeats" trim 0 "$seconds"
    # ffmpeg (A) and each coder (B) in turn, each run into a new file (once removes the last).
    for id in 5 14 47 50; do
        read -r ffmpeg_wall wall < <(bench_pair "$runs" \
            "once $work ffmpeg -v error -y -i $work/hour.wav -c:a adpcm_ima_wav $work/Audio_ff.wav" \
            "once $work $build/tools/bin/audiotool convert $work/hour.wav $id $work/Audio_out$id")
        add "ffmpeg adpcm_ima_wav, $seconds s (A)" "$ffmpeg_wall" "-" "1.00x"
        add "audiotool convert $id, $seconds s (B)" "$wall" "-" "$(awk -v a="$ffmpeg_wall" -v b="$wall" 'BEGIN { printf "%.2fx ffmpeg", b / a }')"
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
        bench_now start
        /usr/bin/time -f %M -o "$work/peak.txt" "$bin/resforge-feed" -n 1 "$work/hourjob/job$fmt.json" >/dev/null 2>&1 || true
        bench_now end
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
# Every run's long turns, as the worst run is the one to mend.
for side in A B; do
    for ((i = 0; i < runs; ++i)); do
        if grep -q '^stall at' "$work/browse-$side-$i.txt" 2>/dev/null; then
            echo
            echo "$([ "$side" = A ] && echo "base ")workbench browsing ($side), run $((i + 1)) of $runs: the turns of" \
                "its event loop over 50 ms and what ran in them:"
            grep -v '^QStandardPaths\|^PulseAudio' "$work/browse-$side-$i.txt"
        fi
    done
done
if grep -q '^stall at' "$work/stall.txt" 2>/dev/null; then
    echo
    echo "workbench build, the turns of its event loop over 50 ms and what ran in them:"
    grep -v '^QStandardPaths\|^PulseAudio' "$work/stall.txt"
fi
echo
echo "load after: $(bench_load)"
