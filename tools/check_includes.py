#!/usr/bin/env python3
"""Fails when a source file includes one of our folders that its row of
tools/include_rules.txt does not allow.

  check_includes.py [--root DIR] [--rules FILE]
  check_includes.py --self-test   shows that a wrong include is caught
"""
import argparse, os, re, sys, tempfile

OURS = ('platform', 'sim', 'nelvo', 'ardix', 'plomar', 'tests', 'bench', 'cmake')
SOURCE = ('.h', '.hpp', '.c', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIP = {'build', '.git', '.ci'}


def read_rules(path):
    rules = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            folder, sep, allowed = line.partition(':')
            if not sep:
                sys.exit('%s:%d: expected "folder: allowed folders"' % (path, n))
            rules[folder.strip()] = allowed.split()
    return rules


def inside(path, folder):
    return path == folder or path.startswith(folder + '/')


def row_of(rel, rules):
    best = None
    for folder in rules:
        if inside(rel, folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def check(root, rules):
    problems = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIP and not d.startswith('build'))
        for name in sorted(filenames):
            if not name.endswith(SOURCE):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, '/')
            if rel.split('/', 1)[0] not in OURS:
                continue
            row = row_of(rel, rules)
            with open(full, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if target.split('/', 1)[0] not in OURS or '/' not in target:
                    continue
                line = text.count('\n', 0, m.start()) + 1
                if row is None:
                    problems.append('%s:%d: includes "%s", but its folder has no row in the table'
                                    % (rel, line, target))
                    continue
                allowed = [row] + rules[row]
                if not any(inside(target, a) for a in allowed):
                    problems.append('%s:%d: "%s" may not include "%s" (allowed: %s)'
                                    % (rel, line, row, target, ' '.join(allowed)))
    return problems


def self_test():
    rules = {'nelvo/backend/core': ['platform'],
             'nelvo/backend/decode': ['platform', 'nelvo/backend/core'],
             'nelvo/backend/unit': ['platform', 'nelvo/backend/core']}
    files = {'nelvo/backend/core/a.h': '#include "platform/files.h"\n',
             'nelvo/backend/decode/b.cpp': '#include "nelvo/backend/core/a.h"\n#include <vector>\n',
             'nelvo/backend/unit/c.h': '#pragma once\n'}
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        if check(root, rules):
            print('self-test: a tree that keeps the rules was refused')
            return 1
        with open(os.path.join(root, 'nelvo/backend/decode/b.cpp'), 'a') as f:
            f.write('#include "nelvo/backend/unit/c.h"\n')
        found = check(root, rules)
        if len(found) != 1 or 'nelvo/backend/unit/c.h' not in found[0]:
            print('self-test: a decoder file including the board layer was not caught: %r' % found)
            return 1
    print('self-test: a wrong include is caught')
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument('--root', default=os.path.dirname(here))
    p.add_argument('--rules', default=os.path.join(here, 'include_rules.txt'))
    p.add_argument('--self-test', action='store_true')
    a = p.parse_args()
    if a.self_test:
        return self_test()
    problems = check(a.root, read_rules(a.rules))
    for line in problems:
        print(line)
    print('include rules: %d wrong include(s)' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
