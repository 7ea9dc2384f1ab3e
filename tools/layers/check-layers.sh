#!/usr/bin/env bash
# The layering of the README's "How the code is organised", checked against the includes and the
# CMake link lines: every file of a product folder may include, and every library of it may link,
# only its own folder and the folders the table below lets it use. Prints each include and link
# that breaks the table and exits 1 when there is one.
#
#   tools/layers/check-layers.sh [SOURCE_DIR]           # the check
#   tools/layers/check-layers.sh --edges [SOURCE_DIR]   # the folder edges the tree uses, "from to"
#   tools/layers/check-layers.sh --unused [SOURCE_DIR]  # the table's edges no include or link uses
#
# A file belongs to the longest folder of the table its path starts with. An include is followed
# to the file it names, as the compiler finds it with the source root as the only include folder:
# from the including file's folder first ("X.h", "sub/X.h", "../folder/X.h"), then from the source
# root ("folder/X.h"). A bare include that names no file of its own folder but one of another
# product folder (reached through an include folder some target still exports) counts as an
# include of that folder and is reported even where the table allows it: write it from the root.
# Link lines: each product target (add_folder_library, add_qt_folder_library, add_library,
# add_shared_deliverable, add_executable) belongs to the folder of its CMakeLists.txt; its
# target_link_libraries and LINK lists may name product targets of the folders it may use. A
# library made of several folders of the table (audio/) is used when one of them is.
# The deliverables' thin main.cpp and exports.cpp files sit over their whole folder and their
# includes are not checked; tests/, tools/ and bench/ may use everything.
set -u
mode=check
case ${1:-} in
--edges) mode=edges; shift ;;
--unused) mode=unused; shift ;;
esac
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2

# folder: the folders it may use (besides itself). Every edge is one some include or link uses
# (--unused lists those that are not). outside/Ravelenc, the outside encoder of the converter,
# encodes with our own codec libraries: it alone of outside/ may use codecs/.
rules='
platform:
common: platform
interfaces: platform common
buildoutput: platform common
audio/model: platform common interfaces
audio/dsp: platform common audio/model
audio/kernels: audio/dsp
audio/codecs/adpcm: common audio/dsp audio/kernels
audio/codecs/mdpcm: common audio/dsp audio/kernels
audio/codecs/md4: common audio/dsp audio/kernels audio/codecs/mdpcm audio/codecs/events
audio/codecs/clp: platform common
audio/codecs/events: common audio/model
audio/formats: platform common interfaces audio/model audio/dsp audio/kernels audio/codecs/adpcm audio/codecs/mdpcm audio/codecs/md4 audio/codecs/clp audio/codecs/events
audio/registry: platform audio/model audio/dsp audio/formats
ledpwm: platform common interfaces audio/model audio/registry
converter: platform common interfaces buildoutput audio/model audio/registry ledpwm
services: platform common interfaces audio/model audio/registry
codecs: platform common interfaces audio/model audio/dsp
tablegen: platform common interfaces ledpwm
parsers: platform common interfaces
decrypt: common
workbench/base: platform
workbench/base/gui: workbench/base
workbench: platform common interfaces workbench/base
workbench/gui: platform interfaces workbench/base/gui workbench
plugins/base: platform common interfaces workbench/base
plugins/base/gui: platform common plugins/base
plugins/wavetable: platform common interfaces workbench/base plugins/base
plugins/wavetable/gui: platform common interfaces workbench/base workbench/base/gui plugins/base/gui plugins/wavetable
outside: platform common interfaces buildoutput audio/model audio/formats audio/codecs/clp audio/registry ledpwm converter services plugins/base plugins/base/gui
outside/Ravelenc: platform common interfaces audio/model audio/dsp audio/codecs/mdpcm audio/registry converter codecs
'

tops=$(sed -n 's/^\([^:/]*\)[:/].*/\1/p' <<<"$rules" | sort -u)

