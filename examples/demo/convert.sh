#!/usr/bin/env bash
# Converts the example project with the converter in BIN (first argument, default build/bin):
# builds the recordings if they are missing, queues the job document with resforge-feed, prints
# the converter's result and message lines, lists the files written and plays each back to WAV.
# Everything is written below BIN's build folder (demo/), nothing into the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
build=$(dirname "$bin")
tools=$build/tools/bin
project=$build/demo
sounds=$project/sounds

for program in "$bin/resforge" "$bin/resforge-feed" "$bin/Ravelenc.so" "$bin/Sonalib.so" "$tools/audiotool"; do
    if [ ! -e "$program" ]; then
        echo "convert.sh: $program is missing: build the project first" >&2
        exit 2
    fi
done

if [ ! -s "$sounds/welcome.wav" ] || [ ! -s "$sounds/chime.wav" ]; then
    "$here/make-sounds.sh" "$sounds" "$tools"
fi
rm -f "$project"/Audio_*
mkdir -p "$project/playback"
rm -f "$project"/playback/*.wav
sed "s#@PROJECT@#$project#g" "$here/demo.job.json" >"$project/job.json"

echo "Converting the example project in $project"
status=0
"$bin/resforge-feed" "$project/job.json" >"$project/convert.log" 2>&1 || status=$?
# The result documents and message lines, without the feeder's summary.
sed -n '/^Converter [0-9]* exit code/q;p' "$project/convert.log"
if [ "$status" -ne 0 ]; then
    echo "convert.sh: the conversion failed (exit code $status); see $project/convert.log" >&2
    exit "$status"
fi

echo
echo "Files written:"
ls -l "$project"/Audio_* | awk '{ printf "  %8d  %s\n", $5, $NF }'
echo
echo "Played back to WAV:"
for file in "$project"/Audio_*; do
    out=$project/playback/$(basename "$file").wav
    if written=$("$tools/audiotool" decode "$file" "$out"); then
        echo "  $(basename "$out") ${written#wrote $out }"
    else
        echo "convert.sh: cannot play back $file" >&2
        exit 1
    fi
done
