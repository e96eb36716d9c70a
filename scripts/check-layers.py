#!/usr/bin/env python3
"""Checks that includes between the project's layers form no cycle.

Every source file belongs to a layer: one of the framework's four folders,
the shared data layer, the editor, the spy, the set-up step. Each quoted
include adds an edge from the including file's layer to the included one's.
The framework's layers also keep their order: core and platform never
include window or docview, window never includes docview. Prints the
layer graph and exits 1 on a cycle or a wrong-way include.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..'))
TOPS = ['shared', 'dictionary', 'glancio', 'packaging', 'resources']
# Lower layers first; an include may only point at its own row or an earlier one.
FRAMEWORK_ORDER = ['framework/core', 'framework/platform', 'framework/window', 'framework/docview']
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    rel = os.path.relpath(path, ROOT).replace(os.sep, '/')
    parts = rel.split('/')
    if parts[0] == 'shared' and len(parts) > 2 and parts[1] == 'framework':
        return 'framework/' + parts[2]
    return parts[0] if len(parts) > 1 else None


def sources():
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    yield os.path.join(folder, name)


def main():
    files = list(sources())
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    framework_root = os.path.join(ROOT, 'shared', 'framework')
    edges = {}
    wrong = []
    unresolved = []
    for f in files:
        src_layer = layer_of(f)
        with open(f, encoding='utf-8') as handle:
            text = handle.read()
        for name in INCLUDE.findall(text):
            candidates = [os.path.join(os.path.dirname(f), name), os.path.join(framework_root, name)]
            target = next((c for c in candidates if os.path.exists(c)), None)
            if target is None and len(by_name.get(os.path.basename(name), [])) == 1:
                target = by_name[os.path.basename(name)][0]
            if target is None:
                # generated headers (moc, resources) and headers of other projects
                unresolved.append((f, name))
                continue
            dst_layer = layer_of(target)
            if dst_layer == src_layer or dst_layer is None:
                continue
            edges.setdefault(src_layer, {}).setdefault(dst_layer, []).append(
                f'{os.path.relpath(f, ROOT)} -> "{name}"')
            if src_layer in FRAMEWORK_ORDER and (dst_layer not in FRAMEWORK_ORDER or
                                                 FRAMEWORK_ORDER.index(dst_layer) > FRAMEWORK_ORDER.index(src_layer)):
                wrong.append(f'{os.path.relpath(f, ROOT)} includes "{name}" ({src_layer} -> {dst_layer})')

    for src in sorted(edges):
        print(f'{src} -> {", ".join(sorted(edges[src]))}')

    cycles = []
    state = {}

    def visit(node, path):
        state[node] = 'open'
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == 'open':
                cycle = path[path.index(nxt):] + [nxt]
                cycles.append(cycle)
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = 'done'

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])

    status = 0
    for cycle in cycles:
        status = 1
        print('cycle: ' + ' -> '.join(cycle), file=sys.stderr)
        for a, b in zip(cycle, cycle[1:]):
            for example in edges[a][b][:3]:
                print(f'  {example}', file=sys.stderr)
    for line in wrong:
        status = 1
        print('wrong way: ' + line, file=sys.stderr)
    if status == 0:
        print(f'layers: no cycle, no wrong-way include ({len(files)} files)')
    return status


if __name__ == '__main__':
    sys.exit(main())
