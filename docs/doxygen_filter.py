#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Doxygen input filter for the public headers: their comments are plain
// comments, written for people reading the header, and they become the
reference by these rules:

- The opening block (the header's rules) is the file's documentation.
- A comment block right above a declaration documents it; a comment after
  a member on its line documents that member.
- A comment over (or after) a line that declares several names
  (`int16_t left = 0, top = 0;`) documents each of those names: the filter
  makes them a member group, its documentation just before the group's
  marker, which Doxygen shares among them (DISTRIBUTE_GROUP_DOC).
- A block followed by a blank line is a remark for the reader of the
  header, not documentation; so is every comment inside a function body or
  an initialiser.
"""
import re
import sys

LINE = re.compile(r'^(\s*)//(?!/)\s?(.*)$')
SCOPE_KEYWORD = re.compile(r'\b(namespace|class|struct|enum|union)\b')
FUNCTION_HEAD = re.compile(r'\)\s*(?:const|override|final|noexcept|->\s*[\w:<>&*\s]+)*\s*$')
NOT_A_DECLARATION = re.compile(r'^\s*(#|static_assert\b|return\b|public:|private:|protected:|}|template\b)')


def escape(body):
    """Comment text as Doxygen shows it as written: backslashes (DOS paths)
    and at signs are not commands, except inside `code` spans."""
    parts = body.split('`')
    for i in range(0, len(parts), 2):
        parts[i] = parts[i].replace('\\', '\\\\').replace('@', '\\@')
    return '`'.join(parts)


def split_comment(line):
    """The line's code, with the text of its string and character literals
    left out (their characters are no braces or commas), and where its
    comment starts (None when it has none)."""
    out = []
    quote = None
    i = 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == '\\':
                i += 2
                continue
            if c == quote:
                quote = None
                out.append(c)
        elif c in '"\'':
            quote = c
            out.append(c)
        elif line.startswith('//', i):
            return ''.join(out), i
        else:
            out.append(c)
        i += 1
    return ''.join(out), None


def code_of(line):
    return split_comment(line)[0]


def top_level_commas(code):
    """Commas outside brackets: a declaration of several names."""
    depth = 0
    angle = 0
    count = 0
    i = 0
    while i < len(code):
        c = code[i]
        if code.startswith('<<', i) or (code.startswith('>>', i) and angle == 0):
            i += 2
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == '<' and depth == 0:
            angle += 1
        elif c == '>' and depth == 0 and angle > 0:
            angle -= 1
        elif c == ',' and depth == 0 and angle == 0:
            count += 1
        i += 1
    return count


def one_line_declaration(line):
    """A declaration complete on its line: brackets balanced, ended by ";"
    (or by the "}" of a body written on the line)."""
    code = code_of(line).strip()
    if not code or NOT_A_DECLARATION.match(code):
        return False
    if any(code.count(a) != code.count(b) for a, b in ('()', '[]', '{}')):
        return False
    return code.endswith(';') or code.endswith('}')


def own_comment(line):
    """Where the comment after a member's code starts, or None."""
    code, at = split_comment(line)
    if at is None or not code.strip():
        return None
    if re.search(r'[;,{]\s*$', line[:at]):
        return at
    # A member whose body is written on its line: `int size() const { ... }`.
    if line[:at].rstrip().endswith('}') and one_line_declaration(line):
        return at
    return None


def has_own_comment(line):
    return own_comment(line) is not None


class Blocks:
    """Which kind of brace block each line starts in: a scope (namespace,
    class, enum), whose comments are documentation, or a function body or
    initialiser, whose comments are not."""

    def __init__(self):
        self.stack = []
        self.statement = ''

    def in_scope(self):
        return all(kind == 'scope' for kind in self.stack)

    def feed(self, line):
        if line.lstrip().startswith('#'):
            return
        for c in code_of(line):
            if c == '{':
                head = self.statement.strip()
                if FUNCTION_HEAD.search(head):
                    kind = 'body'
                elif SCOPE_KEYWORD.search(re.sub(r'template\s*<[^>]*>', '', head)):
                    kind = 'scope'
                else:
                    kind = 'init'
                self.stack.append(kind)
                self.statement = ''
            elif c == '}':
                if self.stack:
                    self.stack.pop()
                self.statement = ''
            elif c == ';':
                self.statement = ''
            else:
                self.statement += c
        self.statement += ' '


def filter_header(text):
    lines = text.split('\n')
    out = []
    blocks = Blocks()
    opening = None  # None: not reached; True: inside; False: done
    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if opening is None and stripped == '#pragma once':
            opening = True
            out.append(line)
            i += 1
            continue
        m = LINE.match(line)
        if opening is True:
            if m and not m.group(1):
                # The block's first line also says whose it is (one line
                # more; the file's line numbers are not shown).
                first = not out[-1].startswith('///')
                out.append(('/// \\file\n' if first else '') + '/// ' + escape(m.group(2)))
                i += 1
                continue
            opening = False
        if m and blocks.in_scope():
            end = i
            while end < len(lines) and LINE.match(lines[end]):
                end += 1
            block = lines[i:end]
            following = lines[end] if end < len(lines) else ''
            if not following.strip():
                out.extend(block)  # a remark, not documentation
                i = end
                continue
            shared = one_line_declaration(following) and top_level_commas(code_of(following)) > 0
            indent = LINE.match(block[0]).group(1)
            for b in block:
                bm = LINE.match(b)
                out.append(bm.group(1) + '/// ' + escape(bm.group(2)))
            if shared:
                # The group's marker after its documentation: inside the
                # group the text would lose its place as the brief.
                out.append(indent + '///@{')
                out.append(trailing_doc(following))
                out.append(indent + '///@}')
                blocks.feed(following)
                i = end + 1
            else:
                i = end
            continue
        if not blocks.in_scope() or m:
            out.append(line)
            blocks.feed(line)
            i += 1
            continue
        if has_own_comment(line) and top_level_commas(code_of(line)) > 0 and one_line_declaration(line):
            indent = re.match(r'^\s*', line).group(0)
            out.extend([indent + '///@{', trailing_doc(line), indent + '///@}'])
        else:
            out.append(trailing_doc(line))
        blocks.feed(line)
        i += 1
    return '\n'.join(out)


def trailing_doc(line):
    """A member's comment on its own line as that member's documentation."""
    at = own_comment(line)
    if at is None:
        return line
    body = re.sub(r'^//\s?', '', line[at:])
    return line[:at] + '///< ' + escape(body)


if __name__ == '__main__':
    with open(sys.argv[1], encoding='utf-8', errors='replace') as f:
        sys.stdout.write(filter_header(f.read()))
