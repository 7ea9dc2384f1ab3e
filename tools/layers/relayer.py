#!/usr/bin/env python3
"""Moves files by a move list and writes every include of the tree from the source root.

    tools/layers/relayer.py move     [--moves FILE]           # git mv each OLD NEW of the list
    tools/layers/relayer.py rewrite  [--moves FILE] [--check] # includes and path mentions

The move list (tools/layers/audio-moves.txt by default) holds one move a line, "OLD NEW", paths
from the source root; '#' starts a comment. `move` runs `git mv` for each line whose OLD is still
there (a line already done is passed over), so it may be run again over a tree that gained files.

`rewrite` reads every C/C++ and grammar file of the tree (git's files, tracked or not, ignored ones left out)
and resolves each `#include "P"` to the file it names, the way the compiler does with the source
root as the only include folder of the product libraries:

  1. P relative to the including file's folder (also its folder before the move, for a moved
     file), "../" included;
  2. P as an OLD of the move list, or P from the source root;
  3. a bare P (a file of another folder, found before through that folder's own include
     directory): the one file F/P of the tree where F is a library folder (its CMakeLists.txt
     makes a folder library, which exported its folder). Two or more such files are an
     ambiguity: nothing is written and the script fails with the candidates.

An include that resolves to a file of its own folder and was written bare stays bare (but in a
grammar file, .y or .l, whose code is compiled in the build tree); every other one is written as
the file's path from the source root. An include that names no file of the tree
(a system, third-party or generated header) stays as it is, and so do includes that the folders
in KEPT_INCLUDE_DIRS (test and tool support folders that still export themselves) answer.

Besides the includes, `rewrite` replaces each mention of a moved file's OLD path in any text file
(CMake lists, scripts, documentation, comments) by its NEW path. With --check nothing is written:
the changes are listed and the exit status is 1 when there is one.
"""
import argparse
import os
import re
import subprocess
import sys

SOURCE_EXT = ('.h', '.hpp', '.c', '.cc', '.cpp')
# Grammar files: the code made from them is compiled in the build tree, where the grammar's own
# folder is no folder of the includer, so their includes are written from the root too.
GRAMMAR_EXT = ('.y', '.l')
TEXT_EXT = SOURCE_EXT + GRAMMAR_EXT + ('.txt', '.cmake', '.md', '.sh', '.py', '.in', '.json', '.yml', '.yaml')
# Folders whose own include directory a test or tool target still exports: a bare include they
# answer is left as written (tests/ and tools/ may use everything).
KEPT_INCLUDE_DIRS = ('tests/support', 'tests/codecs/transform', 'tools/audiotool', 'tools/irscan',
                     'tools/transform-codec', 'tools/wtable', 'outside/Tonewright', 'outside/Voxtuner')
INCLUDE = re.compile(r'^(\s*#\s*include\s*)"([^"]+)"(.*)$')
LIBRARY = re.compile(r'\badd_(?:qt_)?folder_library\s*\(|target_include_directories\s*\([^)]*CMAKE_CURRENT_SOURCE_DIR')


def read_moves(path):
    moves = []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2:
                sys.exit(f'{path}:{n}: a move is "OLD NEW"')
            moves.append((parts[0], parts[1]))
    olds = [o for o, _ in moves]
    news = [n for _, n in moves]
    for name, seen in (('OLD', olds), ('NEW', news)):
        dup = {p for p in seen if seen.count(p) > 1}
        if dup:
            sys.exit(f'{path}: {name} named twice: {" ".join(sorted(dup))}')
    return moves


def tree_files():
    out = subprocess.run(['git', 'ls-files', '-co', '--exclude-standard', '-z'], check=True,
                         stdout=subprocess.PIPE).stdout.decode('utf-8')
    return sorted(p for p in out.split('\0') if p and os.path.isfile(p))


def do_move(moves):
    for old, new in moves:
        if os.path.exists(old) and os.path.exists(new):
            sys.exit(f'both {old} and {new} exist')
        if not os.path.exists(old):
            if not os.path.exists(new):
                sys.exit(f'{old}: not in the tree (nor {new})')
            continue
        os.makedirs(os.path.dirname(new) or '.', exist_ok=True)
        subprocess.run(['git', 'mv', old, new], check=True)


