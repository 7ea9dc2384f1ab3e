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
# A file belongs to the longest folder of the table its path starts with; a source file in no
# folder of the table (a new top-level folder without its row, a file put straight into audio/)
# fails. An include, quoted or in angle brackets, is followed to the file it names, as the
# compiler finds it with the source root as the only include folder: from the including file's
# folder first ("X.h", "sub/X.h", "../folder/X.h"), then from the source root ("folder/X.h"). A
# bare include that names no file of its own folder but one of another product folder (reached
# through an include folder some target still exports) counts as an include of that folder and is
# reported even where the table allows it: write it from the root. An include through a macro
# cannot be followed and fails: name the file. No product folder may include or link the
# folders of the tests and tools ($free below), nor include a folder without a row.
# Link lines: each product target (add_folder_library, add_qt_folder_library, add_library,
# add_shared_deliverable, add_executable) belongs to the folder of its CMakeLists.txt; its
# target_link_libraries and LINK lists may name product targets of the folders it may use. A
# library made of several folders of the table (audio/) is used when one of them is.
# The deliverables' thin main.cpp and exports.cpp files (those an add_executable or
# add_shared_deliverable of their folder's CMakeLists.txt names) sit over their whole folder and
# their includes are not checked; tests/, tools/, bench/ and testkit/ may use everything.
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
# encodes with our own codec libraries: it alone of outside/ may use codecs/. The build tool
# (outside/Tonewright) and the resource page (outside/Respane) have rows of their own: the page
# reads projects and formats through toolproject/ and jobformats/, never the converter, and the
# build's log lines through buildoutput/, never the build tool.
rules='
platform:
common: platform
interfaces: platform common
buildoutput: platform common
jobformats: common buildoutput
toolproject: platform common interfaces buildoutput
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
converter: platform common interfaces jobformats buildoutput audio/model audio/registry ledpwm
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
outside: platform common interfaces buildoutput audio/model audio/formats audio/codecs/clp audio/registry ledpwm converter services
outside/Respane: platform interfaces jobformats toolproject buildoutput plugins/base plugins/base/gui
outside/Tonewright: platform common jobformats toolproject buildoutput converter outside
outside/Ravelenc: platform common interfaces jobformats audio/model audio/dsp audio/codecs/mdpcm audio/registry codecs
'

# The folders of the tests and the developer tools: they may use every folder, and no product
# folder may use them. The other top-level folders without a row hold no code of the programs.
free='tests tools bench testkit'
plain='cmake docs examples'
# Every top-level folder: git's view in a checkout (so build trees and what else it ignores stay
# out), else every folder but the build trees. A product folder is one neither free nor plain,
# with a row or not.
if [[ $(git rev-parse --show-toplevel 2>/dev/null) -ef . ]]; then
    all=$(git ls-files -co --exclude-standard | sed -n 's|/.*||p' | sort -u)
else
    all=$(find . -mindepth 1 -maxdepth 1 -type d ! -name build ! -name 'build-*' | sed 's|^\./||' | sort)
