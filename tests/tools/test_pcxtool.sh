#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pcxtool end to end: PNG to PCX and back, WOB icons to PNG and back, with
# the pictures made and checked by PIL. Exits 77 (skipped) without a python3
# that has PIL.
#
#   bash test_pcxtool.sh PATH/TO/pcxtool [PATH/TO/BITMAPS.FNT]
set -euo pipefail
tool="$1" font="${2:-}"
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

"$python" - "$tool" "$work" "$font" <<'PY'
import os, random, subprocess, sys
from PIL import Image

tool, work, font = sys.argv[1], sys.argv[2], sys.argv[3]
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

# WOB icons: the layout written by wobfrompng, read back by wobtopng.
def wob_bytes(rows):
    out = b"32x32x256\r\n"
    for row in rows:
        out += bytes(row) + b"|\r\n"
    return out

rows = [[random.randrange(256) for _ in range(32)] for _ in range(32)]
rows[0][:4] = [10, 13, 26, 124]
rows[5][31] = 13
icon = Image.new('P', (32, 32))
icon.putpalette([random.randrange(256) for _ in range(768)])
icon.putdata([v for row in rows for v in row])
icon.save(f"{work}/icon.png")
check("wobfrompng", run("wobfrompng", f"{work}/icon.png", f"{work}/icon.wob").returncode == 0)
written = open(f"{work}/icon.wob", "rb").read()
check("WOB layout, 1131 bytes, indices kept", written == wob_bytes(rows) and len(written) == 1131)
check("wobtopng", run("wobtopng", f"{work}/icon.wob", f"{work}/icon_back.png").returncode == 0)
back = Image.open(f"{work}/icon_back.png")
default = back.getpalette()
check("WOB to PNG indices", back.mode == 'P' and back.size == (32, 32)
      and list(back.getdata()) == [v for row in rows for v in row])
check("WOB to PNG in the default palette", default[231 * 3:232 * 3] == [255, 255, 255])

# With the palette of a PCX picture.
check("wobtopng with a PCX palette", run("wobtopng", f"{work}/icon.wob", f"{work}/icon_pal.png",
                                         f"{work}/out8.pcx").returncode == 0)
check("the PCX's palette", Image.open(f"{work}/icon_pal.png").getpalette()[:768]
      == Image.open(f"{work}/out8.pcx").getpalette()[:768])

# True colour: the nearest default palette entry, transparent to 0.
def entry(i):
    return tuple(default[3 * i:3 * i + 3])
rgb = Image.new('RGBA', (32, 32), entry(20) + (255,))
rgb.putpixel((0, 0), entry(231) + (255,))
rgb.putpixel((1, 0), (0, 0, 0, 0))
near = entry(100)
rgb.putpixel((2, 0), (near[0] + 2, max(near[1] - 2, 0), near[2]) + (255,))
rgb.save(f"{work}/rgb.png")
check("RGB wobfrompng", run("wobfrompng", f"{work}/rgb.png", f"{work}/rgb.wob").returncode == 0)
mapped_rows = [[20] * 32 for _ in range(32)]
mapped_rows[0][:3] = [231, 0, 100]
check("RGB mapped to the default palette", open(f"{work}/rgb.wob", "rb").read() == wob_bytes(mapped_rows))

# A short file converts with a warning, the missing pixels 26; wrong sizes
# and bad palettes are refused.
open(f"{work}/short.wob", "wb").write(written[:11 + 35 * 2 + 5])
short = run("wobtopng", f"{work}/short.wob", f"{work}/short_icon.png")
got = list(Image.open(f"{work}/short_icon.png").getdata()) if short.returncode == 0 else []
check("short WOB converts with a warning", short.returncode == 0 and "26" in short.stderr
      and got[:69] == [v for row in rows[:2] for v in row] + rows[2][:5] and got[69:] == [26] * (1024 - 69))
Image.new('P', (33, 32)).save(f"{work}/wide.png")
check("wobfrompng refuses 33 x 32", run("wobfrompng", f"{work}/wide.png", f"{work}/wide.wob").returncode == 1)
check("wobtopng refuses a bad palette file",
      run("wobtopng", f"{work}/icon.wob", f"{work}/x.png", f"{work}/junk.pcx").returncode == 1)