class Resolver:
    def __init__(self, files, moves):
        self.files = set(files)
        self.forward = dict(moves)
        self.backward = {n: o for o, n in moves}
        libraries = set()
        for p in files:
            if os.path.basename(p) == 'CMakeLists.txt':
                with open(p, encoding='utf-8') as f:
                    if LIBRARY.search(f.read()):
                        libraries.add(os.path.dirname(p))
        self.by_suffix = {}
        for p in files:
            if not p.endswith(SOURCE_EXT):
                continue
            # The file under its path now and before the move: a library folder above it answered
            # a bare include of the rest of the path.
            for q in {p, self.backward.get(p, p)}:
                parts = q.split('/')
                for i in range(1, len(parts)):
                    if '/'.join(parts[:i]) in libraries:
                        self.by_suffix.setdefault('/'.join(parts[i:]), set()).add(p)

    def current(self, path):
        """The file a path of the tree names now (following the move list), or None."""
        path = self.forward.get(path, path)
        return path if path in self.files else None

    def resolve(self, including, name):
        """(file, how) for an include "name" of the file `including`; file None when outside."""
        folders = [os.path.dirname(including)]
        old = self.backward.get(including)
        if old:
            folders.append(os.path.dirname(old))
        for folder in folders:
            joined = os.path.normpath(os.path.join(folder, name))
            if not joined.startswith('..'):
                hit = self.current(joined)
                if hit:
                    return hit, 'folder'
        if name.startswith('.'):
            return None, 'outside'
        hit = self.current(os.path.normpath(name))
        if hit:
            return hit, 'root'
        for kept in KEPT_INCLUDE_DIRS:
            if os.path.join(kept, name) in self.files:
                return None, 'kept'
        candidates = sorted({self.forward.get(c, c) for c in self.by_suffix.get(name, [])})
        if len(candidates) > 1:
            raise LookupError(candidates)
        if candidates:
            return candidates[0], 'bare'
        return None, 'outside'


def rewrite_includes(path, text, resolver, problems):
    lines = text.split('\n')
    for i, line in enumerate(lines):
        m = INCLUDE.match(line)
        if not m:
            continue
        name = m.group(2)
        try:
            target, how = resolver.resolve(path, name)
        except LookupError as e:
            problems.append(f'{path}:{i + 1}: "{name}" may be any of {", ".join(e.args[0])}')
            continue
        if target is None:
            continue
        if '/' not in name and os.path.dirname(target) == os.path.dirname(path) and \
                not path.endswith(GRAMMAR_EXT):
            continue
        if target != name:
            lines[i] = f'{m.group(1)}"{target}"{m.group(3)}'
    return '\n'.join(lines)


def rewrite_mentions(text, pattern, moves):
    if pattern is None:
        return text
    return pattern.sub(lambda m: moves[m.group(0)], text)


def do_rewrite(moves, check):
    files = tree_files()
    resolver = Resolver(files, moves)
    forward = dict(moves)
    # An OLD path as a whole name: after a "/" too ("${CMAKE_SOURCE_DIR}/audio/X.cpp",
    # "$root/audio/X.cpp"), where a longer OLD that ends in it ("tests/audio/X_test.cpp") matches
    # first, from further left.
    pattern = None
    if forward:
        alternatives = '|'.join(re.escape(o) for o in sorted(forward, key=len, reverse=True))
        pattern = re.compile(r'(?<![\w.\-])(?:' + alternatives + r')(?![\w\-]|\.\w)')
    problems, changed = [], []
    skip = {os.path.relpath(os.path.abspath(__file__)), 'tools/layers/audio-moves.txt'}
    for path in files:
        if path in skip or not path.endswith(TEXT_EXT) and os.path.basename(path) != 'CMakeLists.txt':
            continue
        try:
            with open(path, encoding='utf-8') as f:
                text = f.read()
        except UnicodeDecodeError:
            continue
        new = text
        if path.endswith(SOURCE_EXT + GRAMMAR_EXT):
            new = rewrite_includes(path, new, resolver, problems)
        new = rewrite_mentions(new, pattern, forward)
        if new != text:
            changed.append((path, new))
    if problems:
        print('\n'.join(problems), file=sys.stderr)
        print('ambiguous includes: nothing written', file=sys.stderr)
        return 2
    for path, new in changed:
        if check:
            print(path)
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(new)
    return 1 if check and changed else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('command', choices=('move', 'rewrite'))
    parser.add_argument('--moves', default=os.path.join(here, 'audio-moves.txt'))
    parser.add_argument('--check', action='store_true')
    args = parser.parse_args()
    moves = read_moves(os.path.abspath(args.moves))
    os.chdir(os.path.join(here, '..', '..'))
    if args.command == 'move':
        do_move(moves)
        return 0
    return do_rewrite(moves, args.check)


if __name__ == '__main__':
    sys.exit(main())