{
    printf '%s\n' "$rules" | sed 's/^/RULE /'
    find $tops -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) |
        sed 's/^/FILE /'
    grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.hpp' \
        --include='*.c' --include='*.cc' --include='*.cpp' --include='*.y' --include='*.l' $tops | sed 's/^/INC /'
    # Each CMake command of a product folder on one line: "CMAKE <folder of the file> <command>".
    find $tops -name CMakeLists.txt | while read -r list; do
        sed 's/#.*//' "$list" | tr '\n' ' ' |
            grep -oE '(add_folder_library|add_qt_folder_library|add_library|add_shared_deliverable|add_executable|target_link_libraries)[[:space:]]*\([^)]*\)' |
            sed "s|^|CMAKE $(dirname "$list") |"
    done
} | awk -v mode="$mode" '
    # The table folder of a path: the longest folder the path starts with.
    function folder_of(path,   f, best) {
        best = ""
        for (f in rule)
            if (index(path "/", f "/") == 1 && length(f) > length(best)) best = f
        return best
    }
    # a/b/../c -> a/c; "" when the path leaves the tree.
    function normal(path,   n, p, i, out, k, o) {
        n = split(path, p, "/"); k = 0
        for (i = 1; i <= n; ++i) {
            if (p[i] == "" || p[i] == ".") continue
            if (p[i] == "..") { if (k == 0) return ""; --k; continue }
            o[++k] = p[i]
        }
        out = ""
        for (i = 1; i <= k; ++i) out = out (i > 1 ? "/" : "") o[i]
        return out
    }
    function dirname(path) { return sub(/\/[^\/]*$/, "", path) ? path : "" }
    function edge(from, to, where, what, text, bare) {
        if (from == "" || to == "" || to == from) return
        used[from " " to] = 1
        if (mode != "check") return
        if (index(rule[from], " " to " ") == 0) {
            printf "%s: %s/ %s %s/ (%s)\n", where, from, what, to, text; bad = 1
        } else if (bare) {
            printf "%s: %s/ includes %s/ by a bare name: write it from the root (%s)\n", where, from, to, text
            bad = 1
        }
    }
    function check_link(dir, kind, name, where,   to, from, u, f, to_row) {
        if (!(name in target_dir)) return
        to = target_dir[name]
        if (to == dir) return
        # A deliverable sits over its whole folder, as its main.cpp and exports.cpp do.
        if ((kind == "add_executable" || kind == "add_shared_deliverable") && index(to "/", dir "/") == 1) return
        from = folder_of(dir)
        if (from == "") return
        to_row = folder_of(to)
        if (to_row != "") { edge(from, to_row, where, "links", name); return }
        # A library of several rows: allowed when the row may use one of them.
        u = rule[from]
        for (f in rule)
            if (index(f "/", to "/") == 1 && index(u, " " f " ")) { used[from " " f] = 1; return }
        edge(from, to, where, "links", name)
    }
    /^RULE / {
        line = substr($0, 6)
        if (line == "") next
        split(line, parts, ":")
        rule[parts[1]] = " " parts[2] " "
        next
    }
    /^FILE / {
        path = substr($0, 6)
        file[path] = 1
        # A source file outside every row of a folder the table splits (a new file put straight
        # into audio/) has no layer: give it one (tools/layers/audio-moves.txt) or a row.
        if (mode == "check" && folder_of(path) == "") {
            printf "%s: in no folder of the layer table\n", path; bad = 1
        }
        base = path; sub(/.*\//, "", base)
        named[base] = named[base] " " path
        next
    }
    /^INC / {
        line = substr($0, 5)
        split(line, parts, ":")
        f = parts[1]; at = parts[2]
        n = split(f, p, "/")
        if (p[n] == "main.cpp" || p[n] == "exports.cpp") next
        name = line; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
        here = dirname(f)
        target = normal((here == "" ? "" : here "/") name)
        bare = 0
        if (!(target in file)) {
            target = normal(name)
            if (!(target in file)) {
                if (index(name, "/") || !(name in named)) next
                # A bare name of another folder: the first product file of that name.
                split(named[name], hits, " ")
                target = hits[1]
                bare = 1
            }
        }
        edge(folder_of(f), folder_of(dirname(target)), f ":" at, "includes", bare ? "bare \"" name "\"" : name, bare)
        next
    }
    /^CMAKE / {
        dir = $2
        command = $0; sub(/^CMAKE [^ ]* /, "", command)
        kind = command; sub(/[[:space:]]*\(.*/, "", kind)
        gsub(/[()]/, " ", command)
        n = split(command, w, /[[:space:]]+/)
        if (kind != "target_link_libraries") { target_dir[w[2]] = dir; owner_kind[w[2]] = kind }
        cmakes[++ncmake] = dir SUBSEP kind SUBSEP command
        next
    }
    END {
        # Link lines once every target is known.
        for (c = 1; c <= ncmake; ++c) {
            split(cmakes[c], e, SUBSEP)
            dir = e[1]; kind = e[2]
            n = split(e[3], w, /[[:space:]]+/)
            linking = (kind == "target_link_libraries")
            for (i = 3; i <= n; ++i) {
                if (w[i] ~ /^(LINK)$/) { linking = 1; continue }
                if (w[i] ~ /^(SOURCES|EXPORTS|EXCLUDE|SEPARATE|SUBDIR|STATIC|SHARED|INTERFACE|OBJECT|PUBLIC|PRIVATE|RECURSE)$/) {
                    if (kind != "target_link_libraries") linking = 0
                    continue
                }
                if (linking) check_link(dir, owner_kind[w[2]], w[i], dir "/CMakeLists.txt (" w[2] ")")
            }
        }
        if (mode == "edges") for (k in used) print k
        if (mode == "unused")
            for (f in rule) {
                m = split(rule[f], tos, " ")
                for (i = 1; i <= m; ++i) if (!((f " " tos[i]) in used)) print f " " tos[i]
            }
        exit bad
    }
'
