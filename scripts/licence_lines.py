#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every source file of ours starts with its licence line,
"SPDX-License-Identifier: MIT" in the file's own comment form: first, or
after a "#!" line, an XML declaration or an HTML doctype.

    python3 scripts/licence_lines.py [--check] [SOURCE_DIR]

Without --check it adds the line where it is missing (run it again after
merging other branches); with --check it names the files without one and
exits 1 (the test licence.lines). The files are git's (git ls-files), or
without git every file below SOURCE_DIR outside build directories. Data
files (fixtures, corpora, pictures, JSON, scripts of input) are not
source files and are left alone.
"""

import os
import subprocess
import sys

TAG = "SPDX-License-Identifier: MIT"

# The comment form by the file's name: an ending, or a whole name.
SLASHES = "// " + TAG
HASH = "# " + TAG
XML = "<!-- " + TAG + " -->"
BY_ENDING = {
    ".cpp": SLASHES, ".h": SLASHES, ".js": SLASHES, ".mjs": SLASHES, ".h.in": SLASHES,
    ".sh": HASH, ".py": HASH, ".cmake": HASH, ".cmake.in": HASH, ".pc.in": HASH,
    ".html": XML, ".xml": XML, ".metainfo.xml": XML,
}
BY_NAME = {"CMakeLists.txt": HASH, "Doxyfile.in": HASH, "qox-run.in": HASH}
# Lines that must stay first: the kernel's, the XML parser's, the browser's.
KEEP_FIRST = ("#!", "<?xml", "<!DOCTYPE", "<!doctype")


def comment_for(path):
    name = os.path.basename(path)
    if name in BY_NAME:
        return BY_NAME[name]
    for ending in sorted(BY_ENDING, key=len, reverse=True):
        if name.endswith(ending):
            return BY_ENDING[ending]
    return None


def source_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        paths = [p for p in listed.decode().split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for here, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(("build", ".", "node_modules"))]
            paths += [os.path.relpath(os.path.join(here, f), root) for f in files]
    return sorted(p for p in paths if comment_for(p) and "/corpus/" not in p and "/fixtures/" not in p)


def has_line(lines):
    """The licence line among the first lines: first, or after one line that must stay first."""
    head = lines[:2] if lines and lines[0].startswith(KEEP_FIRST) else lines[:1]
    return any(TAG in line for line in head)


def add_line(path, comment):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    lines = text.splitlines(keepends=True)
    end = "\r\n" if lines and lines[0].endswith("\r\n") else "\n"
    at = 1 if lines and lines[0].startswith(KEEP_FIRST) else 0
    if at == 1 and not lines[0].endswith("\n"):
        lines[0] += end
    lines.insert(at, comment + end)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("".join(lines))


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    missing = []
    for rel in source_files(root):
        path = os.path.join(root, rel)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace", newline="") as f:
            lines = f.read().splitlines(keepends=True)
        if has_line(lines):
            continue
        missing.append(rel)
        if not check:
            add_line(path, comment_for(rel))
    if check:
        for rel in missing:
            print(f"no licence line: {rel}")
        print(f"{len(missing)} source files without their licence line" if missing else "every source file has its licence line")
        return 1 if missing else 0
    print(f"added the licence line to {len(missing)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
