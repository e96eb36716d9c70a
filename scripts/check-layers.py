#!/usr/bin/env python3
"""Checks that includes between the project's layers go only downwards.

Every source file belongs to a layer: one of the framework's four folders,
the shared data layer, the editor's folders, the spy, the set-up step, the
tools. LAYERS says which layers each one may include; each quoted include
adds an edge from the including file's layer to the included one's. Prints
the layers and what they may include, and exits 1 on an include that the
table does not allow, on a cycle, or on a file in a layer it does not know.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..'))
TOPS = ['shared', 'dictionary', 'glancio', 'packaging', 'resources', 'tools']
FRAMEWORK = ['framework/core', 'framework/platform', 'framework/window', 'framework/docview']
# Lower layers first: each layer and the layers it may include.
LAYERS = {
    'framework/core': [],
    'framework/platform': ['framework/core'],
    'framework/window': ['framework/core', 'framework/platform'],
    'framework/docview': ['framework/core', 'framework/platform', 'framework/window'],
    'shared': FRAMEWORK,
    'packaging': FRAMEWORK,
    'tools': ['shared'] + FRAMEWORK,
    'dictionary/document': ['shared'] + FRAMEWORK,
    'dictionary/view': ['dictionary/document', 'shared'] + FRAMEWORK,
    'dictionary/settings': ['shared'] + FRAMEWORK,
    'dictionary/app': ['dictionary/document', 'dictionary/view', 'dictionary/settings', 'shared', 'packaging'] + FRAMEWORK,
    'glancio': ['shared', 'packaging'] + FRAMEWORK,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    rel = os.path.relpath(path, ROOT).replace(os.sep, '/')
    parts = rel.split('/')
    if parts[0] == 'shared' and len(parts) > 2 and parts[1] == 'framework':
        return 'framework/' + parts[2]
    if parts[0] == 'dictionary' and len(parts) > 2:
        return 'dictionary/' + parts[1]
    return parts[0] if len(parts) > 1 else None


def sources():
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    yield os.path.join(folder, name)


def allowed_text(layer):
    allowed = LAYERS[layer]
    names = [a for a in allowed if a not in FRAMEWORK]
    if all(f in allowed for f in FRAMEWORK):
        names.append('framework/*')
    else:
        names += [a for a in allowed if a in FRAMEWORK]
    return ', '.join(names) or '-'


def find_cycles(edges):
    cycles = []
    state = {}

    def visit(node, path):
        state[node] = 'open'
        for nxt in sorted(edges.get(node, {})):
            if state.get(nxt) == 'open':
                cycles.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[node] = 'done'

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    return cycles


def main():
    order = list(LAYERS)
    for layer, allowed in LAYERS.items():
        # Only earlier rows, so the table itself has no cycle.
        assert all(order.index(a) < order.index(layer) for a in allowed), layer
    files = list(sources())
    by_name = {}
    for f in files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    framework_root = os.path.join(ROOT, 'shared', 'framework')
    edges = {}
    problems = []
    for f in files:
        src_layer = layer_of(f)
        if src_layer not in LAYERS:
            problems.append(f'{os.path.relpath(f, ROOT)} is in no known layer ({src_layer})')
            continue
        with open(f, encoding='utf-8') as handle:
            text = handle.read()
        for name in INCLUDE.findall(text):
            candidates = [os.path.join(os.path.dirname(f), name), os.path.join(framework_root, name)]
            target = next((c for c in candidates if os.path.exists(c)), None)
            same_name = by_name.get(os.path.basename(name), [])
            if target is None and len(same_name) > 1:
                problems.append(f'{os.path.relpath(f, ROOT)} includes "{name}", which names {len(same_name)} files')
                continue
            if target is None and same_name:
                target = same_name[0]
            if target is None:
                continue  # generated headers (moc, resources) and headers of other projects
            dst_layer = layer_of(target)
            if dst_layer == src_layer or dst_layer is None:
                continue
            edges.setdefault(src_layer, {}).setdefault(dst_layer, []).append(
                f'{os.path.relpath(f, ROOT)} -> "{name}"')
            if dst_layer not in LAYERS[src_layer]:
                problems.append(f'wrong way: {os.path.relpath(f, ROOT)} includes "{name}" ({src_layer} -> {dst_layer})')

    for cycle in find_cycles(edges):
        problems.append('cycle: ' + ' -> '.join(cycle))
        for a, b in zip(cycle, cycle[1:]):
            problems += [f'  {example}' for example in edges[a][b][:3]]
    if problems:
        print('\n'.join(problems), file=sys.stderr)
        return 1
    print('layers, lower first (each may include what follows its colon):')
    for layer in LAYERS:
        print(f'  {layer}: {allowed_text(layer)}')
    print(f'layers: no cycle, no wrong-way include ({len(files)} files)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