check("wobtopng usage", run("wobtopng", f"{work}/icon.wob").returncode == 1)

# --size N: the largest whole-pixel scale no larger than N, blocks of k x k
# from 32 on, every d-th pixel below; with a palette too.
# The source pixel of x is x * num // den.
for asked, side, num, den in ((128, 128, 1, 4), (256, 256, 1, 8), (100, 96, 1, 3), (32, 32, 1, 1), (16, 16, 2, 1),
                              (10, 10, 3, 1), (1, 1, 32, 1)):
    result = run("wobtopng", "--size", str(asked), f"{work}/icon.wob", f"{work}/sized.png")
    got = Image.open(f"{work}/sized.png") if result.returncode == 0 else None
    want = [rows[y * num // den][x * num // den] for y in range(side) for x in range(side)]
    check(f"--size {asked}: {side} x {side}", got is not None and got.mode == 'P' and got.size == (side, side)
          and list(got.getdata()) == want and got.getpalette()[:768] == default[:768])
check("--size with a PCX palette",
      run("wobtopng", "--size", "64", f"{work}/icon.wob", f"{work}/sized.png", f"{work}/out8.pcx").returncode == 0
      and Image.open(f"{work}/sized.png").size == (64, 64)
      and Image.open(f"{work}/sized.png").getpalette()[:768] == Image.open(f"{work}/out8.pcx").getpalette()[:768])
for bad in ("0", "4097", "-5", "12x", "", "99999999999"):
    refused = run("wobtopng", "--size", bad, f"{work}/icon.wob", f"{work}/bad.png")
    check(f"--size '{bad}' refused", refused.returncode == 1 and "--size" in refused.stderr
          and not os.path.exists(f"{work}/bad.png"))
# --exact-size N: N x N whatever whole pixels reach, each pixel the icon's
# nearest (x * 32 // N); its number is checked as --size's is.
for asked in (48, 20, 1):
    result = run("wobtopng", "--exact-size", str(asked), f"{work}/icon.wob", f"{work}/exact.png")
    got = Image.open(f"{work}/exact.png") if result.returncode == 0 else None
    want = [rows[y * 32 // asked][x * 32 // asked] for y in range(asked) for x in range(asked)]
    check(f"--exact-size {asked}", got is not None and got.size == (asked, asked) and list(got.getdata()) == want)
refused = run("wobtopng", "--exact-size", "0", f"{work}/icon.wob", f"{work}/bad.png")
check("--exact-size 0 refused", refused.returncode == 1 and "--exact-size 0" in refused.stderr)
check("--size without a number", run("wobtopng", "--size").returncode == 1)
check("--size and too many files", run("wobtopng", "--size", "64", "a", "b", "c", "d").returncode == 1)
# Inputs are regular files of up to 16 MB: an endless device is refused, not
# read until memory runs out (also under a limit of 100 MB, where it once
# aborted), a FIFO at once, not waited on for a writer.
import os, resource, signal, struct
asan = "asan" in subprocess.run(["ldd", tool], capture_output=True, text=True).stdout
def memory_limit(megabytes):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))
endless = subprocess.run([tool, "info", "/dev/zero"], capture_output=True, text=True,
                         preexec_fn=None if asan else memory_limit(100))
check("a device refused", endless.returncode == 1 and "/dev/zero: it is a device, not a file" in endless.stderr)
with open(f"{work}/huge.pcx", "wb") as huge:
    huge.truncate(17 << 20)
large = run("info", f"{work}/huge.pcx")
check("a file over 16 MB refused", large.returncode == 1 and "larger than 16 MB" in large.stderr)
os.mkfifo(f"{work}/pipe.pcx")
try:
    fifo = subprocess.run([tool, "info", f"{work}/pipe.pcx"], capture_output=True, text=True, timeout=20)
    check("a FIFO refused", fifo.returncode == 1 and "pipe.pcx: it is a FIFO, not a file" in fifo.stderr)
except subprocess.TimeoutExpired:
    check("a FIFO refused, not waited on", False)
directory = run("info", work)
check("a directory named as input", directory.returncode == 1 and "is a directory, not a file" in directory.stderr)

# The font commands read the font file they are given, not a BITMAPS.FNT
# where they run; 0 counts as font 1, and a number the file lacks is told.
if font:
    import os, shutil
    os.makedirs(f"{work}/fonts", exist_ok=True)
    shutil.copy(font, f"{work}/fonts/mine.fnt")
    open(f"{work}/BITMAPS.FNT", "wb").write(bytes(100))
    def font_png(cwd, name, number, out):
        r = subprocess.run([tool, "font", name, str(number), "Hi", out], capture_output=True, text=True, cwd=cwd)
        return r, (open(out, "rb").read() if r.returncode == 0 else b"")
    here, from_here = font_png(work, "fonts/mine.fnt", 2, f"{work}/f2.png")
    check("the font named is read, not ./BITMAPS.FNT", here.returncode == 0 and from_here != b"")
    _, beside = font_png(f"{work}/fonts", "mine.fnt", 2, f"{work}/f2b.png")
    check("the same font from its own directory draws the same", from_here == beside)
    _, zero = font_png(work, "fonts/mine.fnt", 0, f"{work}/f0.png")
    _, one = font_png(work, "fonts/mine.fnt", 1, f"{work}/f1.png")
    check("font 0 is font 1", zero == one and one != b"" and one != from_here)
    fonts = os.path.getsize(font) // 5126
    if fonts < 61:
        missing, _ = font_png(work, "fonts/mine.fnt", fonts + 1, f"{work}/fx.png")
        check("a font the file lacks is told", missing.returncode == 1 and
              f"holds fonts 1 to {fonts}; font {fonts + 1} is not in it" in missing.stderr)

# Whatever escapes (here no memory for a picture whose header promises
# 16000 x 16000 pixels) ends with a message and exit code 70, not an abort.
# Only without the address sanitizer, which cannot start under a limit.
if not asan:
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    header[8:12] = struct.pack("<hh", 15999, 15999)
    header[65] = 1
    header[66:68] = struct.pack("<H", 16000)
    open(f"{work}/huge.pcx", "wb").write(bytes(header) + bytes([0xC1, 0]))
    huge = subprocess.run([tool, "topng", f"{work}/huge.pcx", f"{work}/huge.png"], capture_output=True,
                          text=True, preexec_fn=memory_limit(200))
    check("out of memory: message and exit code 70",
          huge.returncode == 70 and "pcxtool: out of memory" in huge.stderr)

# Outputs replace the old file only when complete (a file size limit stands
# in for a full disk), and a device or directory at the output path is
# refused and left alone.
old = b"the previous picture" * 10
open(f"{work}/kept.pcx", "wb").write(old)
open(f"{work}/kept.png", "wb").write(old)
def small_files():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (600, 600))
before = sorted(os.listdir(work))
for command, source, target in (("frompng", f"{work}/in8.png", f"{work}/kept.pcx"),
                                ("topng", f"{work}/out8.pcx", f"{work}/kept.png")):
    failed = subprocess.run([tool, command, source, target], capture_output=True, text=True,
                            preexec_fn=small_files)
    check(f"{command}: failed write reported", failed.returncode == 1 and target in failed.stderr)
    check(f"{command}: failed write keeps the old file", open(target, "rb").read() == old)
check("failed writes leave no temporary files", sorted(os.listdir(work)) == before)
for target in ("/dev/null", work):
    refused = run("frompng", f"{work}/in8.png", target)
    check(f"output {target} refused", refused.returncode == 1 and "left alone" in refused.stderr
          or "is a directory" in refused.stderr)
import stat
check("/dev/null still a device", stat.S_ISCHR(os.stat("/dev/null").st_mode))
os.symlink(f"{work}/kept.pcx", f"{work}/link.pcx")
check("through a link", run("frompng", f"{work}/in8.png", f"{work}/link.pcx").returncode == 0
      and os.path.islink(f"{work}/link.pcx") and open(f"{work}/kept.pcx", "rb").read()[:1] == b"\x0a")

sys.exit(1 if failures else 0)
PY
