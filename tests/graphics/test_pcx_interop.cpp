// SPDX-License-Identifier: MIT
// PCX files exchanged with other implementations: ImageMagick, netpbm and
// PIL write the accepted variant and the graphics core loads it pixel for
// pixel; what SavePcx writes opens pixel for pixel in all three; and the
// variants the graphics core refuses, as they write them, are refused. The
// pictures are made here. A test whose peer is not installed is skipped
// (scripts/setup.sh installs them all).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "graphics_fixture.h"
#include "platform/dos/files.h"

using namespace vesa256;
using Bytes = std::vector<uint8_t>;

namespace {

// Quiet: the command's own redirections still apply inside the group.
int run(const std::string& command) { return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()); }

// Standard output and error come back as one text. The exit status is dropped, so callers judge a
// command by what it printed; if the pipe can't be opened the result is empty.
std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        // fgets takes at most 255 characters a time, so a longer line arrives in pieces that are
        // simply joined.
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// ImageMagick's convert; the system's own copy first, since a wrapper of
// the same name may stand before it on the path.
const std::optional<std::string>& image_magick() {
    // The search runs once per process and its result is kept, failure included. The version text
    // is searched rather than the exit status, because some other program may also be called
    // convert.
    static const std::optional<std::string> found = []() -> std::optional<std::string> {
        for (const char* candidate : {"/usr/bin/convert", "convert"})
            if (output_of(std::string(candidate) + " -version").find("ImageMagick") != std::string::npos)
                return std::string(candidate);
        return std::nullopt;
    }();
    return found;
}

// Both tools must be present, since one test writes with ppmtopcx and another reads with pcxtoppm.
// "command -v" only looks a name up and doesn't start the program.
bool have_netpbm() {
    static const bool found = run("command -v ppmtopcx") == 0 && run("command -v pcxtoppm") == 0;
    return found;
}

const std::optional<std::string>& python_with_pil() {
    // Importing PIL.Image tests the module as well as the interpreter, so a python3 without PIL is
    // passed over and the next candidate is tried.
    static const std::optional<std::string> found = []() -> std::optional<std::string> {
        for (const char* candidate : {"/usr/bin/python3", "python3"})
            if (run(std::string(candidate) + " -c 'import PIL.Image'") == 0) return std::string(candidate);
        return std::nullopt;
    }();
    return found;
}

// These are macros because GTEST_SKIP returns from the function it stands in: inside a helper
// function it would leave only the helper, and the test would run on.
#define REQUIRE_IMAGE_MAGICK() \
    if (!image_magick()) GTEST_SKIP() << "ImageMagick's convert is not installed (Debian package imagemagick)"
#define REQUIRE_NETPBM() \
    if (!have_netpbm()) GTEST_SKIP() << "ppmtopcx and pcxtoppm are not installed (Debian package netpbm)"
#define REQUIRE_PIL() \
    if (!python_with_pil()) GTEST_SKIP() << "no python3 with PIL (Debian package python3-pil)"

using Rgb3 = std::array<uint8_t, 3>;

// Equal, or where the first difference lies.
::testing::AssertionResult same_bytes(const Bytes& got, const Bytes& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    // The sizes must be equal before std::mismatch runs, as it walks the whole of got and would
    // read past a shorter expected. With equal sizes and unequal contents, a differing byte is
    // sure to exist, so at is a valid index below.
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, expected " << expected.size();
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    return ::testing::AssertionFailure() << "first difference at byte " << at << ": " << int{got[at]} << ", expected "
                                         << int{expected[at]};
}

// A picture as its colours: a noisy part that compresses badly, runs longer
// than 63, and 200 colours, so that every writer keeps 8 bits in one plane.
struct Picture {
    int width = 0, height = 0;
    // One byte per pixel, row after row from the top with no padding, so pixel (x, y) is at y *
    // width + x.
    std::vector<uint8_t> index;  // into colours
    std::vector<Rgb3> colours;

    Rgb3 at(int x, int y) const { return colours[index[y * width + x]]; }
};

