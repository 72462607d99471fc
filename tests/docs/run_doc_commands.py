#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the command blocks of README.md and docs/*.md marked as runnable, as
a newcomer would type them: in reading order (README.md, then docs/ by
name), each from the top of a fresh copy of the tree, one after the other,
so that a block sees what the blocks before it made (qox-run/ of run.sh).

A block is marked by an HTML comment on the line before it (blank lines
between are allowed), and may be a fenced block or an indented one:

    <!-- runnable -->
    <!-- runnable makes=qox-run/a.png,qox-run/b.wav exit=0 timeout=300 -->

`makes` names files (relative to the copy's top) the block must leave,
`exit` the exit code it ends with (default 0), `timeout` its bound in
seconds (default 600). The copy leaves out build directories, qox-run/,
node_modules/ and .git; the blocks run without a display, with HOME in the
copy (so ~/qox lands there) and with QOX_SKIP_PACKAGES=1 (nothing is
installed; missing packages are named). Every block runs under
`bash -e`, so its first failing command fails it.

    run_doc_commands.py SOURCE_DIR [--keep] [--list]
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

MARKER = re.compile(r"^( *)<!--\s*runnable\b(.*?)-->\s*$")
FENCE = re.compile(r"^ *(```|~~~)")
# The variables that would make a block run otherwise than the guide says.
CLEARED = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "QOX_BACKEND", "QOX_SCRIPT", "QOX_WAV",
           "QOX_RECORD", "QOX_RUN_DIR", "QOX_RUN_BUILT", "QOX_MAIN_PROGRAM", "QOX_PROGRAM_DIR",
           "QOX_ASSET_DIR", "COMSPEC")


class Block:
    def __init__(self, path, line, text, options):
        self.path, self.line, self.text = path, line, text
        self.makes = [f for f in options.get("makes", "").split(",") if f]
        self.exit = int(options.get("exit", "0"))
        self.timeout = float(options.get("timeout", "600"))

    def where(self):
        return f"{self.path}:{self.line}"


def parse_options(text, where):
    options = {}
    for word in shlex.split(text):
        key, sep, value = word.partition("=")
        if not sep or key not in ("makes", "exit", "timeout"):
            raise SystemExit(f"{where}: unknown word in the runnable marker: {word!r}")
        options[key] = value
    return options


def blocks_of(root, relative):
    """The marked blocks of one Markdown file, in order."""
    lines = open(os.path.join(root, relative), encoding="utf-8").read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        match = MARKER.match(lines[i])
        if not match:
            i += 1
            continue
        where = f"{relative}:{i + 1}"
        options = parse_options(match.group(2), where)
        # A block in a list item is indented as far as its marker, and an
        # indented block four more.
        indent = len(match.group(1))
        i += 1
        while i < len(lines) and not lines[i].strip():
            i += 1
        start = i + 1
        body = []
        if i < len(lines) and FENCE.match(lines[i]):
            fence = FENCE.match(lines[i]).group(1)
            i += 1
            while i < len(lines) and not lines[i].lstrip().startswith(fence):
                body.append(lines[i][indent:])
                i += 1
            start += 1
        else:
            code_indent = " " * (indent + 4)
            while i < len(lines) and (lines[i].startswith(code_indent) or not lines[i].strip()):
                body.append(lines[i][len(code_indent):])
                i += 1
        while body and not body[-1].strip():
            body.pop()
        if not body:
            raise SystemExit(f"{where}: a runnable marker with no command block after it")
        found.append(Block(relative, start, "\n".join(body) + "\n", options))
    return found


def documents(root):
    docs = sorted(f for f in os.listdir(os.path.join(root, "docs")) if f.endswith(".md"))
    return ["README.md"] + ["docs/" + f for f in docs]


def copy_tree(root, work):
    def ignore(directory, names):
        top = os.path.abspath(directory) == os.path.abspath(root)
        return [n for n in names
                if n in ("node_modules", ".git") or (top and (n.startswith("build") or n.startswith("qox-run")))]
    tree = os.path.join(work, "tree")
    shutil.copytree(root, tree, symlinks=True, ignore=ignore)
    return tree


def run_block(block, tree, env):
    started = time.monotonic()
    process = subprocess.Popen(["bash", "-e", "-c", block.text], cwd=tree, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=block.timeout)
        code = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        code = None
    return code, output.decode("utf-8", "replace"), time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("--keep", action="store_true", help="keep the scratch directory")
    parser.add_argument("--list", action="store_true", help="print the blocks, run nothing")
    args = parser.parse_args()
    root = os.path.abspath(args.source)

    blocks = [b for doc in documents(root) for b in blocks_of(root, doc)]
    if not blocks:
        print("FAILED: no block of README.md or docs/ is marked runnable")
        return 1
    if args.list:
        for block in blocks:
            print(f"{block.where()}:\n{block.text}")
        return 0

    work = tempfile.mkdtemp(prefix="qox-doc-commands.")
    tree = copy_tree(root, work)
    home = os.path.join(work, "home")
    os.mkdir(home)
    env = {k: v for k, v in os.environ.items() if k not in CLEARED and not k.startswith("QOX_DRIVE_")}
    env.update(HOME=home, QOX_SKIP_PACKAGES="1")
    env.setdefault("QOX_JOBS", "3")
    print(f"running {len(blocks)} blocks in {tree}")

    failed = 0
    for block in blocks:
        code, output, seconds = run_block(block, tree, env)
        missing = [f for f in block.makes if not os.path.exists(os.path.join(tree, f))]
        if code == block.exit and not missing:
            print(f"ok {block.where()} ({seconds:.1f} s)")
            continue
        failed += 1
        why = (f"did not end within {block.timeout:.0f} s" if code is None
               else f"ended with {code}, not {block.exit}" if code != block.exit
               else "left no " + ", ".join(missing))
        print(f"FAILED {block.where()}: {why}\n--- the block:\n{block.text}--- its output (the end):")
        print("\n".join(output.rstrip("\n").split("\n")[-40:]))
        print("---")
    if args.keep:
        print(f"the scratch tree is kept: {tree}")
    else:
        shutil.rmtree(work, ignore_errors=True)
        if failed:
            print("(--keep keeps the scratch tree to look into)")
    print(f"doc commands: {len(blocks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