fi
all=$(grep -v '^\.' <<<"$all")
products=$(grep -vxF -f <(tr ' ' '\n' <<<"$free $plain") <<<"$all")
sources=(-name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' -o -name '*.ipp'
    -o -name '*.tcc' -o -name '*.inc' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx')

{
    printf '%s\n' "$rules" | sed 's/^/RULE /'
    printf 'FREE %s\n' $free
    # Every source file, those of the tests and tools too: an include of one is followed to it.
    find $products $(grep -xF -f <(tr ' ' '\n' <<<"$free") <<<"$all") -type f \( "${sources[@]}" \) |
        sed 's/^/FILE /'
    # Each CMake command on one line: "CMAKE <folder of the file> <command>". The link lines of the
    # tests and tools are not checked, but their targets are known: no product may link them.
    find $products $(grep -xF -f <(tr ' ' '\n' <<<"$free") <<<"$all") -name CMakeLists.txt | while read -r list; do
        sed 's/#.*//' "$list" | tr '\n' ' ' |
            grep -oE '(add_folder_library|add_qt_folder_library|add_library|add_shared_deliverable|add_executable|target_link_libraries)[[:space:]]*\([^)]*\)' |
            sed "s|^|CMAKE $(dirname "$list") |"
    done
    find $products -type f \( "${sources[@]}" -o -name '*.y' -o -name '*.l' \) -print0 |
        xargs -0 grep -n -E '^[[:space:]]*#[[:space:]]*include([[:space:]]|["<])' /dev/null | sed 's/^/INC /'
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
    # An include of a folder no product folder may use: one of the tests and tools, or one without a row.
    function unusable(where, from, top, text) {
        if (mode != "check") return
        if (top in free) printf "%s: %s/ includes %s/, which only the tests and tools may use (%s)\n", where, from, top, text
        else printf "%s: %s/ includes %s/, a folder with no row in the layer table (%s)\n", where, from, top, text
        bad = 1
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
    /^FREE / { free[$2] = 1; next }
    /^FILE / {
        path = substr($0, 6)
        file[path] = 1
        top = path; sub(/\/.*/, "", top)
        if (top in free) next
        # A source file outside every row: in a new top-level folder without its row, or in a
        # folder the table splits (a new file put straight into audio/), which has no layer: give
        # it one (tools/layers/audio-moves.txt) or a row.
        if (mode == "check" && folder_of(path) == "") {
            printf "%s:1: in no folder of the layer table: give its folder a row (README.md and tools/layers/check-layers.sh)\n", path
            bad = 1
        }
        base = path; sub(/.*\//, "", base)
        named[base] = named[base] " " path
        next
    }
    /^INC / {
        line = substr($0, 5)
        split(line, parts, ":")
        f = parts[1]; at = parts[2]
        if (f in deliverable_source) next
        from = folder_of(f)
        if (from == "") next
        text = line; sub(/^[^:]*:[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", text)
        quote = substr(text, 1, 1)
        if (quote != "\"" && quote != "<") {
            # "#include NAME": the file depends on what NAME expands to, which this check cannot see.
            macro = text; sub(/[^A-Za-z0-9_].*$/, "", macro)
            if (mode == "check") {
                printf "%s:%s: %s/ includes through a macro (%s): name the file instead\n", f, at, from, macro
                bad = 1
            }
            next
        }
        name = substr(text, 2); sub(quote == "<" ? ">.*$" : "\".*$", "", name)
        # An include in angle brackets is looked for in the include folders only, not beside the file.
        here = dirname(f)
        target = quote == "<" ? "" : normal((here == "" ? "" : here "/") name)
        bare = 0
        if (!(target in file)) {
            target = normal(name)
            if (!(target in file)) {
                top = name; sub(/\/.*/, "", top)
                if (top in free) { unusable(f ":" at, from, top, name); next }
                if (index(name, "/") || !(name in named)) next
                # A bare name of another folder: the first product file of that name.
                split(named[name], hits, " ")
                target = hits[1]
                bare = 1
            }
        }
        to = folder_of(dirname(target))
        if (to == "") {
            top = target; sub(/\/.*/, "", top)
            unusable(f ":" at, from, top, name)
            next
        }
        edge(from, to, f ":" at, "includes", bare ? "bare \"" name "\"" : name, bare)
        next
    }
    /^CMAKE / {
        dir = $2
        command = $0; sub(/^CMAKE [^ ]* /, "", command)
        kind = command; sub(/[[:space:]]*\(.*/, "", kind)
        gsub(/[()]/, " ", command)
        n = split(command, w, /[[:space:]]+/)
        if (kind != "target_link_libraries") { target_dir[w[2]] = dir; owner_kind[w[2]] = kind }
        # The thin main.cpp and exports.cpp a deliverable is built from.
        if (kind == "add_executable" || kind == "add_shared_deliverable")
            for (i = 3; i <= n; ++i) {
                source = w[i]; sub(/^\$\{CMAKE_CURRENT_SOURCE_DIR\}\//, "", source)
                if (source == "main.cpp" || source == "exports.cpp") deliverable_source[dir "/" source] = 1
            }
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
