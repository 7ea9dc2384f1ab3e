#!/usr/bin/env bash
# The layering check's own test (ctest `layering_check`): on a copy of the product folders, each
# case plants one file and expects the check to pass or to fail naming the folders it names.
#
#   tools/layers/check-layers-test.sh [SOURCE_DIR]
set -u
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd) || exit 2
check="$root/tools/layers/check-layers.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
tops=$(sed -n "/^rules='/,/^'/s/^\([^:/']*\)[:/].*/\1/p" "$check" | sort -u)
for top in $tops; do cp -R "$root/$top" "$work/$top"; done

failures=0
# expect NAME pass|fail FILE TEXT [OUTPUT]: plants TEXT as FILE, runs the check, removes FILE.
expect() {
    local name=$1 want=$2 file=$3 text=$4 output=${5:-} got rc
    mkdir -p "$work/$(dirname "$file")"
    printf '%s\n' "$text" >"$work/$file"
    got=$(bash "$check" "$work" 2>&1); rc=$?
    rm -f "$work/$file"
    if [[ $want == pass && $rc -ne 0 ]] || [[ $want == fail && $rc -ne 1 ]]; then
        printf 'FAIL %s: exit %d, expected %s\n%s\n' "$name" "$rc" "$want" "$got"; failures=$((failures + 1))
    elif [[ -n $output && $got != *"$output"* ]]; then
        printf 'FAIL %s: no "%s" in\n%s\n' "$name" "$output" "$got"; failures=$((failures + 1))
    else
        printf 'ok   %s\n' "$name"
    fi
}

expect "the tree as it is" pass common/Planted.h '// nothing'
expect "a bare include of a forbidden folder" fail common/Planted.cpp '#include "WavFile.h"' \
    'common/Planted.cpp:1: common/ includes audio/model/ (bare "WavFile.h")'
expect "a ../ include of a forbidden folder" fail common/Planted.cpp '#include "../audio/model/WavFile.h"' \
    'common/Planted.cpp:1: common/ includes audio/model/ (../audio/model/WavFile.h)'
expect "a lower audio layer including a higher one" fail audio/dsp/Planted.cpp '#include "audio/registry/WavFileFormat.h"' \
    'audio/dsp/ includes audio/registry/'
expect "a bare include of an allowed folder" fail audio/formats/Planted.cpp '#include "WavData.h"' \
    'audio/formats/ includes audio/model/ by a bare name'
expect "a ../ include of an allowed folder" pass audio/formats/Planted.cpp '#include "../model/WavData.h"'
expect "a link line to a forbidden folder's library" fail common/planted/CMakeLists.txt \
    'add_folder_library(planted LINK platform
  audio)' 'common/ links audio/'
expect "a target_link_libraries line to a forbidden folder's library" fail common/planted/CMakeLists.txt \
    'add_library(planted STATIC Planted.cpp)
target_link_libraries(planted PUBLIC platform # the one it may use
  PRIVATE ledpwm)' 'common/ links ledpwm/ (ledpwm)'
expect "a file in audio/ outside its layer folders" fail audio/Planted.cpp '// no layer' \
    'audio/Planted.cpp: in no folder of the layer table'
expect "a deliverable's main.cpp over its folder" pass ledpwm/planted/main.cpp '#include "workbench/gui/MainFrame.h"'

# The README's layer table ("| `folder/` | `a/`, `b/` |") and the script's are the same.
readme=$(sed -n '/^| folder | may use |$/,/^$/p' "$root/README.md" | sed -n 's/^| `\([^`]*\)\/` | \(.*\) |$/\1: \2/p' |
    sed 's/(nothing)//; s/`\([^`]*\)\/`/\1/g; s/,//g; s/ *$//')
script=$(sed -n "/^rules='/,/^'/p" "$check" | sed '1d;$d;/^$/d; s/ *$//')
if [[ -n $readme && $readme == "$script" ]]; then
    printf 'ok   the README'"'"'s layer table is the script'"'"'s\n'
else
    printf 'FAIL the README'"'"'s layer table is not the script'"'"'s:\n%s\n' "$(diff <(echo "$readme") <(echo "$script"))"
    failures=$((failures + 1))
fi

[[ $failures -eq 0 ]]
