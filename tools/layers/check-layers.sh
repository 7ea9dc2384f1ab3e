#!/usr/bin/env bash
# The layering of the README's "How the code is organised", checked against the includes: every
# "#include "folder/..."" of a product source file must name its own folder or one the table below
# lets it use. Prints each include that breaks the table and exits 1 when there is one.
#
#   tools/layers/check-layers.sh [SOURCE_DIR]
#
# A file belongs to the longest folder of the table its path starts with. The deliverables' thin
# main.cpp and exports.cpp files sit over their whole folder and are not checked; tests/, tools/
# and bench/ may use everything.
set -u
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2

# folder: the folders it may include (besides itself)
rules='
platform:
common: platform
interfaces: platform common
audio: platform common interfaces
ledpwm: platform common interfaces audio
converter: platform common interfaces audio ledpwm
services: platform common interfaces audio ledpwm
codecs: platform common interfaces audio ledpwm converter services
tablegen: platform common interfaces audio ledpwm
parsers: platform common interfaces
decrypt: platform common
workbench/base: platform common interfaces
workbench/base/gui: platform common interfaces workbench/base
workbench: platform common interfaces workbench/base
workbench/gui: platform common interfaces workbench/base workbench/base/gui workbench
plugins/base: platform common interfaces workbench/base
plugins/base/gui: platform common interfaces workbench/base workbench/base/gui plugins/base
plugins/wavetable: platform common interfaces workbench/base plugins/base
plugins/wavetable/gui: platform common interfaces workbench/base workbench/base/gui plugins/base plugins/base/gui plugins/wavetable
outside: platform common interfaces audio ledpwm converter services workbench/base plugins/base plugins/base/gui
'

tops=$(sed -n 's/^\([^:/]*\)[:/].*/\1/p' <<<"$rules" | sort -u)

# One pass over "file:line:text" of every include line.
{
    printf '%s\n' "$rules" | sed 's/^/RULE /'
    grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' --include='*.h' --include='*.hpp' \
        --include='*.c' --include='*.cpp' $tops
} | awk '
    # The table folder of a path: the longest folder the path starts with.
    function folder_of(path,   f, best) {
        best = ""
        for (f in rule)
            if (index(path "/", f "/") == 1 && length(f) > length(best)) best = f
        return best
    }
    /^RULE / {
        line = substr($0, 6)
        if (line == "") next
        split(line, parts, ":")
        rule[parts[1]] = " " parts[2] " "
        next
    }
    {
        split($0, parts, ":")
        file = parts[1]; at = parts[2]
        n = split(file, path, "/")
        if (path[n] == "main.cpp" || path[n] == "exports.cpp") next
        target = $0
        sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
        from = folder_of(file)
        dir = target; sub(/\/[^\/]*$/, "", dir)
        to = folder_of(dir)
        if (from == "" || to == "" || to == from) next
        if (index(rule[from], " " to " ") == 0) {
            printf "%s:%s: %s/ includes %s/ (%s)\n", file, at, from, to, target
            bad = 1
        }
    }
    END { exit bad }
'
