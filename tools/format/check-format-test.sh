#!/usr/bin/env bash
# The test of check-format.sh on small trees made here with the source tree's .clang-format: a file
# laid out otherwise is named with its first differing line and fails the check, while the files
# laid out right and the test inputs of data/ and corpus/ folders are not named; so does a comment
# line past the column limit; a tree all laid out passes, in a git checkout (its tracked files only) as outside one (its build trees left out);
# and a missing clang-format skips the check with its reason.
#
#   tools/format/check-format-test.sh [SOURCE_DIR]
set -u
source_dir=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check=$source_dir/tools/format/check-format.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The check's own verdict on the real tree's clang-format: the test has nothing to test without it.
"$check" "$work" >"$work/probe.txt" 2>&1
if [ $? -eq 77 ]; then
    cat "$work/probe.txt"
    exit 77
fi

# tree FOLDER: good.cpp and src/ok.h laid out, src/bad.h not (from its line 3), and the same
# wrongly laid-out text as test inputs, with the source tree's .clang-format.
tree() {
    mkdir -p "$1/src" "$1/tests/data" "$1/tests/fuzz/corpus"
    cp "$source_dir/.clang-format" "$1/"
    printf 'int Good(int x) { return x + 1; }\n' >"$1/good.cpp"
    printf '#pragma once\n\nint Ok();\n' >"$1/src/ok.h"
    printf '#pragma once\n\nint   Bad( int x ){return x;}\n' >"$1/src/bad.h"
    cp "$1/src/bad.h" "$1/tests/data/input.h"
    cp "$1/src/bad.h" "$1/tests/fuzz/corpus/seed.cpp"
}

# Outside a checkout: bad.h fails; a build tree's generated file is not looked at.
tree "$work/plain"
mkdir -p "$work/plain/build"
touch "$work/plain/build/CMakeCache.txt"
cp "$work/plain/src/bad.h" "$work/plain/build/generated.cpp"
"$check" "$work/plain" >"$work/out.txt" 2>&1
status=$?
[ $status -eq 1 ] || fail "a tree with src/bad.h: exit $status, not 1"
grep -qx '  src/bad.h:3' "$work/out.txt" || fail "src/bad.h:3 is not named"
grep -q 'good.cpp\|ok.h\|tests/\|generated' "$work/out.txt" && fail "a file laid out right or not checked is named"
grep -q ' 1 of 3 C++ files differ' "$work/out.txt" || fail "the count of files is not 1 of 3"
grep -q -- '-i src/bad.h$' "$work/out.txt" || fail "the command that lays them out is not given"
[ $failures -eq 0 ] || cat "$work/out.txt"

# Laid out, the tree passes.
printf '#pragma once\n\nint Bad(int x) { return x; }\n' >"$work/plain/src/bad.h"
"$check" "$work/plain" >"$work/out.txt" 2>&1 || fail "a tree laid out fails: $(cat "$work/out.txt")"

# A comment line past 120 columns, which clang-format leaves alone, fails with its file and line;
# one of 120 columns (in characters: "é" is two bytes) and a long code line that clang-format
# accepts (an include it does not break) do not.
long=$(printf '%0121d' 0 | tr 0 x)
printf '#pragma once\n\n// %s\nint Ok();\n' "${long:3}" >"$work/plain/src/ok.h"
printf '// %s\xc3\xa9\n/* %s */\n#include "%s.h"\n' "${long:5}" "${long:8}" "$long" >"$work/plain/good.cpp"
"$check" "$work/plain" >"$work/out.txt" 2>&1
status=$?
[ $status -eq 1 ] || fail "a comment line of 121 columns: exit $status, not 1"
grep -qx '  src/ok.h:3: 121 columns' "$work/out.txt" || fail "src/ok.h:3 is not named as too long"
grep -q 'good.cpp' "$work/out.txt" && fail "a line of 120 columns or a code line is named as too long"
grep -q 'differ from .clang-format' "$work/out.txt" && fail "a long comment is told as a layout difference"
[ $failures -eq 0 ] || cat "$work/out.txt"
printf '#pragma once\n\nint Ok();\n' >"$work/plain/src/ok.h"
printf 'int Good(int x) { return x + 1; }\n' >"$work/plain/good.cpp"

# In a checkout only the tracked files count.
tree "$work/repo"
git -C "$work/repo" init -q
git -C "$work/repo" add good.cpp src/ok.h .clang-format
"$check" "$work/repo" >"$work/out.txt" 2>&1 || fail "an untracked file is checked: $(cat "$work/out.txt")"
git -C "$work/repo" add src/bad.h
"$check" "$work/repo" >"$work/out.txt" 2>&1
status=$?
[ $status -eq 1 ] && grep -qx '  src/bad.h:3' "$work/out.txt" || fail "a tracked src/bad.h passes (exit $status)"

# No clang-format: skipped, saying why.
CLANG_FORMAT=$work/no-such-clang-format "$check" "$work/plain" >"$work/out.txt" 2>&1
status=$?
[ $status -eq 77 ] || fail "without clang-format: exit $status, not 77"
grep -q 'skipped: no clang-format' "$work/out.txt" || fail "the skip says no reason: $(cat "$work/out.txt")"

if [ $failures -ne 0 ]; then
    echo "check-format-test.sh: $failures failures"
    exit 1
fi
echo "check-format-test.sh: all passed"