Picture make_picture(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p{width, height, {}, {}};
    // Red is the index itself, which keeps the 200 colours distinct whatever the random green is:
    // colour 3 has red 3 and blue 252. A writer may therefore renumber the palette, and a
    // comparison by colour still finds every wrong pixel.
    for (int i = 0; i < 200; ++i)
        p.colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(rng()), static_cast<uint8_t>(255 - i)});
    // The left third is noise and the rest changes index every 70 columns and every row. At width
    // 101, columns 0 to 32 are noise; in row 1, columns 33 to 69 hold index 11 and columns 70 to
    // 100 hold index 12.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.index.push_back(static_cast<uint8_t>(x < width / 3 ? rng() % 200 : (y * 11 + x / 70) % 200));
    return p;
}

// Three bytes per pixel, rows from the top, no padding: the layout of a binary PPM's body.
Bytes rgb_of(const Picture& p) {
    Bytes out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb3 c = p.at(x, y);
            out.insert(out.end(), c.begin(), c.end());
        }
    return out;
}

// 256 different colours, so that a colour names its index.
Palette distinct_palette() {
    Palette p;
    // Red alone makes the entries distinct; green wraps modulo 256. Entry 7 is red 7, green 14 (7
    // * 37 + 11 = 270, less 256) and blue 248.
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(i * 37 + 11);
        p[3 * i + 2] = static_cast<uint8_t>(255 - i);
    }
    return p;
}

// Holds what both directions of exchange share: a temporary directory for the files, PPM reading
// and writing, and the check of a loaded picture. The peers and the graphics core are given the
// same host path for a file.
class PcxInteropTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(files_.make("qox-pcx-interop"));
        dir_ = files_.path().string();
        open(0);
    }
    // The pictures are named by their host paths: here drive C: is the
    // host's whole tree, also after the test switches the PC on again.
    void power_on(const platform::MachineConfig& config) override {
        GraphicsTest::power_on(config);
        ASSERT_TRUE(platform::dos::map_drive('C', "/"));
    }
    void TearDown() override {
        files_.remove();
        GraphicsTest::TearDown();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // peer started next finds the whole file.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that can't be opened reads as empty, which a later comparison with expected bytes
    // reports as a difference in size.
    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string write_ppm(const std::string& name, const Picture& p) const {
        const std::string header = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
        Bytes bytes(header.begin(), header.end());
        const Bytes rgb = rgb_of(p);
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
        write(name, bytes);
        return path(name);
    }
    // The RGB bytes of a binary PPM with maxval 255, or empty.
    Bytes read_ppm(const std::string& name, int& width, int& height) const {
        const Bytes f = read(name);
        std::size_t at = 0;
        // Takes the next header word, passing over white space and # comments before it. It stops
        // at the white space that ends the word without consuming it, which the step to the pixels
        // relies on.
        auto token = [&] {
            std::string t;
            while (at < f.size()) {
                if (f[at] == '#') {
                    while (at < f.size() && f[at] != '\n') ++at;
                } else if (std::isspace(f[at])) {
                    if (!t.empty()) break;
                    ++at;
                } else {
                    t += static_cast<char>(f[at++]);
                }
            }
            return t;
        };
        if (token() != "P6") return {};
        width = std::stoi(token());
        height = std::stoi(token());
        if (token() != "255") return {};
        // Exactly one white space byte separates the maxval from the pixels. Skipping more would
        // lose pixel bytes that happen to look like white space, such as 10 or 32.
        ++at;
        // If the file ends right after the maxval, at is now one past its size; the min brings it
        // back, and the result is empty.
        return {f.begin() + static_cast<std::ptrdiff_t>(std::min(at, f.size())), f.end()};
    }

    // Looks the index up in the palette buffer as it is at the time of the call, so the same pixel
    // means another colour once a different palette is loaded.
    static Rgb3 colour(uint8_t index) {
        const Palette& p = PaletteBuffer();
        return {p[3 * index], p[3 * index + 1], p[3 * index + 2]};
    }

    // Loads the file both ways and compares the colours shown with the
    // picture's.
    void expect_loads_exactly(const std::string& file, const Picture& p) {
        // The checks just outside the picture expect 0, so whatever an earlier round drew has to
        // go first.
        ClearScreen(0);
        int16_t w = 0, h = 0;
        GetPcxSize(file.c_str(), w, h);
        ASSERT_EQ(w, p.width);
        ASSERT_EQ(h, p.height);
        LoadPcx(file.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
        // colour() reads the palette buffer, not the DAC. This check ties the two together, so
        // that the colours compared below are also those displayed.
        Palette dac;
        GetDacPalette(dac.data());
        EXPECT_TRUE(PalettesMatch(dac.data(), PaletteBuffer().data()));
        // Wrong pixels are counted and reported once, rather than as one failure for each pixel.
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) wrong += colour(pixel(x, y)) != p.at(x, y);
        EXPECT_EQ(wrong, 0) << "pixels of the wrong colour on the screen";
        // Nothing beyond the picture, whatever its bytes per line.
        for (int y = 0; y <= p.height; ++y) EXPECT_EQ(pixel(p.width, y), 0);
        // With the column checked above, this closes a border one pixel wide, corner included. If
        // a file of width 101 has 102 bytes per line, drawing the spare byte would show in column
        // 101.
        for (int x = 0; x < p.width; ++x) EXPECT_EQ(pixel(x, p.height), 0);

        // Into an image block, remapped to the palette now installed.
        ImageBlock* image = LoadPcxImage(file.c_str(), false, false);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->Width, p.width);
        ASSERT_EQ(image->Height, p.height);
        // The block's indices are looked up in the palette that LoadPcx installed above, so that
        // call must come first. The rows of the block follow each other at exactly p.width bytes.
        wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) wrong += colour(image->Pixels()[y * p.width + x]) != p.at(x, y);
        EXPECT_EQ(wrong, 0) << "pixels of the wrong colour in the image block";
        FreeImage(image);
    }

    qox_test::TempDir files_;
    std::string dir_;
};

}  // namespace

