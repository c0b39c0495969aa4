#!/usr/bin/env python3
"""Fails when a send_message or add_ic call passes its message code as a bare
number instead of a named code, or a class record's method slot is indexed by
a bare number (`cls->slots[19]`). A test that means the number itself marks
the line with "code by number"."""
import os
import re
import sys

CALL = re.compile(r'\b(send_message|add_ic)\s*\(')
CODE_ARG = {'send_message': 1, 'add_ic': 3}
SKIP_DIRS = {'.git', 'third_party'}
SLOT = re.compile(r'->\s*slots\s*\[\s*([-+]?(?:0[xX][0-9a-fA-F]+|\d+))\s*\]')


def arguments(text, start):
    """The top-level arguments of the call whose '(' ends at start, with offsets."""
    args, depth, begin, i = [], 1, start, start
    while i < len(text) and depth:
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if not depth:
                args.append((begin, text[begin:i]))
        elif c == ',' and depth == 1:
            args.append((begin, text[begin:i]))
            begin = i + 1
        i += 1
    return args


def bare_codes(path, text):
    lines = text.split('\n')
    for m in CALL.finditer(text):
        args = arguments(text, m.end())
        n = CODE_ARG[m.group(1)]
        if len(args) <= n:
            continue
        offset, arg = args[n]
        if not re.fullmatch(r'\s*[-+]?(0[xX][0-9a-fA-F]+|\d+)\s*', arg):
            continue
        line = text.count('\n', 0, offset + len(arg) - len(arg.lstrip())) + 1
        if 'code by number' in lines[line - 1]:
            continue
        yield line, m.group(1), arg.strip()


def bare_slots(text):
    lines = text.split('\n')
    for m in SLOT.finditer(text):
        line = text.count('\n', 0, m.start()) + 1
        if 'code by number' in lines[line - 1]:
            continue
        yield line, m.group(1)


def main(root):
    found = 0
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith('build'))
        for name in sorted(files):
            if not name.endswith(('.cc', '.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for line, call, code in bare_codes(path, text):
                print(f'{os.path.relpath(path, root)}:{line}: {call} passes the bare code {code}')
                found += 1
            for line, code in bare_slots(text):
                print(f'{os.path.relpath(path, root)}:{line}: a method slot indexed by the bare code {code}')
                found += 1
    if found:
        print(f'{found} calls or slots use a bare message code; use the named codes beside the classes')
        return 1
    print('message codes: every send_message and add_ic call and every method slot names its code')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
