#!/usr/bin/env bash
# The layering check's own test (ctest `layering_check`): on a copy of the product folders, each
# case plants a file or a few and expects the check to pass or to fail naming the file, line and
# folders it names.
#
#   tools/layers/check-layers-test.sh [SOURCE_DIR]
set -u
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd) || exit 2
check="$root/tools/layers/check-layers.sh"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
tops=$(sed -n "/^rules='/,/^'/s/^\([^:/']*\)[:/].*/\1/p" "$check" | sort -u)
for top in $tops testkit; do cp -R "$root/$top" "$work/$top"; done

failures=0
# expect NAME pass|fail OUTPUT FILE TEXT [FILE TEXT...]: plants each TEXT as its FILE, runs the
# check, removes the files; a failure's output must hold OUTPUT ("" for any).
expect() {
    local name=$1 want=$2 output=$3 got rc
    shift 3
    local planted=("$@") i
    for ((i = 0; i < ${#planted[@]}; i += 2)); do
        mkdir -p "$work/$(dirname "${planted[i]}")"
        printf '%s\n' "${planted[i + 1]}" >"$work/${planted[i]}"
    done
    got=$(bash "$check" "$work" 2>&1); rc=$?
    for ((i = 0; i < ${#planted[@]}; i += 2)); do rm -f "$work/${planted[i]}"; done
    if [[ $want == pass && $rc -ne 0 ]] || [[ $want == fail && $rc -ne 1 ]]; then
        printf 'FAIL %s: exit %d, expected %s\n%s\n' "$name" "$rc" "$want" "$got"; failures=$((failures + 1))
    elif [[ -n $output && $got != *"$output"* ]]; then
        printf 'FAIL %s: no "%s" in\n%s\n' "$name" "$output" "$got"; failures=$((failures + 1))
    else
        printf 'ok   %s\n' "$name"
    fi
}

expect "the tree as it is" pass "" common/Planted.h '// nothing'
expect "a bare include of a forbidden folder" fail 'common/Planted.cpp:1: common/ includes audio/model/ (bare "WavFile.h")' \
    common/Planted.cpp '#include "WavFile.h"'
expect "a ../ include of a forbidden folder" fail 'common/Planted.cpp:1: common/ includes audio/model/ (../audio/model/WavFile.h)' \
    common/Planted.cpp '#include "../audio/model/WavFile.h"'
expect "an include in angle brackets of a forbidden folder" fail \
    'common/Planted.cpp:2: common/ includes audio/model/ (audio/model/WavFile.h)' \
    common/Planted.cpp $'#include <string>\n#include <audio/model/WavFile.h>'
expect "an include through a macro" fail 'common/Planted.cpp:2: common/ includes through a macro (PLANTED)' \
    common/Planted.cpp $'#define PLANTED "platform/SafeReplace.h"\n#include PLANTED'
expect "an include of the tests' builders" fail \
    'ledpwm/Planted.cpp:1: ledpwm/ includes testkit/, which only the tests and tools may use (testkit/RiffBuilder.h)' \
    ledpwm/Planted.cpp '#include "testkit/RiffBuilder.h"'
expect "an include of the tests, which the copy lacks" fail 'common/Planted.h:1: common/ includes tests/' \
    common/Planted.h '#include "tests/support/Samples.h"'
expect "a .inl file including a forbidden folder" fail 'common/Planted.inl:1: common/ includes audio/model/' \
    common/Planted.inl '#include "audio/model/WavFile.h"'
expect "a main.cpp no deliverable is built from" fail 'common/sub/main.cpp:1: common/ includes audio/model/' \
    common/sub/main.cpp '#include "audio/model/WavFile.h"'
expect "a deliverable's main.cpp over its folder" pass "" \
    ledpwm/planted/main.cpp '#include "workbench/gui/MainFrame.h"' \
    ledpwm/planted/CMakeLists.txt 'add_executable(planted main.cpp)'
expect "a new top-level folder without its row" fail 'planted/Planted.cpp:1: in no folder of the layer table' \
    planted/Planted.cpp '// a library of its own'
expect "an include of a folder without a row" fail \
    'common/Planted.cpp:1: common/ includes planted/, a folder with no row in the layer table (planted/Planted.h)' \
    planted/Planted.h '// a library of its own' common/Planted.cpp '#include "planted/Planted.h"'
expect "a lower audio layer including a higher one" fail 'audio/dsp/ includes audio/registry/' \
    audio/dsp/Planted.cpp '#include "audio/registry/WavFileFormat.h"'
expect "a bare include of an allowed folder" fail 'audio/formats/ includes audio/model/ by a bare name' \
    audio/formats/Planted.cpp '#include "WavData.h"'
expect "a ../ include of an allowed folder" pass "" audio/formats/Planted.cpp '#include "../model/WavData.h"'
expect "a link line to a forbidden folder's library" fail 'common/ links audio/' \
    common/planted/CMakeLists.txt 'add_folder_library(planted LINK platform
  audio)'
expect "a target_link_libraries line to a forbidden folder's library" fail 'common/ links ledpwm/ (ledpwm)' \
    common/planted/CMakeLists.txt 'add_library(planted STATIC Planted.cpp)
target_link_libraries(planted PUBLIC platform # the one it may use
  PRIVATE ledpwm)'
expect "a link line to the tests' builders" fail "common/ links testkit/ (testkit)" \
    common/planted/CMakeLists.txt 'add_folder_library(planted LINK platform testkit)'
expect "a file in audio/ outside its layer folders" fail 'audio/Planted.cpp:1: in no folder of the layer table' \
    audio/Planted.cpp '// no layer'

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