TEST_F(PcxInteropTest, LoadsWhatImageMagickWrites) {
    REQUIRE_IMAGE_MAGICK();
    // One odd and one even width, because a writer may pad the bytes per line of an odd one.
    for (const auto& [w, h] : {std::pair{101, 37}, std::pair{64, 9}}) {
        SCOPED_TRACE(w);
        const Picture p = make_picture(w, h, 1);
        // At most 200 colours occur, so a limit of 256 forces no merging, and +dither turns
        // dithering off. The PCX: prefix selects the format whatever the file is called.
        const std::string in = write_ppm("in.ppm", p), out = path("im.pcx");
        // "-type Palette" would quantise: it merges close colours even when
        // there are fewer than 256.
        ASSERT_EQ(run(*image_magick() + " " + in + " +dither -colors 256 PCX:" + out), 0);
        expect_loads_exactly(out, p);
    }
}

TEST_F(PcxInteropTest, LoadsWhatNetpbmWrites) {
    REQUIRE_NETPBM();
    for (const auto& [w, h] : {std::pair{101, 37}, std::pair{64, 9}}) {
        SCOPED_TRACE(w);
        const Picture p = make_picture(w, h, 2);
        const std::string in = write_ppm("in.ppm", p), out = path("nb.pcx");
        // The inner redirection sends the PCX to the file, while run() still discards the
        // messages.
        ASSERT_EQ(run("ppmtopcx -8bit " + in + " > " + out), 0);
        expect_loads_exactly(out, p);
    }
}

TEST_F(PcxInteropTest, LoadsWhatPilWrites) {
    REQUIRE_PIL();
    for (const auto& [w, h] : {std::pair{101, 37}, std::pair{64, 9}}) {
        SCOPED_TRACE(w);
        // A 'P' picture whose indices are the picture's own.
        const Picture p = make_picture(w, h, 3);
        write("index.bin", p.index);
        Bytes palette;
        for (const Rgb3& c : p.colours) palette.insert(palette.end(), c.begin(), c.end());
        write("palette.bin", palette);
        // The script uses only single quotes, because the shell gets it inside double quotes. The
        // directory follows as an argument and arrives as sys.argv[1].
        const std::string script =
            "import sys; from PIL import Image; d = sys.argv[1]; "
            "im = Image.frombytes('P', (" + std::to_string(w) + ", " + std::to_string(h) + "), "
            "open(d + '/index.bin', 'rb').read()); "
            "im.putpalette(list(open(d + '/palette.bin', 'rb').read())); im.save(d + '/pil.pcx', 'PCX')";
        ASSERT_EQ(run(*python_with_pil() + " -c \"" + script + "\" " + dir_), 0);
        expect_loads_exactly(path("pil.pcx"), p);
        // PIL keeps the indices, so the screen shows them unchanged.
        for (int x = 0; x < w; ++x) EXPECT_EQ(pixel(x, 1), p.index[w + x]);
    }
}

