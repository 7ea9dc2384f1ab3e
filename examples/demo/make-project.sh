#!/usr/bin/env bash
# Lays out the example as a workbench project for the programs in BIN (first argument, default
# build/bin): BIN/../demo/project/demo.sbp for the chip KV3310, its tool project AudioRes/AudioRes.twp
# listing the five resources of demo.job.json, and the recordings of make-sounds.sh beside them.
# Build it with:  BIN/soundbench -build BIN/../demo/project/demo.sbp
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/bin}" && pwd)
build=$(dirname "$bin")
project=$build/demo/project
sounds=$project/sounds

if [ ! -x "$build/tools/bin/audiotool" ]; then
    echo "make-project.sh: $build/tools/bin/audiotool is missing: build the project first" >&2
    exit 2
fi
if [ ! -s "$sounds/welcome.wav" ] || [ ! -s "$sounds/chime.wav" ]; then
    "$here/make-sounds.sh" "$sounds" "$build/tools/bin"
fi
mkdir -p "$project/AudioRes"
rm -f "$project"/AudioRes/Audio_*
version=$(sed -n 's/^Version=//p' "$bin/soundbench.ini" | head -n 1)

cat >"$project/demo.sbp" <<SBP
[Project_Info]
Device=KV3310
UseTonewrightType=1
Version=V$version

[TonewrightPrj]
PrjPath=AudioRes/AudioRes.twp


[OutputPath]
IOPath=../
VXLPath=../

[Audio - Internal Instrument Definition Table File]

[Audio - Internal Definition File]

[Json]


[Project_Status]
EnforceRebuild=1
SBP

# The resources of demo.job.json: file, format, resample rate, volume boost (dB), loop, equalizer.
cat >"$project/AudioRes/AudioRes.twp" <<TWP
; Tool project of the example: the recordings live in ../sounds.
[Project]
BodyName=KV3310
ResourceDirectory0=../sounds,$sounds

[Resources]
Res0=welcome.wav, 30, 8000, 0, 0, 0
Res1=battery.wav, 5, 8000, 3, 0, 0
Res2=count.wav, 2, 0, 0, 0, 0
Res3=chime.wav, 65, 0, -2, 0, 0
Res4=welcome.wav, 68, 12000, 0, 0, 0

[Build]
SilConEn=0
SilLen=10
PcmRng=0
TWP
echo "Example workbench project: $project/demo.sbp"
