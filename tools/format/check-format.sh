#!/usr/bin/env bash
# The tree as .clang-format lays it out: runs clang-format over every C++ file of the source tree
# (.cpp and .h; those git tracks in a checkout, else every one outside the build trees) without
# changing any, prints each file that differs with the first line that does and the command that
# lays them out, and exits 1 when there is one.
#
#   tools/format/check-format.sh [SOURCE_DIR]
#   CLANG_FORMAT=/usr/bin/clang-format-14 tools/format/check-format.sh   # another clang-format
#
# The test inputs below a data/ or corpus/ folder are kept as they came (a parser's or fuzzer's
# inputs, not our code) and are not checked. clang-format 14 (Debian 12's) formatted the tree and
# other versions lay some code out otherwise: without it the check is skipped, saying why, with
# exit code 77 (the ctest's SKIP_RETURN_CODE). Exit code 2 when clang-format fails on a file.
set -u
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2
readonly kVersion=14

program=${CLANG_FORMAT:-}
if [ -z "$program" ]; then
    for candidate in clang-format-$kVersion clang-format; do
        if command -v "$candidate" >/dev/null; then
            program=$candidate
            break
        fi
    done
fi
if [ -z "$program" ] || ! command -v "$program" >/dev/null; then
    echo "check-format.sh: skipped: no clang-format $kVersion installed (tools/install-deps.sh test installs it)"
    exit 77
fi
version=$("$program" --version 2>/dev/null)
if ! [[ $version =~ version\ $kVersion\. ]]; then
    echo "check-format.sh: skipped: $program is not clang-format $kVersion, which lays the tree out (${version:-no version})"
    exit 77
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    # The build trees (a folder holding a CMakeCache.txt) hold generated sources.
    mapfile -t files < <(find . -mindepth 1 \( -name .git -o -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -Ev '(^|/)(data|corpus)/' | grep -v '^$')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format.sh: no C++ files in $PWD"
    exit 2
fi

# One clang-format a few dozen files, as many at once as there are processors; each file that
# differs is told once, at its first line that does.
out=$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 40 -P "$(nproc)" "$program" --dry-run --Werror --ferror-limit=1 2>&1)
status=$?
mapfile -t differ < <(sed -n 's/^\(.*\):\([0-9]*\):[0-9]*: error: code should be clang-formatted.*/\1:\2/p' <<<"$out" |
    sort -t: -k1,1 -u)
# clang-format keeps comments as they are written (ReflowComments: false), so it cannot see a
# comment line past the column limit: each line that is a comment from its first non-blank on and
# is longer than the limit is named too (its columns counted in characters, not bytes).
readonly kColumns=120
mapfile -t long < <(printf '%s\0' "${files[@]}" | xargs -0 awk -v limit=$kColumns '
    /^[[:space:]]*(\/\/|\/\*|\*([[:space:]]|$))/ {
        text = $0; gsub(/[\200-\277]/, "", text)
        if (length(text) > limit) print FILENAME ":" FNR ": " length(text) " columns"
    }')
if [ ${#differ[@]} -eq 0 ] && [ $status -ne 0 ]; then
    echo "check-format.sh: $program failed:"
    head -n 20 <<<"$out"
    exit 2
fi
if [ ${#differ[@]} -eq 0 ] && [ ${#long[@]} -eq 0 ]; then
    echo "check-format.sh: the ${#files[@]} C++ files are laid out as .clang-format says ($program)"
    exit 0
fi
if [ ${#differ[@]} -ne 0 ]; then
    echo "check-format.sh: ${#differ[@]} of ${#files[@]} C++ files differ from .clang-format (file:first line that differs):"
    printf '  %s\n' "${differ[@]}"
    echo "Lay them out with:"
    echo "  $program -i$(printf ' %s' "${differ[@]%:*}")"
fi
if [ ${#long[@]} -ne 0 ]; then
    echo "check-format.sh: ${#long[@]} comment lines are longer than $kColumns columns, which clang-format leaves as they are; wrap them:"
    printf '  %s\n' "${long[@]}"
fi
exit 1
