#!/usr/bin/env python3
"""Fails when a function in the join engine is longer than the limit.

Usage: scripts/function_lengths.py [--limit N] [FILE...]   (default: src/join/*.cpp, 80 lines)

A function's length is counted in lines from its opening brace to its closing one, both
included. The files are read with comments, strings and character literals blanked out; then
every brace group that is not a namespace, class, struct, union, enum or initializer is a
function body, at the top level or inside a class. Lambdas count as part of the function they
are written in.
"""
import argparse
import pathlib
import re
import sys

CONTAINER = re.compile(r'\b(namespace|class|struct|union|enum)\b[^()]*$|\bextern\s*"C"\s*$')


def blank(text):
    """The text with comments and literals replaced by spaces, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            if end < 0:
                out.append(c)
                i += 1
                continue
            j = end + len(m.group(1)) + 2
            out.append('R""' + re.sub(r'[^\n]', ' ', text[i + 3:j]))
            i = j
        elif c in '"\'':
            # A quote right after a digit is a digit separator (1'000), not a literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(' ')
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def functions(text):
    """(name, first line, length) of every function body in the text."""
    code = blank(text)
    found = []
    # Each open group: (kind, line of its brace, header text).
    stack = []
    header = []
    line = 1
    for at, c in enumerate(code):
        if c == '\n':
            line += 1
        inside_function = any(kind == 'function' for kind, _, _ in stack)
        if inside_function:
            if c == '{':
                stack.append(('inner', line, ''))
            elif c == '}':
                kind, start, head = stack.pop()
                if kind != 'function':
                    continue
                # An initializer in a constructor's list (value_{0}) is not the body: the body
                # or the next initializer follows it.
                if code[at + 1:].lstrip()[:1] in (',', '{'):
                    header.append('{}')
                else:
                    found.append((name_of(head), start, line - start + 1))
                    header = []
            continue
        if c == '{':
            head = ''.join(header).strip()
            if CONTAINER.search(head) or head.endswith('=') or not head:
                stack.append(('scope', line, head))
                header = []
            else:
                stack.append(('function', line, head))
        elif c == '}':
            if stack:
                stack.pop()
            header = []
        elif c == ';':
            header = []
        else:
            header.append(c)
    return found


def name_of(head):
    before = head.split('(')[0].split()
    return before[-1] if before else '?'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--limit', type=int, default=80)
    parser.add_argument('files', nargs='*')
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    files = [pathlib.Path(f) for f in args.files] or sorted((root / 'src/join').glob('*.cpp'))
    long_ones = []
    for path in files:
        for name, start, length in functions(path.read_text(encoding='utf-8')):
            if length > args.limit:
                long_ones.append(f'{path}:{start}: {name} is {length} lines')
    for message in long_ones:
        print(message, file=sys.stderr)
    if long_ones:
        print(f'{len(long_ones)} functions are over {args.limit} lines; split them.',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
