#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own.

The layers are ORVANE_FOLDERS of the top CMakeLists.txt, bottom to top;
platform/ holds one layer per sub-folder, in the order its CMakeLists.txt
adds them. A file may include its own layer and the layers below it. The
README's Layout table must list the same layers in the same order.

    check_layers.py [SOURCE_DIR]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hh', '.hpp', '.c', '.cc', '.cpp')
# Folders of the README's table that are no layer of the build.
NOT_LAYERS = ('tests', 'bench')


def cmake_list(path, pattern):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    m = re.search(pattern, text, re.S)
    if not m:
        raise SystemExit(f'{path}: no layer list found')
    return m.group(1).split()


def layers(root):
    """The layer folders bottom to top, platform's split into its layers."""
    top = cmake_list(os.path.join(root, 'CMakeLists.txt'), r'set\(ORVANE_FOLDERS\s+([^)]*)\)')
    out = []
    for folder in top:
        platform_list = os.path.join(root, folder, 'CMakeLists.txt')
        if folder == 'platform' and os.path.exists(platform_list):
            subs = cmake_list(platform_list, r'foreach\(layer\s+([^)]*)\)')
            out.extend(f'{folder}/{sub}' for sub in subs)
        else:
            out.append(folder)
    return out


def layer_of(path, ranks):
    """The layer a repository path belongs to, or None."""
    parts = path.split('/')
    if len(parts) >= 2 and '/'.join(parts[:2]) in ranks:
        return '/'.join(parts[:2])
    if parts[0] in ranks:
        return parts[0]
    return None


def upward_includes(root, order):
    ranks = {layer: i for i, layer in enumerate(order)}
    faults = []
    for layer in order:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, layer)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, '/')
                own = layer_of(rel, ranks)
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = layer_of(m.group(1), ranks)
                        if target and ranks[target] > ranks[own]:
                            faults.append(f'{rel}:{number}: {own}/ includes "{m.group(1)}" of {target}/, '
                                          'a layer above it')
    return faults


def readme_layers(root):
    """The folders of the README's Layout table, in order."""
    folders = []
    in_layout = False
    with open(os.path.join(root, 'README.md'), encoding='utf-8') as f:
        for line in f:
            if line.startswith('## '):
                in_layout = line.strip() == '## Layout'
                continue
            m = re.match(r'^\|\s*`([^`]+)/`\s*\|', line)
            if in_layout and m:
                folders.append(m.group(1))
    return [folder for folder in folders if folder not in NOT_LAYERS]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    order = layers(root)
    faults = upward_includes(root, order)
    listed = readme_layers(root)
    if listed != order:
        faults.append('README.md: the Layout table lists ' + ' '.join(listed) +
                      '; the build\'s layers are ' + ' '.join(order))
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} fault(s) in the layers')
        return 1
    print(f'{len(order)} layers, every include runs down')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
