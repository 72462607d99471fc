#!/usr/bin/env bash
# pcxtool end to end: PNG to PCX and back, with the pictures made and
# checked by PIL. Exits 77 (skipped) without a python3 that has PIL.
#
#   bash test_pcxtool.sh PATH/TO/pcxtool
set -euo pipefail
tool="$1"
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import PIL.Image' 2>/dev/null; then python="$candidate"; break; fi
done
if [ -z "$python" ]; then
  echo "SKIP: no python3 with PIL (Debian package python3-pil)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$python" - "$tool" "$work" <<'PY'
import random, subprocess, sys
from PIL import Image

tool, work = sys.argv[1], sys.argv[2]
failures = []

def check(what, ok):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)

def run(*args):
    return subprocess.run([tool, *args], capture_output=True, text=True)

random.seed(3)
# Indexed pictures keep indices and palette, at 8 bits and at 4.
for bits, colours in ((8, 256), (4, 16)):
    w, h = 37, 21
    im = Image.new('P', (w, h))
    palette = [random.randrange(256) for _ in range(3 * colours)]
    im.putpalette(palette)
    im.putdata([random.randrange(colours) for _ in range(w * h)])
    png, pcx, back = f"{work}/in{bits}.png", f"{work}/out{bits}.pcx", f"{work}/back{bits}.png"
    im.save(png, bits=bits)
    check(f"{bits}-bit frompng", run("frompng", png, pcx).returncode == 0)
    info = run("info", pcx)
    check(f"{bits}-bit info accepted", info.returncode == 0 and "37 x 21" in info.stdout)
    got = Image.open(pcx)
    check(f"{bits}-bit PCX indices", list(got.getdata()) == list(im.getdata()))
    check(f"{bits}-bit PCX palette", got.getpalette()[:3 * colours] == palette)
    check(f"{bits}-bit topng", run("topng", pcx, back).returncode == 0)
    again = Image.open(back)
    check(f"{bits}-bit PNG again", again.mode == 'P' and list(again.getdata()) == list(im.getdata())
          and again.getpalette()[:3 * colours] == palette)

# True colour goes to the default palette, nearest colour; transparent to 0.
rgba = Image.new('RGBA', (3, 1))
rgba.putdata([(0, 0, 0, 0), (250, 0, 0, 255), (196, 196, 200, 255)])
rgba.save(f"{work}/rgba.png")
check("RGBA frompng", run("frompng", f"{work}/rgba.png", f"{work}/rgba.pcx").returncode == 0)
mapped = Image.open(f"{work}/rgba.pcx")
check("RGBA mapped to the default palette", list(mapped.getdata()) == [0, 196, 7])
check("default palette white", mapped.getpalette()[231 * 3:232 * 3] == [255, 255, 255])

# Refusals and failures have their exit codes.
open(f"{work}/junk.pcx", "wb").write(bytes(200))
check("info refuses another format", run("info", f"{work}/junk.pcx").returncode == 2)
check("topng refuses another format", run("topng", f"{work}/junk.pcx", f"{work}/x.png").returncode == 1)
check("missing file", run("topng", f"{work}/none.pcx", f"{work}/x.png").returncode == 1)
check("usage", run("nonsense").returncode == 1)
data = open(f"{work}/out8.pcx", "rb").read()
open(f"{work}/short.pcx", "wb").write(data[:300])
short = run("topng", f"{work}/short.pcx", f"{work}/short.png")
check("truncated file still converts, with a warning", short.returncode == 0 and "truncated" in short.stderr)

sys.exit(1 if failures else 0)
PY
