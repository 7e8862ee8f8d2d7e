#!/usr/bin/env python3
"""Prints the include circles inside each folder given: a file's header and
source count as one unit (their stem), an arrow runs from a unit to each unit
of the same folder that one of its files includes. Fails when a circle is
found.

  include_cycles.py [--root DIR] FOLDER...   e.g. nelvo/gui/monitor
  include_cycles.py --self-test               shows that a circle is caught
"""
import argparse, os, re, sys, tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = ('.h', '.hpp', '.cpp', '.c')


def arrows(root, folder):
    graph = {}
    path = os.path.join(root, folder)
    for name in sorted(os.listdir(path)):
        stem, ext = os.path.splitext(name)
        if ext not in SOURCE:
            continue
        graph.setdefault(stem, set())
        with open(os.path.join(path, name), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            where, _, file = target.rpartition('/')
            other = os.path.splitext(file)[0]
            if where == folder and other != stem:
                graph[stem].add(other)
    return graph


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def self_test():
    files = {'a/x.h': '#include "a/y.h"\n', 'a/x.cpp': '#include "a/x.h"\n',
             'a/y.h': '#pragma once\n', 'a/y.cpp': '#include "a/y.h"\n#include "b/z.h"\n'}
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        if circles(arrows(root, 'a')):
            print('self-test: a one-way folder was reported')
            return 1
        with open(os.path.join(root, 'a/y.cpp'), 'a') as f:
            f.write('#include "a/x.h"\n')
        if circles(arrows(root, 'a')) != [['x', 'y']]:
            print('self-test: a source including back was not caught')
            return 1
    print('self-test: a circle is caught')
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument('--root', default=os.path.dirname(here))
    p.add_argument('--self-test', action='store_true')
    p.add_argument('folders', nargs='*')
    a = p.parse_args()
    if a.self_test:
        return self_test()
    bad = 0
    for folder in a.folders:
        found = circles(arrows(a.root, folder.rstrip('/')))
        for part in found:
            print('%s: circle among %s' % (folder, ' '.join(part)))
        print('%s: %d circle(s)' % (folder, len(found)))
        bad += len(found)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