namespace {

struct Saved {
    const char* what;
    int width, height;
    // Chooses SaveScreenPcx, which takes no size; width and height still give the size expected,
    // so they must be those of the screen.
    bool whole_screen;
};

const Saved kSaved[] = {
    {"odd width, bytes per line not padded", 101, 37, false},
    {"even width", 64, 5, false},
    {"the whole screen", 640, 480, true},
};

}  // namespace

class PcxSavedTest : public PcxInteropTest {
protected:
    // Fills the screen with indices of every value (runs, noise, 192 and
    // up) under a palette of distinct colours and saves the case; returns
    // the colours the file must show.
    Bytes save(const Saved& c, const std::string& name) {
        LoadPaletteBuffer(distinct_palette().data());
        std::mt19937 rng(static_cast<unsigned>(c.width));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // From column 40 the value changes every 90 columns. In row 0, columns 90 to 179
                // hold 179, a run too long for one PCX count, which ends at 63; columns 180 to 269
                // hold 208. A byte of 192 or more marks a count in PCX, so such a value can't be
                // stored as a bare byte.
                const auto v = static_cast<uint8_t>(x < 40 ? rng() : (y * 3 + x / 90) * 29 + 150);
                PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), v);
            }
        if (c.whole_screen)
            SaveScreenPcx(path(name).c_str());
        else
            SavePcx(path(name).c_str(), 0, 0, static_cast<int16_t>(c.width), static_cast<int16_t>(c.height));
        // The expected colours are read back from the screen through the palette buffer, so both
        // must still be as they were when the file was saved.
        Bytes expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const Rgb3 rgb = colour(pixel(x, y));
                expected.insert(expected.end(), rgb.begin(), rgb.end());
            }
        return expected;
    }
};

TEST_F(PcxSavedTest, ImageMagickReadsWhatSavePcxWrites) {
    REQUIRE_IMAGE_MAGICK();
    for (const Saved& c : kSaved) {
        SCOPED_TRACE(c.what);
        const Bytes expected = save(c, "saved.pcx");
        // The rgb: output is bare samples without a header, three bytes per pixel at depth 8. The
        // command must succeed, or out.rgb could still be the one from the previous case.
        ASSERT_EQ(run(*image_magick() + " " + path("saved.pcx") + " -depth 8 rgb:" + path("out.rgb")), 0);
        EXPECT_TRUE(same_bytes(read("out.rgb"), expected));
    }
}

