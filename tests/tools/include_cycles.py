#!/usr/bin/env python3
"""Fails when the folders under src/ include each other in a circle.

Every `#include "folder/file.h"` in src/<a>/ adds the edge a -> folder; any cycle in that graph
(a folder reaching itself through others) is reported with its path. Includes without a folder
(`#include "file.h"`) are reported too, since they hide which folder is used.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_graph(src):
    edges, problems = {}, []
    for folder in sorted(os.listdir(src)):
        base = os.path.join(src, folder)
        if not os.path.isdir(base):
            continue
        edges.setdefault(folder, set())
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp', '.cc', '.c')):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if '/' not in target:
                            problems.append(f'{os.path.relpath(path, src)}:{number}: "{target}" names no folder')
                            continue
                        other = target.split('/', 1)[0]
                        if other != folder:
                            edges[folder].add(other)
    return edges, problems


def find_cycle(edges):
    """One cycle as a list of folders (first == last), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 'open':
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'src')
    edges, problems = folder_graph(src)
    cycle = find_cycle(edges)
    for p in problems:
        print(p)
    if cycle:
        print('folders include each other in a circle: ' + ' -> '.join(cycle))
    if problems or cycle:
        return 1
    for folder in sorted(edges):
        print(f'{folder} -> {", ".join(sorted(edges[folder])) or "(nothing)"}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
