// SPDX-License-Identifier: MIT
// fuzz_make_seeds DIR: writes the seed corpus of every fuzz target into
// DIR/<target>/, small inputs in the layout each target reads (see the
// comment at the top of each fuzz_*.cpp). scripts/fuzz.sh --seeds runs it
// into fuzz/corpus/, where the seeds are kept.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/pcx.h"
#include "platform/formats/pcx_codec.h"
#include "platform/host/png_io.h"

namespace {

namespace fs = std::filesystem;
namespace pcx = platform::pcx;
using Bytes = std::vector<uint8_t>;

// Set once by main before the seed writers run; seed and png_seeds build their paths from it.
fs::path g_root;

// Creates the target's directory on demand and overwrites a seed of the same name, so a rerun
// replaces files but removes none. If the file cannot be opened the program ends with 1, leaving
// the seeds already written in place.
void seed(const char* target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    std::FILE* f = std::fopen((dir / ("seed-" + name)).c_str(), "wb");
    if (f == nullptr) {
        std::perror(name.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A literal passed here ends at its first zero byte, so inputs that need zeros are put together
// from Bytes lists instead.
Bytes text(const std::string& s) { return {s.begin(), s.end()}; }
// Takes the left side by value and appends to that copy, so a chain such as parameters + text +
// file lays the parts out in reading order and leaves named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Red equals the index, so no two entries are alike. Blue wraps at 256: entry 52 is 52, 203, 4,
// since 52 * 5 = 260.
pcx::PaletteBytes ramp_palette() {
    pcx::PaletteBytes p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<uint8_t>(i * 5);
    }
    return p;
}

// Pattern 0 is one long run of 7s. Pattern 1 gives runs of five that ignore row ends, so at width
// 37 a run crosses into the next row. Any other pattern steps by 32 or 33 (0, 32, 65, 98), so
// neighbours always differ and there is nothing to run-length encode.
Bytes picture(int16_t w, int16_t h, int pattern) {
    Bytes pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(pattern == 0 ? 7 : pattern == 1 ? i / 5 : (i * 131) >> 2);
    return pixels;
}

Bytes pcx_file(int16_t w, int16_t h, int pattern) { return pcx::encode_file(picture(w, h, pattern), w, h, ramp_palette(), vesa256::save_pcx_options()); }

void pcx_seeds() {
    const Bytes small = pcx_file(16, 16, 0);
    const Bytes stripes = pcx_file(37, 21, 1);
    const Bytes noisy = pcx_file(64, 9, 2);
    Bytes no_trailer(stripes.begin(), stripes.end() - pcx::kTrailerBytes);
    // A PCX header takes 128 bytes, so 72 bytes of encoded pixels remain of a 64 x 9 picture.
    Bytes truncated(noisy.begin(), noisy.begin() + 200);
    // Changes just the header's little-endian line length, to 3 for a picture 37 wide; the encoded
    // data stays as it was, so the two disagree.
    Bytes odd_pitch = stripes;
    odd_pitch[66] = 3;  // bytes per line below the width
    odd_pitch[67] = 0;
    // flags, x, y, mode, save x, y, w, h, viewport x, y
    seed("pcx", "small", Bytes{0x01, 2, 2, 0, 10, 10, 40, 30, 0, 0} + small);
    seed("pcx", "stripes-merge", Bytes{0x0E, 0xFE, 5, 8, 200, 100, 255, 120, 0, 0} + stripes);
    seed("pcx", "noisy-viewport", Bytes{0x63, 40, 30, 1, 0, 0, 17, 3, 20, 30} + noisy);
    seed("pcx", "no-trailer", Bytes{0x04, 1, 1, 2, 5, 5, 9, 9, 0, 0} + no_trailer);
    seed("pcx", "truncated", Bytes{0x09, 3, 3, 0, 1, 2, 3, 4, 0, 0} + truncated);
    seed("pcx", "odd-pitch", Bytes{0x81, 0, 0, 8, 255, 200, 255, 255, 0, 0} + odd_pitch);
}

// The height is at byte 4 and the glyphs start at byte 6, height bytes each: row 2 of character 65
// at height 14 is byte 6 + 910 + 2 = 918. A height above kMaxRecordHeight is still stored, but the
// row loop then writes no glyphs, which keeps the writes inside the record.
Bytes font_record(uint8_t height) {
    Bytes r(vesa256::kFontRecordSize, 0);
    r[4] = height;
    for (int ch = 0; ch < 256; ++ch)
        for (int row = 0; row < height && height <= vesa256::kMaxRecordHeight; ++row)
            r[6 + ch * height + row] = static_cast<uint8_t>((ch << (row % 3)) | (row == height / 2 ? 0x81 : 0));
    return r;
}

void font_seeds() {
    const Bytes fonts = font_record(14) + font_record(8) + font_record(16);
    const std::string hello = "Hello, world: 0123 ~!";
    // The length is stored in one byte, so it cannot express a text longer than 255.
    const auto params = [](uint8_t flags, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t mode, std::size_t length) {
        return Bytes{flags, f1, f2, f3, 15, 1, mode, 4, 4, static_cast<uint8_t>(length)};
    };
    seed("font", "fixed", params(0x00, 1, 2, 3, 0, hello.size()) + text(hello) + fonts);
    seed("font", "proportional", params(0x07, 3, 1, 0, 8, hello.size()) + text(hello) + fonts);
    // The font file holds three records, so 61 and 200 lie well past its end.
    seed("font", "numbers-out-of-range", params(0x05, 0, 61, 200, 1, hello.size()) + text(hello) + fonts);
    const std::string long_text(200, 'W');
    // The length byte says 100 while 200 letters follow, which leaves a hundred of them ahead of
    // the font records.
    seed("font", "long-unterminated", params(0x31, 2, 2, 2, 0, 100) + text(long_text) + fonts);
    seed("font", "odd-height", params(0x02, 1, 1, 1, 0, 5) + text("abcde") + font_record(15) + font_record(21));
    seed("font", "short-file", params(0x00, 2, 1, 1, 0, 3) + text("xyz") + Bytes(fonts.begin(), fonts.begin() + 6000));
}

void image_seeds() {
    // Per block: heap size (2), Size (2), ClipX (2), ClipY (2), width, height, [wide sizes]
    const auto block = [](uint16_t heap, uint16_t size, uint8_t w, uint8_t h) {
        // Words go low byte first: 410 is 0x019A, stored as 0x9A, 0x01.
        return Bytes{static_cast<uint8_t>(heap), static_cast<uint8_t>(heap >> 8), static_cast<uint8_t>(size),
                     static_cast<uint8_t>(size >> 8), 0, 0, 0, 0, w, h, 0, 0, 0, 0};
    };
    const auto params = [](int16_t x, int16_t y, int16_t x2, int16_t y2, int16_t w, int16_t h, uint8_t mode, uint8_t flags) {
        Bytes p;
        // Six little-endian words, negatives in two's complement: -5 becomes 0xFB, 0xFF.
        for (int16_t v : {x, y, x2, y2, w, h}) {
            p.push_back(static_cast<uint8_t>(v));
            p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        p.push_back(mode);
        p.push_back(flags);
        return p;
    };
    const Bytes pixels = picture(40, 30, 2);
    // Both sizes are the pixel count plus 10: 20 * 20 + 10 = 410 and 40 * 30 + 10 = 1210. The next
    // seed breaks this on purpose, with 4000 against a heap size of 100.
    seed("image", "consistent", block(410, 410, 20, 20) + block(1210, 1210, 40, 30) + params(10, 10, 100, 80, 20, 20, 0, 0) + pixels);
    seed("image", "size-lies", block(100, 4000, 40, 30) + block(1210, 10, 40, 30) + params(630, 470, 5, 5, 50, 50, 1, 0x13) + pixels);
    seed("image", "negative", block(200, 200, 0x80, 0x80) + block(50, 50, 3, 3) + params(-5, -5, 639, 479, -20, 7, 8, 0x81) + pixels);
}

void ini_seeds() {
    const std::string file = "# a comment\r\nRes=1\r\nBKColor=$1F\r\n\r\nWallPaper=paper.pcx\r\nkey:with=two\r\nN= -12\r\n";
    // Puts the separator, the key's length and the key ahead of the same file text, so these seeds
    // differ just in what is looked up. The line key:with=two reads differently by separator: the
    // key is "key" with a colon, "key:with" with an equals sign.
    const auto with_key = [&](char sep, const std::string& key) {
        return Bytes{static_cast<uint8_t>(sep), static_cast<uint8_t>(key.size())} + text(key) + text(file);
    };
    seed("ini", "number", with_key('=', "Res"));
    seed("ini", "hex", with_key('=', "BKColor"));
    seed("ini", "string", with_key('=', "WallPaper"));
    seed("ini", "other-separator", with_key(':', "key"));
    seed("ini", "blank-number", with_key('=', "N"));
    // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
    // the "af" of "after" would be read into it.
    seed("ini", "unix-lines", Bytes{'=', 3} + text("Res") + text("Res=2\nBKColor=3\n\x1A" "after"));
}

void textfile_seeds() {
    // The target takes each operation modulo 3: 0 is ReadLine, 1 is ReadChar, 2 is AtEnd. The
    // count byte before them must match, or operations and file text run into each other. It needs
    // braces: with parentheses Bytes would hold that many zeros.
    const Bytes ops{0, 1, 2, 0, 0, 1, 1, 1, 2, 0, 0, 0};
    seed("textfile", "crlf", Bytes{static_cast<uint8_t>(ops.size())} + ops + text("one\r\ntwo\r\n\r\nthree"));
    seed("textfile", "lone-lf-and-ctrl-z", Bytes{static_cast<uint8_t>(ops.size())} + ops + text("a\nb\r\rc\r\n\x1A" "hidden"));
    // 300 letters pass the 255-character limit on a line, for ReadLine as well as for the target's
    // own cutting into lines.
    seed("textfile", "long-line", Bytes{3, 0, 0, 1} + text(std::string(300, 'L') + "\r\nshort\r\n"));
    // Asks for far more characters than the five bytes of the file, so ReadChar is also called at
    // its end.
    seed("textfile", "reads-only", Bytes{20, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} + text("\r\n\x1A\r\n"));
}

void script_seeds() {
    // The script target parses its whole input as text, so no parameter bytes come first.
    seed("script", "commands",
         text("# comment\nmove 10 20\ndown\nup right\nclick 5 5 middle\ndrag 1 2 300 200\nkey 27\nkey Esc\n"
              "key 0:59\nkey ext 72\nkey q\nkey Ctrl+C\ntype Hello, world # kept\nwait 10\nsleep 5\nsnap a.png\n"
              "snap b.pcx   # a comment\n"));
    seed("script", "errors", text("jump 1 2\nmove x y\nkey\nwait -1\nsleep 99999999\nclick 1\n   \n\tmove 1 1\r\n"));
    seed("script", "crlf", text("MOVE 1 2\r\nKEY F10\r\nType x\r\n"));
}

// The PNG writer takes a path, not a buffer, so these files bypass seed() and the directory and
// the "seed-" prefix are repeated here.
void png_seeds() {
    const fs::path dir = g_root / "png";
    fs::create_directories(dir);
    const pcx::PaletteBytes palette = ramp_palette();
    std::string error;
    const Bytes a = picture(7, 5, 1), b = picture(33, 2, 2);
    if (!platform::png::write_indexed_png((dir / "seed-indexed").string(), 7, 5, a.data(), palette.data(), 256, error) ||
        !platform::png::write_indexed_png((dir / "seed-few-colours").string(), 33, 2, b.data(), palette.data(), 256,
                                          error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    // One pixel of value 0, the sole index that a palette of one entry allows. Braces would make
    // two pixels.
    const Bytes dot(1, 0);
    if (!platform::png::write_indexed_png((dir / "seed-one-pixel").string(), 1, 1, dot.data(), palette.data(), 1, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
}

void theme_seeds() {
    // Ends in CR LF, so the keys appended below start lines of their own. The target itself writes
    // paper.pcx and WIDE.PCX beside the theme, but no missing.pcx.
    const std::string base =
        "InsetColors=1\r\nBKColor=7\r\nTBColor=32\r\nWinColor=7\r\nBTNFace=7\r\nBTNFont=16\r\nDarkShad=8\r\n"
        "LightShad=15\r\nFontColor=15\r\nMenuOn=1\r\nMenuOff=0\r\n";
    for (int res = 1; res <= 4; ++res)
        seed("theme", "res" + std::to_string(res), text(base + "WallPaper=paper.pcx\r\nRes=" + std::to_string(res) + "\r\n"));
    seed("theme", "wide-wallpaper", text(base + "WallPaper=WIDE.PCX\r\nRes=1\r\n"));
    seed("theme", "no-wallpaper", text(base + "WallPaper=missing.pcx\r\nRes=2\r\n"));
    seed("theme", "bad-res", text(base + "Res=9\r\n"));
    seed("theme", "unix-lines", text("Res=1\nBKColor=3\n"));
}

// Icons as the editor writes them: the header line and 32 rows of 32 raw
// bytes, "|" and CR LF; raw bytes that look like line ends among them.
void wob_seeds() {
    // 11 header bytes and 32 rows of 32 + 3 bytes make 1131, the size the target expects of a
    // saved icon.
    Bytes icon = text("32x32x256\r\n");
    for (int y = 0; y < 32; ++y) {
        // Where x + y is a multiple of 7 the pixel is LF, CR, Ctrl-Z or "|", picked by the sum
        // modulo 4: 7 gives 124, 14 gives 26, 21 gives 13, 28 gives 10. A reader that looks for
        // line ends inside the pixels would cut such a row short.
        for (int x = 0; x < 32; ++x) {
            static constexpr uint8_t kTricky[] = {10, 13, 26, 124};
            icon.push_back((x + y) % 7 == 0 ? kTricky[(x + y) % 4] : static_cast<uint8_t>(x * 8 + y));
        }
        icon = icon + text("|\r\n");
    }
    seed("wob", "full", icon);
    // Ends inside a row: the header and eleven rows take 11 + 11 * 35 = 396 bytes, leaving four
    // pixels of the twelfth.
    seed("wob", "short", Bytes(icon.begin(), icon.begin() + 400));
    seed("wob", "header-only", text("32x32x256\r\n"));
    seed("wob", "empty", Bytes{});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds DIRECTORY\n");
        return 2;
    }
    // Must come before the writers below; their order among themselves is free, as each fills a
    // directory of its own.
    g_root = argv[1];
    pcx_seeds();
    font_seeds();
    image_seeds();
    ini_seeds();
    textfile_seeds();
    script_seeds();
    png_seeds();
    theme_seeds();
    wob_seeds();
    return 0;
}
