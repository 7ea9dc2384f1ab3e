#!/usr/bin/env bash
# Lays out the example as a workbench project for the programs in BIN (first argument, default
# build/bin): BIN/../demo/project/demo.sbp for the chip KV3310, its tool project AudioRes/AudioRes.twp
# listing the five resources of demo.job.json, the wave table QxTemplateIDT.json of the wave-table page
# (two instruments and a drum over the recordings), and the recordings of make-sounds.sh beside them.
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
PrjPath=AudioRes/AudioRes.twp,$project/AudioRes/AudioRes.twp


[OutputPath]
IOPath=../
VXLPath=../

[Audio - Internal Instrument Definition Table File]
ExtFile1=QxTemplateIDT.json,$project/QxTemplateIDT.json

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
# The wave-table page's table: two instruments and a drum over the recordings.
cat >"$project/QxTemplateIDT.json" <<JSON
{
	"Instruments_Expand" : 1,
	"Drums_Expand" : 1,
	"IDT_Instruments" : [
		{
			"Instrument_Index" : 0,
			"VolumeEnvelop" : [ 0.01, 0.2, 0.8, 0.3 ],
			"Vibrato" : [ 0.0, 0.0, 0.0 ],
			"WaveInfo" : [ { "Wave_FileName" : "chime", "Wave_ExtName" : ".wav", "Wave_Key" : 81,
			                 "Wave_Cent" : 0, "Wave_LPitch" : 0, "Wave_HPitch" : 127, "Wave_SampleRate" : 10 } ]
		},
		{
			"Instrument_Index" : 53,
			"VolumeEnvelop" : [ 0.05, 0.1, 1.0, 0.2 ],
			"Vibrato" : [ 0.2, 0.1, 5.0 ],
			"WaveInfo" : [ { "Wave_FileName" : "welcome", "Wave_ExtName" : ".wav", "Wave_Key" : 60,
			                 "Wave_Cent" : 0, "Wave_LPitch" : 48, "Wave_HPitch" : 72, "Wave_SampleRate" : 10 } ]
		}
	],
	"IDT_Drums" : [
		{
			"Instrument_Index" : 36,
			"VolumeEnvelop" : [ 0, 0, 1, 0.1 ],
			"WaveInfo" : [ { "Wave_FileName" : "count", "Wave_ExtName" : ".wav", "Wave_SampleRate" : 8000 } ]
		}
	],
	"IDT_SearchPath" : [ "sounds,$sounds" ],
	"IDT_Content" : [ 5.0, 0.0, 0.0, 0.0 ]
}
JSON
echo "Example workbench project: $project/demo.sbp"
