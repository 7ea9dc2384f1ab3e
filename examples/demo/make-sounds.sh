#!/usr/bin/env bash
# Builds the example project's recordings in SOUNDS (first argument): three speech clips and a
# chime, 16-bit mono, with user events at the word boundaries. Speech comes from espeak-ng and sox
# when they are installed, otherwise from the clips in tests/data/speech. The events are put in
# with audiotool (TOOLS, second argument: the folder holding it).
set -euo pipefail
sounds=$1
tools=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$sounds"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name, rate, text, fallback clip
speak() {
    local name=$1 rate=$2 text=$3 clip=$4
    if command -v espeak-ng >/dev/null && command -v sox >/dev/null; then
        espeak-ng -s 150 -w "$tmp/$name.raw.wav" "$text"
        sox -q "$tmp/$name.raw.wav" -r "$rate" -c 1 -b 16 "$tmp/$name.wav"
    else
        cp "$root/tests/data/speech/$clip" "$tmp/$name.wav"
    fi
}

speak welcome 16000 "Welcome. Please press the green button to start." speech1_16k.wav
speak battery 16000 "Warning. Battery low." speech2_16k.wav
speak count 8000 "One, two, three, four, five, six." speech3_8k.wav
if command -v sox >/dev/null; then
    sox -q -n -r 8000 -c 1 -b 16 "$tmp/chime.wav" synth 0.6 sine 880 sine 1320 remix - fade 0 0.6 0.5 gain -6
else
    cp "$root/tests/data/speech/speech2_8k.wav" "$tmp/chime.wav"
fi

"$tools/audiotool" events "$tmp/welcome.wav" "$sounds/welcome.wav" 4000:1:0 16000:2:1 >/dev/null
"$tools/audiotool" events "$tmp/battery.wav" "$sounds/battery.wav" 3200:3:0 >/dev/null
"$tools/audiotool" events "$tmp/count.wav" "$sounds/count.wav" 1000:10:1 4000:10:2 7000:10:3 >/dev/null
"$tools/audiotool" events "$tmp/chime.wav" "$sounds/chime.wav" 0:20:5 >/dev/null