TEST_F(PcxSavedTest, NetpbmReadsWhatSavePcxWrites) {
    REQUIRE_NETPBM();
    for (const Saved& c : kSaved) {
        SCOPED_TRACE(c.what);
        const Bytes expected = save(c, "saved.pcx");
        ASSERT_EQ(run("pcxtoppm " + path("saved.pcx") + " > " + path("out.ppm")), 0);
        // read_ppm leaves both at 0 when the file isn't a binary PPM, and the size checks then
        // fail.
        int w = 0, h = 0;
        const Bytes rgb = read_ppm("out.ppm", w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_TRUE(same_bytes(rgb, expected));
    }
}

TEST_F(PcxSavedTest, PilReadsWhatSavePcxWrites) {
    REQUIRE_PIL();
    for (const Saved& c : kSaved) {
        SCOPED_TRACE(c.what);
        const Bytes expected = save(c, "saved.pcx");
        const std::string script =
            "import sys; from PIL import Image; d = sys.argv[1]; im = Image.open(d + '/saved.pcx'); "
            "print(im.mode, im.size[0], im.size[1]); open(d + '/out.rgb', 'wb').write(im.convert('RGB').tobytes())";
        // The script's one line shows that PIL sees a palette picture of the right size, "P 101
        // 37" for the first case. Errors land in the same text, so a Python traceback fails the
        // comparison and is shown by it.
        const std::string out = output_of(*python_with_pil() + " -c \"" + script + "\" " + dir_);
        EXPECT_EQ(out, "P " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
        EXPECT_TRUE(same_bytes(read("out.rgb"), expected));
    }
}

TEST_F(PcxInteropTest, VariantsOtherThanTheOneReadAreRefused) {
    struct Variant {
        const char* what;
        // Asked before make is called, since the commands dereference the optional path of the
        // peer and that is empty when it isn't installed.
        std::function<bool()> available;
        std::function<std::string()> make;  // a command writing refused.pcx, from in.ppm or few.ppm
        int patch_version = -1;             // set byte 1 of the file to this afterwards
    };
    const Picture many = make_picture(37, 11, 4);
    Picture few = many;  // 16 colours, 2 colours
    // The colour table keeps its 200 entries but only the first 16 are used: index 137 becomes 9.
    for (auto& i : few.index) i %= 16;
    Picture two = many;
    two.colours = {{0, 0, 0}, {255, 255, 255}};
    // The table now has two entries, so every index must be brought down to 0 or 1.
    for (auto& i : two.index) i %= 2;
    write_ppm("in.ppm", many);
    write_ppm("few.ppm", few);
    write_ppm("two.ppm", two);
    const std::string d = dir_ + "/";
    auto magick = [] { return image_magick().has_value(); };
    auto pil = [] { return python_with_pil().has_value(); };
    auto pil_save = [d](const char* source, const char* mode) {
        return *python_with_pil() + " -c \"from PIL import Image; Image.open('" + d + source + "').convert('" +
               mode + "').save('" + d + "refused.pcx', 'PCX')\"";
    };
    // The entries with a version are written as one 8-bit plane and differ from an accepted file
    // only in the patched byte, so their refusal tests the version check alone. The others differ
    // in depth or planes.
    const Variant variants[] = {
        {"netpbm 24 bits", have_netpbm, [d] { return "ppmtopcx -24bit " + d + "in.ppm > " + d + "refused.pcx"; }},
        {"netpbm 4 planes", have_netpbm, [d] { return "ppmtopcx " + d + "few.ppm > " + d + "refused.pcx"; }},
        {"netpbm 1 bit", have_netpbm, [d] { return "ppmtopcx -packed " + d + "two.ppm > " + d + "refused.pcx"; }},
        {"netpbm version 3", have_netpbm, [d] { return "ppmtopcx -8bit " + d + "in.ppm > " + d + "refused.pcx"; }, 3},
        {"ImageMagick 24 bits", magick,
         [d] { return *image_magick() + " " + d + "in.ppm -type TrueColor PCX:" + d + "refused.pcx"; }},
        {"ImageMagick version 0", magick,
         [d] { return *image_magick() + " " + d + "in.ppm +dither -colors 256 PCX:" + d + "refused.pcx"; }, 0},
        {"PIL 24 bits", pil, [&] { return pil_save("in.ppm", "RGB"); }},
        {"PIL 1 bit", pil, [&] { return pil_save("two.ppm", "1"); }},
        {"PIL version 4", pil, [&] { return pil_save("in.ppm", "L"); }, 4},
    };
    // A copy, to show that a refused file leaves the palette buffer alone even though LoadPcx is
    // asked to set and apply the palette.
    const Palette before = PaletteBuffer();
    int tried = 0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        // A missing peer leaves out only its own variants; the test as a whole is skipped only
        // when nothing could be tried.
        if (!v.available()) continue;
        ++tried;
        ASSERT_EQ(run(v.make()), 0);
        if (v.patch_version >= 0) {
            Bytes f = read("refused.pcx");
            // A PCX header takes 128 bytes, so a longer file has picture data too. Byte 1 of the
            // header is the version.
            ASSERT_GT(f.size(), 128u);
            ASSERT_EQ(f[1], 5);  // the accepted variant but for this byte
            f[1] = static_cast<uint8_t>(v.patch_version);
            write("refused.pcx", f);
        }
        const std::string file = path("refused.pcx");
        // Starting from -1 shows that GetPcxSize itself sets both to 0 for a refused file, rather
        // than leaving them as they were.
        int16_t w = -1, h = -1;
        GetPcxSize(file.c_str(), w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        LoadPcx(file.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
        EXPECT_EQ(screen(), Bytes(640 * 480, 0));
        EXPECT_EQ(PaletteBuffer(), before);
        EXPECT_EQ(LoadPcxImage(file.c_str(), false, false), nullptr);
    }
    if (tried == 0) GTEST_SKIP() << "none of ImageMagick, netpbm and PIL is installed";
}
