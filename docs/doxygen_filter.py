#!/usr/bin/env python3
"""Doxygen input filter for the public headers: their comments are plain
// comments, written for people reading the header. The opening block (the
header's rules) becomes the file's documentation, each comment block right
above a declaration that declaration's, and a comment after a member on its
line that member's. """
import re
import sys

TRAILING = re.compile(r'^(\s*[^/\s].*?[;,{]\s*)//\s?(.*)$')
LINE = re.compile(r'^(\s*)//(?!/)\s?(.*)$')


def escape(body):
    """Comment text as Doxygen shows it as written: backslashes (DOS paths)
    and at signs are not commands, except inside `code` spans."""
    parts = body.split('`')
    for i in range(0, len(parts), 2):
        parts[i] = parts[i].replace('\\', '\\\\').replace('@', '\\@')
    return '`'.join(parts)


def filter_header(text):
    out = []
    opening = None  # None: not reached; True: inside; False: done
    for line in text.split('\n'):
        stripped = line.strip()
        if opening is None and stripped == '#pragma once':
            opening = True
            out.append(line)
            continue
        m = LINE.match(line)
        if opening is True:
            if m and not m.group(1):
                # The block's first line also says whose it is (one line
                # more; the file's line numbers are not shown).
                first = not out[-1].startswith('///')
                out.append(('/// \\file\n' if first else '') + '/// ' + escape(m.group(2)))
                continue
            opening = False
        if m:
            out.append(m.group(1) + '/// ' + escape(m.group(2)))
            continue
        t = TRAILING.match(line)
        if t and '"' not in t.group(1):
            out.append(t.group(1) + '///< ' + escape(t.group(2)))
            continue
        out.append(line)
    return '\n'.join(out)


if __name__ == '__main__':
    with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
        sys.stdout.write(filter_header(f.read()))
