// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "graphics_fixture.h"
#include "platform/dos/files.h"

using namespace vesa256;
namespace pcx = platform::pcx;
using Bytes = std::vector<uint8_t>;

namespace {

struct HeaderSpec {
    int width = 1, height = 1;
    int bytes_per_line = -1;  // -1: the width
    int xmin = 0, ymin = 0;
    uint8_t manufacturer = 10, version = 5, encoding = 1, bits = 8, planes = 1;
};

// A PCX file put together byte by byte: header, the given pixel data and,
// when a palette is given, the trailer.
Bytes pcx_file(const HeaderSpec& h, const Bytes& data, const std::optional<Palette>& palette = std::nullopt) {
    Bytes f(128, 0);
    auto put16 = [&](int at, int v) {
        f[at] = static_cast<uint8_t>(v & 0xFF);
        f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    f[0] = h.manufacturer;
    f[1] = h.version;
    f[2] = h.encoding;
    f[3] = h.bits;
    put16(4, h.xmin);
    put16(6, h.ymin);
    put16(8, h.xmin + h.width - 1);
    put16(10, h.ymin + h.height - 1);
    f[65] = h.planes;
    put16(66, h.bytes_per_line < 0 ? h.width : h.bytes_per_line);
    // Appended by copying into room made first: GCC 12 misreads insert here.
    // Without a palette the trailer's place holds zeros: no marker.
    f.resize(128 + data.size() + 769);
    std::copy(data.begin(), data.end(), f.begin() + 128);
    if (palette) {
        f[128 + data.size()] = 12;
        std::copy(palette->begin(), palette->end(), f.begin() + 128 + data.size() + 1);
    }
    return f;
}

// The run-length rows as the format defines them, one row at a time, each
// row padded with `pad` bytes of 200 (bytes per line = width + pad).
Bytes encode_rows(const Bytes& pixels, int width, int pad = 0) {
    Bytes out;
    for (std::size_t start = 0; start < pixels.size(); start += width) {
        Bytes row(pixels.begin() + static_cast<std::ptrdiff_t>(start),
                  pixels.begin() + static_cast<std::ptrdiff_t>(start) + width);
        row.insert(row.end(), static_cast<std::size_t>(pad), 200);
        const int length = static_cast<int>(row.size());
        for (int col = 0; col < length;) {
            const uint8_t v = row[col];
            int run = 1;
            while (col + run < length && run < 63 && row[col + run] == v) ++run;
            if (run > 1 || v >= 192) out.push_back(static_cast<uint8_t>(192 + run));
            out.push_back(v);
            col += run;
        }
    }
    return out;
}

Palette ramp_palette(int seed) {
    Palette p;
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i * 7 + seed * 31);
    return p;
}

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    return b;
}

class PcxTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(files_.make("qox-pcx"));
        dir_ = files_.path().string();
    }
    // The pictures are named by their host paths: here drive C: is the
    // host's whole tree, also after the test switches the PC on again.
    void power_on(const platform::MachineConfig& config) override {
        GraphicsTest::power_on(config);
        ASSERT_TRUE(platform::dos::map_drive('C', "/"));
    }
    void TearDown() override {
        platform::dos::reset();
        files_.remove();
        GraphicsTest::TearDown();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Pixels of an image block, row by row.
    static Bytes pixels_of(const ImageBlock* image) {
        return {image->Pixels(), image->Pixels() + image->Width * image->Height};
    }
    static Bytes screen_rect(int x, int y, int w, int h) {
        Bytes out;
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) out.push_back(pixel(c, r));
        return out;
    }
    // Decodes through LoadPcxImage; the files carry no palette, so the pixel
    // values come out unmapped.
    Bytes decode(const Bytes& file) {
        const std::string name = write("decode.pcx", file);
        ImageBlock* image = LoadPcxImage(name.c_str(), false, false);
        EXPECT_NE(image, nullptr);
        if (!image) return {};
        Bytes out = pixels_of(image);
        FreeImage(image);
        return out;
    }
    // Runs f, which must stop the program with a run-time error; returns it.
    template <class F>
    int run_time_error_of(F f) {
        try {
            f();
        } catch (const platform::ProgramExit& e) {
            return e.code;
        }
        return 0;
    }

    qox_test::TempDir files_;
    std::string dir_;
};

// Bytes of a saved file after its header, before its palette trailer.
Bytes pixel_data(const Bytes& file) { return {file.begin() + 128, file.end() - 769}; }

}  // namespace

TEST_F(PcxTest, RowsAreDecodedOverBytesPerLine) {
    struct Case {
        const char* what;
        HeaderSpec header;
        Bytes data;
        Bytes pixels;
    };
    const Case cases[] = {
        {"the byte past the width of each row is dropped",
         {.width = 33, .height = 2, .bytes_per_line = 34},
         [] {
             Bytes d;
             for (int r = 0; r < 2; ++r) {
                 d.push_back(0xE1);  // 33 times
                 d.push_back(static_cast<uint8_t>(r + 1));
                 d.push_back(99);  // the 34th byte
             }
             return d;
         }(),
         [] {
             Bytes p(33, 1);
             p.insert(p.end(), 33, 2);
             return p;
         }()},
        {"a run of 0 stores nothing and eats its value", {.width = 3}, {0xC0, 7, 1, 2, 3}, {1, 2, 3}},
        {"a run past the row's end does not go on in the next row",
         {.width = 3, .height = 2},
         {0xC5, 4, 5, 6, 7},
         {4, 4, 4, 5, 6, 7}},
        {"pixels of 192 and more come as runs of one", {.width = 2}, {0xC1, 200, 0xC1, 0xFF}, {200, 255}},
        {"bytes per line 0 decodes the width", {.width = 2, .height = 2, .bytes_per_line = 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"bytes per line below the width decodes the width",
         {.width = 4, .height = 2, .bytes_per_line = 2},
         {0xC4, 1, 0xC4, 2},
         {1, 1, 1, 1, 2, 2, 2, 2}},
        {"truncated data: the rest is colour 0", {.width = 3, .height = 2}, {0xC2, 9}, {9, 9, 0, 0, 0, 0}},
        {"a count byte without its value ends the data", {.width = 2, .height = 2}, {5, 0xC3}, {5, 0, 0, 0}},
        {"huge bytes per line ends with the data, without a hang",
         {.width = 3, .height = 3, .bytes_per_line = 65535},
         {1, 2, 3, 0xFF, 8, 0xFF, 8},
         {1, 2, 3, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(pcx_file(c.header, c.data)), c.pixels);
    }
}

TEST_F(PcxTest, PixelDataStopsAtThePaletteTrailer) {
    // Too few rows of data: the trailer's bytes must not show up as pixels.
    const Bytes file = pcx_file({.width = 4, .height = 2}, {0xC4, 3}, ramp_palette(1));
    open(0);
    const std::string name = write("t.pcx", file);
    LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true});
    EXPECT_EQ(screen_rect(0, 0, 4, 2), (Bytes{3, 3, 3, 3, 0, 0, 0, 0}));
    EXPECT_EQ(PaletteBuffer(), ramp_palette(1));
}

TEST_F(PcxTest, LargePicturesDecodeExactlyOnEveryPath) {
    // Mostly single pixels, many of them count bytes, with runs between:
    // items straddle the 8000-byte refills and the decoder's blocks at every
    // kind of boundary. Each picture is decoded unmapped into a block,
    // remapped into a block, and onto the screen.
    struct Case {
        int width, height, pad;
    };
    const Case cases[] = {{250, 250, 0}, {251, 200, 1}, {64, 900, 0}, {33, 400, 31}};
    open(0);
    Palette reversed;  // file colour k is screen colour 255 - k
    const Palette screen_palette = ramp_palette(5);
    for (int k = 0; k < 256; ++k) std::copy_n(screen_palette.begin() + 3 * (255 - k), 3, reversed.begin() + 3 * k);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const int w = c.width, h = c.height;
        Bytes pixels = random_bytes(static_cast<std::size_t>(w * h), static_cast<unsigned>(w));
        for (int i = 0; i < w * h; i += 97) std::fill_n(pixels.begin() + i, std::min(40, w * h - i), pixels[i]);
        const Bytes data = encode_rows(pixels, w, c.pad);
        ASSERT_GT(data.size(), 8000u);
        const HeaderSpec header{.width = w, .height = h, .bytes_per_line = w + c.pad};
        EXPECT_EQ(decode(pcx_file(header, data)), pixels);

        LoadPaletteBuffer(screen_palette.data());
        Bytes mapped = pixels;
        for (auto& v : mapped) v = static_cast<uint8_t>(255 - v);
        EXPECT_EQ(decode(pcx_file(header, data, reversed)), mapped);

        if (w <= 640 && h <= 480) {
            const std::string name = write("screen.pcx", pcx_file(header, data, reversed));
            ClearScreen(0);
            LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true});
            EXPECT_EQ(screen_rect(0, 0, w, h), pixels);
            EXPECT_EQ(pixel(w, 0), 0);
        }
    }
}

TEST_F(PcxTest, FilesAroundTheBufferSizeReadTheSame) {
    // A file that fits the 8000-byte buffer is read in one go, a larger one
    // part by part: header, pixels and trailer must come out the same.
    open(0);
    Palette reversed;  // file colour k is screen colour 255 - k
    const Palette screen_palette = ramp_palette(5);
    for (int k = 0; k < 256; ++k) std::copy_n(screen_palette.begin() + 3 * (255 - k), 3, reversed.begin() + 3 * k);
    LoadPaletteBuffer(screen_palette.data());
    for (const std::size_t file_bytes : {7999u, 8000u, 8001u}) {
        SCOPED_TRACE(file_bytes);
        const int width = static_cast<int>(file_bytes - 128 - 769);
        Bytes pixels = random_bytes(static_cast<std::size_t>(width), static_cast<unsigned>(width));
        for (auto& v : pixels) v = static_cast<uint8_t>(v % 0xC0);  // each byte a pixel of its own
        const HeaderSpec header{.width = width, .height = 1};
        ASSERT_EQ(pcx_file(header, pixels).size(), file_bytes);
        EXPECT_EQ(decode(pcx_file(header, pixels)), pixels);
        Bytes mapped = pixels;
        for (auto& v : mapped) v = static_cast<uint8_t>(255 - v);
        EXPECT_EQ(decode(pcx_file(header, pixels, reversed)), mapped);
    }
}

TEST_F(PcxTest, RandomStreamsDecodeAsAPlainDecoderSays) {
    // The rules one byte at a time: rows of max(bytes per line, width)
    // bytes, runs cut at the row's end, colour 0 once the data runs out.
    auto plain_decode = [](const Bytes& data, int width, int height, int bytes_per_line) {
        Bytes pixels(static_cast<std::size_t>(width * height), 0);
        std::size_t at = 0;
        const int length = std::max(bytes_per_line, width);
        for (int r = 0; r < height; ++r) {
            for (int count = 0; count < length;) {
                if (at >= data.size()) break;
                const uint8_t b = data[at++];
                int n = 1;
                uint8_t v = b;
                if (b >= 192) {
                    if (at >= data.size()) break;
                    n = b - 192;
                    v = data[at++];
                }
                for (int i = 0; i < n; ++i)
                    if (count + i < width) pixels[static_cast<std::size_t>(r * width + count + i)] = v;
                count += n;
            }
        }
        return pixels;
    };
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        const int width = 1 + static_cast<int>(rng() % 300), height = 1 + static_cast<int>(rng() % 60);
        const int bpl_choices[] = {0, width - 1, width, width + 1, static_cast<int>(rng() % 1000)};
        const int bpl = bpl_choices[rng() % 5];
        // Biased towards count bytes, with stretches of them, and of a
        // length that often ends the data early.
        Bytes data(rng() % 30000);
        for (auto& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? 192 + rng() % 64 : rng());
        if (data.size() >= 769 && data[data.size() - 769] == 12) data[data.size() - 769] = 13;  // no trailer
        SCOPED_TRACE(testing::Message() << width << "x" << height << " bpl " << bpl << ", " << data.size() << " bytes");
        pcx::Picture picture;
        ASSERT_EQ(pcx::decode_file(pcx_file({.width = width, .height = height, .bytes_per_line = bpl}, data), picture),
                  pcx::DecodeStatus::kOk);
        ASSERT_EQ(picture.pixels, plain_decode(data, width, height, bpl));
    }
}

TEST_F(PcxTest, SavePcxEncodesRunsAsTheFormatSays) {
    open(0);
    struct Case {
        Bytes row;
        Bytes encoded;
    };
    const Case cases[] = {
        {{0, 0, 0, 5, 5, 5}, {195, 0, 195, 5}},
        {{200}, {193, 200}},
        {{191}, {191}},
        {Bytes(100, 7), {255, 7, 229, 7}},
        {{1, 2, 2, 192, 192, 3}, {1, 194, 2, 194, 192, 3}},
        {Bytes(63, 250), {255, 250}},
        {Bytes(64, 250), {255, 250, 193, 250}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.row.size(); ++i) PutPixel(static_cast<int16_t>(i), 0, c.row[i]);
        const std::string name = path("row.pcx");
        SavePcx(name.c_str(), 0, 0, static_cast<int16_t>(c.row.size()), 1);
        EXPECT_EQ(pixel_data(read("row.pcx")), c.encoded);
    }
}

TEST_F(PcxTest, SavePcxWritesTheFullHeaderAndThePalette) {
    open(0);
    SetViewport(100, 50, 300, 200, true);
    SetPaletteEntry(200, 1, 2, 3);
    const std::string name = path("h.pcx");
    SavePcx(name.c_str(), 5, 6, 33, 2);  // an odd width
    const Bytes f = read("h.pcx");
    ASSERT_EQ(f.size(), 128 + 2 * 2 + 769u);  // two rows of one 33-pixel run
    auto at16 = [&](int i) { return f[i] | (f[i + 1] << 8); };
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 8);
    EXPECT_EQ(at16(4), 5);
    EXPECT_EQ(at16(6), 6);
    EXPECT_EQ(at16(8), 37);
    EXPECT_EQ(at16(10), 7);
    EXPECT_EQ(at16(12), 300);
    EXPECT_EQ(at16(14), 300);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(f[16 + 3 * i], BaseColors[i].red);
        EXPECT_EQ(f[17 + 3 * i], BaseColors[i].green);
        EXPECT_EQ(f[18 + 3 * i], BaseColors[i].blue);
    }
    EXPECT_EQ(f[64], 0);
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(at16(66), 33);  // not padded to an even count
    EXPECT_EQ(at16(68), 1);
    EXPECT_EQ(at16(70), 33);
    EXPECT_EQ(at16(72), 2);
    EXPECT_TRUE(std::all_of(f.begin() + 74, f.begin() + 128, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(f[f.size() - 769], 12);
    EXPECT_TRUE(std::equal(f.end() - 768, f.end(), PaletteBuffer().begin()));
}

TEST_F(PcxTest, SavePcxSavesTheVisiblePartOfTheRectangle) {
    open(0);
    LoadPaletteBuffer(ramp_palette(5).data());  // all entries differ: reading back maps every colour to itself
    for (int x = 0; x < 40; ++x) PutPixel(static_cast<int16_t>(x), 0, static_cast<uint8_t>(x + 1));
    struct Case {
        const char* what;
        bool clip;
        int16_t x, y, w, h;
        bool written;
        int xmin, xmax, ymin, ymax;
    };
    const Case cases[] = {
        {"cut on the left", true, -10, 0, 30, 1, true, 0, 19, 0, 0},
        {"a negative width extends left", true, 10, 0, -4, 1, true, 6, 9, 0, 0},
        {"a negative height extends up", true, 0, 5, 2, -5, true, 0, 1, 0, 4},
        {"width 0 saves nothing", true, 10, 0, 0, 1, false, 0, 0, 0, 0},
        {"wholly outside saves nothing", true, -50, 0, 20, 1, false, 0, 0, 0, 0},
        {"far-off corners do not wrap", true, 32000, 0, 32000, 1, false, 0, 0, 0, 0},
        {"clipping off: the part on the screen", false, -10, -3, 20, 5, true, 0, 9, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetViewport(0, 0, 639, 479, c.clip);
        const std::string name = path("v.pcx");
        std::filesystem::remove(name);
        SavePcx(name.c_str(), c.x, c.y, c.w, c.h);
        ASSERT_EQ(std::filesystem::exists(name), c.written);
        if (!c.written) continue;
        const Bytes f = read("v.pcx");
        auto at16 = [&](int i) { return static_cast<int16_t>(f[i] | (f[i + 1] << 8)); };
        EXPECT_EQ(at16(4), c.xmin);
        EXPECT_EQ(at16(8), c.xmax);
        EXPECT_EQ(at16(6), c.ymin);
        EXPECT_EQ(at16(10), c.ymax);
        // The saved pixels are the screen's.
        ImageBlock* back = LoadPcxImage(name.c_str(), false, false);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Width, c.xmax - c.xmin + 1);
        EXPECT_EQ(pixels_of(back), screen_rect(c.xmin, c.ymin, back->Width, back->Height));
        FreeImage(back);
    }
}

TEST_F(PcxTest, SaveScreenPcxRoundTripsTheWholeScreen) {
    open(2);  // 1024 x 768: rows cross bank boundaries, the file many buffers
    const Bytes noise = random_bytes(1024 * 768, 3);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            // Noise in the upper half, long runs in the lower.
            const uint8_t v = y < 384 ? noise[y * 1024 + x] : static_cast<uint8_t>((x / 100 + y / 50) * 37);
            PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), v);
        }
    SetPaletteEntry(7, 9, 8, 7);
    SetViewport(10, 10, 20, 20, false);
    const Bytes before = screen();
    const Palette palette = PaletteBuffer();
    const std::string name = path("SCREEN.PCX");
    SaveScreenPcx(name.c_str());
    ViewportRec view;
    GetViewport(view);
    EXPECT_EQ(view.left, 10);
    EXPECT_EQ(view.right, 20);
    EXPECT_FALSE(view.clip);

    // The same bytes as the codec gives for the screen at (0, 0).
    EXPECT_EQ(read("SCREEN.PCX"), pcx::encode_file(before, 1024, 768, palette, save_pcx_options()));

    ResetViewport();
    ClearScreen(0);
    DefaultPalette();
    LoadPcx(path("screen.pcx").c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});  // any case finds it
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(PaletteBuffer(), palette);
}

TEST_F(PcxTest, TheFileCanOnlyBeReplacedWhereItMayBeWritten) {
    open(0);
    const std::string missing_dir = path("nowhere/x.pcx");
    EXPECT_EQ(run_time_error_of([&] { SavePcx(missing_dir.c_str(), 0, 0, 10, 10); }), 3);
    const std::string locked = write("locked.pcx", {1, 2, 3});
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    EXPECT_EQ(run_time_error_of([&] { SavePcx(locked.c_str(), 0, 0, 10, 10); }), 5);
    EXPECT_EQ(platform::dos::open_handles(), 0);
}

// A screen shot that fails part way, into a directory that takes no file
// or onto a disk that fills up, stops the program and leaves the old
// picture byte for byte, with no temporary beside it.
TEST_F(PcxTest, AFailedScreenShotKeepsTheOldPicture) {
    open(0);
    const Bytes old = {10, 5, 1, 8, 0, 0, 0, 0, 42};
    std::filesystem::create_directory(path("ro"));
    write("ro/shot.pcx", old);
    write("shot.pcx", old);
    std::filesystem::permissions(path("ro"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string in_ro = path("RO/SHOT.PCX"), here = path("SHOT.PCX");
    EXPECT_EQ(run_time_error_of([&] { SaveScreenPcx(in_ro.c_str()); }), 5);
    {
        const qox_test::FileSizeLimit limit(2000);
        EXPECT_EQ(run_time_error_of([&] { SaveScreenPcx(here.c_str()); }), 101);
    }
    std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_all);
    EXPECT_EQ(read("shot.pcx"), old);
    EXPECT_EQ(read("ro/shot.pcx"), old);
    const auto count = [&](const std::string& dir) {
        return std::distance(std::filesystem::directory_iterator(path(dir)), std::filesystem::directory_iterator{});
    };
    EXPECT_EQ(count(""), 2) << "no temporary is left";
    EXPECT_EQ(count("ro"), 1);
    EXPECT_EQ(platform::dos::open_handles(), 0);

    SaveScreenPcx(here.c_str());
    EXPECT_EQ(read("shot.pcx").size(), std::filesystem::file_size(path("shot.pcx")));
    EXPECT_GT(read("shot.pcx").size(), 2000u) << "a whole 640 x 480 shot replaces the old one";
    EXPECT_EQ(count(""), 2);
}

TEST_F(PcxTest, AMissingFileStopsTheProgramWithError2) {
    open(0);
    const std::size_t heap_before = platform::heap::bytes_in_use();
    const std::string name = path("none.pcx");
    int16_t w = -1, h = -1;
    EXPECT_EQ(run_time_error_of([&] { GetPcxSize(name.c_str(), w, h); }), 2);
    EXPECT_EQ(run_time_error_of([&] { LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true}); }), 2);
    EXPECT_EQ(run_time_error_of([&] { LoadPcxImage(name.c_str(), false, false); }), 2);
    EXPECT_EQ(platform::error_code(), 2);
    EXPECT_EQ(platform::dos::open_handles(), 0);
    EXPECT_EQ(platform::heap::bytes_in_use(), heap_before);
}

TEST_F(PcxTest, FilesNotAcceptedAreIgnored) {
    const Bytes data = {0xC4, 9};
    struct Case {
        const char* what;
        Bytes file;
    };
    HeaderSpec fine{.width = 4};
    auto variant = [&](auto change) {
        HeaderSpec h = fine;
        change(h);
        return pcx_file(h, data, ramp_palette(2));
    };
    const Case cases[] = {
        {"shorter than a header", Bytes(127, 10)},
        {"manufacturer", variant([](HeaderSpec& h) { h.manufacturer = 11; })},
        {"version 3", variant([](HeaderSpec& h) { h.version = 3; })},
        {"unencoded", variant([](HeaderSpec& h) { h.encoding = 0; })},
        {"1 bit", variant([](HeaderSpec& h) { h.bits = 1; })},
        {"4 planes", variant([](HeaderSpec& h) { h.planes = 4; })},
        {"24 bits in 3 planes", variant([](HeaderSpec& h) { h.planes = 3; })},
        {"width 0", variant([](HeaderSpec& h) { h.width = 0; })},
        {"negative height", variant([](HeaderSpec& h) { h.height = -5; })},
        {"wider than any coordinate", variant([](HeaderSpec& h) { h.xmin = -30000, h.width = 40000; })},
    };
    open(0);
    const Palette palette = PaletteBuffer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = write("bad.pcx", c.file);
        int16_t w = -1, h = -1;
        GetPcxSize(name.c_str(), w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
        EXPECT_EQ(pixel(0, 0), 0);
        EXPECT_EQ(PaletteBuffer(), palette);
        EXPECT_EQ(LoadPcxImage(name.c_str(), false, false), nullptr);
    }
    EXPECT_EQ(platform::dos::open_handles(), 0);
}

TEST_F(PcxTest, GetPcxSizeReadsTheHeaderOnly) {
    // A header with xmin and ymin off zero and no pixel data at all.
    const std::string name = write("s.pcx", pcx_file({.width = 300, .height = 17, .xmin = -5, .ymin = 100}, {}));
    int16_t w = 0, h = 0;
    GetPcxSize(name.c_str(), w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 17);
}

TEST_F(PcxTest, LoadPcxImageRefusesPicturesTooLargeForABlock) {
    const Bytes data = {0xC1, 5};
    const std::string big = write("big.pcx", pcx_file({.width = 256, .height = 256}, data));
    EXPECT_EQ(LoadPcxImage(big.c_str(), false, false), nullptr);
    const std::string huge = write("huge.pcx", pcx_file({.width = 32767, .height = 32767}, data));
    EXPECT_EQ(LoadPcxImage(huge.c_str(), false, false), nullptr);
    // The largest that fits, with a bytes-per-line field far past the width.
    const std::string fits = write("fits.pcx", pcx_file({.width = 255, .height = 256, .bytes_per_line = 60000}, data));
    ImageBlock* image = LoadPcxImage(fits.c_str(), false, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, 255);
    EXPECT_EQ(image->Height, 256);
    EXPECT_EQ(image->Size, ImageSize(255, 256));
    EXPECT_EQ(image->Pixels()[0], 5);
    FreeImage(image);
}

TEST_F(PcxTest, LoadPcxDrawsAtThePositionGivenAndClips) {
    open(0);
    const int w = 700, h = 3;  // wider than the screen
    Bytes pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[i] = static_cast<uint8_t>(1 + i % 250);
    // xmin and ymin do not move the picture.
    const std::string name =
        write("wide.pcx", pcx_file({.width = w, .height = h, .xmin = 50, .ymin = 60}, encode_rows(pixels, w)));
    SetViewport(10, 20, 629, 469, true);
    LoadPcx(name.c_str(), -30, 0, ModeCopy, {});  // no palette: values kept
    for (int r = 0; r < h; ++r) {
        SCOPED_TRACE(r);
        Bytes expected(pixels.begin() + r * w + 30, pixels.begin() + r * w + 30 + 620);
        EXPECT_EQ(screen_rect(10, 20 + r, 620, 1), expected);
        EXPECT_EQ(pixel(9, 20 + r), 0);
        EXPECT_EQ(pixel(630, 20 + r), 0);
    }

    // Two rows from the viewport's bottom only two rows are drawn.
    ClearScreen(0);
    SetViewport(0, 0, 639, 99, true);
    LoadPcx(name.c_str(), 0, 98, ModeCopy, {});
    EXPECT_EQ(screen_rect(0, 98, 5, 2), (Bytes{1, 2, 3, 4, 5, pixels[w], pixels[w + 1], pixels[w + 2],
                                                 pixels[w + 3], pixels[w + 4]}));
    EXPECT_EQ(pixel(0, 100), 0);
}

TEST_F(PcxTest, PalettesAreInstalledOrLeftAlone) {
    open(0);
    const Bytes data = {0xC4, 1};
    Palette dac;
    {
        const std::string name = write("p.pcx", pcx_file({.width = 4}, data, ramp_palette(3)));
        LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true});
        EXPECT_EQ(PaletteBuffer(), ramp_palette(3));
        GetDacPalette(dac.data());
        EXPECT_FALSE(PalettesMatch(dac.data(), PaletteBuffer().data()));  // not applied yet
        LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
        GetDacPalette(dac.data());
        EXPECT_TRUE(PalettesMatch(dac.data(), PaletteBuffer().data()));
        EXPECT_EQ(pixel(3, 0), 1);
    }
    DefaultPalette();
    const Palette standard = PaletteBuffer();
    struct Case {
        const char* what;
        Bytes file;
    };
    // A marker that is not 12, and a file too short to hold a trailer after
    // its header although its last 769 bytes start with 12.
    Bytes wrong_marker = pcx_file({.width = 4}, data, ramp_palette(4));
    wrong_marker[wrong_marker.size() - 769] = 13;
    Bytes short_file = pcx_file({.width = 4}, Bytes(700, 0xC1));
    short_file.resize(128 + 700);
    short_file[short_file.size() - 769] = 12;
    ASSERT_LT(short_file.size(), 897u);
    for (const Case& c : {Case{"wrong marker", wrong_marker}, Case{"short file", short_file}}) {
        SCOPED_TRACE(c.what);
        const std::string name = write("n.pcx", c.file);
        ClearScreen(0);
        LoadPcx(name.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
        EXPECT_EQ(PaletteBuffer(), standard);
        LoadPcx(name.c_str(), 0, 1, ModeCopy, {.apply_palette = true, .merge = true});  // remapping keeps the values
        EXPECT_EQ(PaletteBuffer(), standard);
        ImageBlock* image = LoadPcxImage(name.c_str(), true, false);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Pixels()[0], pixel(0, 1));
        FreeImage(image);
    }
    EXPECT_EQ(pixel(0, 0), 193);  // the short file's data: runs of one 193
    EXPECT_EQ(pixel(0, 1), 193);

    // Shorter than a trailer: reading it fails, and so does the program.
    Bytes tiny_file = pcx_file({.width = 4}, Bytes(500, 0xC1));
    tiny_file.resize(700);
    const std::string tiny = write("tiny.pcx", tiny_file);
    for (int loader = 0; loader < 2; ++loader) {
        platform::console::begin_capture();
        const int code = platform::run_program([&] {
            if (loader == 0) LoadPcx(tiny.c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
            else LoadPcxImage(tiny.c_str(), false, false);
        });
        platform::console::end_capture();
        EXPECT_EQ(code, 100);
        EXPECT_EQ(platform::dos::open_handles(), 0);
    }
}

TEST_F(PcxTest, ColourDistanceWeighsHueChanges) {
    struct Case {
        Rgb a, b;
        int distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{10, 10, 10}, {0, 0, 0}, 30},          // grey step: no hue term
        {{10, 0, 0}, {0, 0, 0}, 30},            // same size step in red: 10 + 10 + 10
        {{255, 0, 0}, {250, 0, 0}, 15},
        {{252, 40, 40}, {250, 0, 0}, 158},
        {{255, 0, 255}, {0, 255, 0}, 1785},     // the largest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourDistance(c.a, c.b), c.distance);
        EXPECT_EQ(ColourDistance(c.b, c.a), c.distance);
    }
}

TEST_F(PcxTest, RemappingUsesTheNearestScreenColours) {
    open(0);  // the default palette
    Palette file{};
    file[3 * 1 + 0] = 250;  // colour 1 is nearly red: cube entry 196 (255, 0, 0)
    file[3 * 2 + 0] = 196, file[3 * 2 + 1] = 196, file[3 * 2 + 2] = 200;  // light grey: entry 7
    file[3 * 0 + 0] = 255, file[3 * 0 + 1] = 255, file[3 * 0 + 2] = 255;  // colour 0 is white
    uint8_t table[256];
    BuildRemapTable(table, file.data(), false, false);
    EXPECT_EQ(table[1], 196);
    EXPECT_EQ(table[2], 7);
    EXPECT_EQ(table[0], 231);  // the cube's white, not the base colours' (252, 252, 252)
    EXPECT_EQ(table[200], 0);  // black: the first of the blacks
    BuildRemapTable(table, file.data(), false, true);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 196);

    // Drawn transparently, colour 0 keeps whatever was on the screen.
    const std::string name = write("t.pcx", pcx_file({.width = 3}, {0, 1, 2}, file));
    PutPixel(0, 0, 77);
    LoadPcx(name.c_str(), 0, 0, ModeTransparent, {});
    EXPECT_EQ(screen_rect(0, 0, 3, 1), (Bytes{77, 196, 7}));
    LoadPcx(name.c_str(), 0, 1, ModeCopy, {});
    EXPECT_EQ(screen_rect(0, 1, 3, 1), (Bytes{231, 196, 7}));
}

TEST_F(PcxTest, MergingKeepsTheFirst32ColoursAndAddsTheFilesOwn) {
    open(0);
    const Palette standard = PaletteBuffer();
    Palette file;
    for (int i = 0; i < 256; ++i) {
        // All different, so each entry tells which file colour it holds.
        file[3 * i] = static_cast<uint8_t>(i);
        file[3 * i + 1] = static_cast<uint8_t>(255 - i);
        file[3 * i + 2] = static_cast<uint8_t>(i * 7 % 256 | 1);
    }
    auto file_colour_at = [&](const Palette& p, int entry) {
        for (int i = 0; i < 256; ++i)
            if (std::equal(p.begin() + 3 * entry, p.begin() + 3 * entry + 3, file.begin() + 3 * i)) return i;
        return -1;
    };
    int merged_colour = -1;
    uint8_t merged_entry = 0;
    for (bool keep_zero : {false, true}) {
        SCOPED_TRACE(keep_zero);
        LoadPaletteBuffer(standard.data());
        uint8_t table[256];
        BuildRemapTable(table, file.data(), true, keep_zero);
        const Palette merged = PaletteBuffer();
        EXPECT_TRUE(std::equal(merged.begin(), merged.begin() + 96, standard.begin()));
        // Entries 32 to 255 hold the file colours that no low entry
        // attracted, in file order, and those colours map to them.
        int previous = -1;
        for (int j = 32; j < 256; ++j) {
            const int i = file_colour_at(merged, j);
            ASSERT_GT(i, previous) << "entry " << j;
            // Colour 0 may hold an entry and still map to 0 when kept.
            if (!keep_zero || i != 0) {
                EXPECT_EQ(table[i], j);
            }
            previous = i;
        }
        if (keep_zero) {
            EXPECT_EQ(table[0], 0);
        } else {
            merged_colour = file_colour_at(merged, 100);
            merged_entry = 100;
        }
    }
    // The merged entries reach the screen only when applied.
    Palette dac;
    GetDacPalette(dac.data());
    EXPECT_TRUE(PalettesMatch(dac.data(), standard.data()));
    const std::string name =
        write("m.pcx", pcx_file({.width = 1}, {0xC1, static_cast<uint8_t>(merged_colour)}, file));
    LoadPaletteBuffer(standard.data());
    LoadPcx(name.c_str(), 0, 0, ModeCopy, {.apply_palette = true, .merge = true});
    GetDacPalette(dac.data());
    EXPECT_TRUE(PalettesMatch(dac.data(), PaletteBuffer().data()));
    EXPECT_FALSE(PalettesMatch(dac.data(), standard.data()));
    EXPECT_EQ(pixel(0, 0), merged_entry);
}

namespace {

// A picture file last modified an hour ago, as a user's wallpaper is: the
// kind LoadPcx keeps decoded between loads.
void settle(const std::string& path) {
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// What a load leaves that the program can see: the screen, the palette it
// keeps and the one on the display.
struct Seen {
    Bytes screen;
    Palette buffer, dac;
    friend bool operator==(const Seen&, const Seen&) = default;
};

}  // namespace

// A load from the copy kept of an unchanged file draws and sets exactly
// what a load from the file does: the same pixels at every position and
// clipping, remapped or not, the same palette; compared with a twin of the
// file written moments ago, which is always read.
TEST_F(PcxTest, AnUnchangedPictureLoadsAgainExactlyAsFromItsFile) {
    open(0);
    const int w = 700, h = 500;  // larger than the screen
    const Bytes pixels = random_bytes(std::size_t(w) * h, 11);
    const Bytes file = pcx_file({.width = w, .height = h, .bytes_per_line = w + 1}, encode_rows(pixels, w, 1),
                                ramp_palette(5));
    const std::string kept = write("kept.pcx", file);
    settle(kept);
    const std::string fresh = write("fresh.pcx", file);
    struct Case {
        const char* what;
        int x, y;
        ImageMode mode;
        PcxOptions options;
        bool viewport = false;
    };
    const PcxOptions wallpaper{.set_palette = true, .apply_palette = true, .merge = true};
    const Case cases[] = {
        {"at the origin, as the desktop", 0, 0, ModeCopy, wallpaper},
        {"centred, cut on every side", -30, -10, ModeCopy, wallpaper},
        {"low on the screen", 100, 400, ModeCopy, wallpaper},
        {"in a viewport", -5, 3, ModeCopy, wallpaper, true},
        {"transparent, remapped, zero kept", 20, 5, ModeTransparent, {.apply_palette = true}},
        {"remapped with merging", -50, 0, ModeCopy, {.merge = true}},
        {"past the right edge", 639, 0, ModeCopy, wallpaper},
        {"below the viewport", 0, 480, ModeCopy, wallpaper},
    };
    const auto load = [&](const std::string& name, const Case& c) {
        DefaultPalette();
        ApplyPalette();
        SetViewport(0, 0, 639, 479, true);
        for (int y = 0; y < 480; ++y) {
            SetFillStyle(static_cast<uint8_t>(y * 3), 0, 0);
            HSpan(0, 639, static_cast<int16_t>(y));
        }
        if (c.viewport) SetViewport(10, 20, 600, 400, true);
        LoadPcx(name.c_str(), static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.mode, c.options);
        Seen seen{screen(), PaletteBuffer(), {}};
        GetDacPalette(seen.dac.data());
        return seen;
    };
    const std::size_t heap_before = platform::heap::bytes_in_use();
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (pass == 0 ? ", first load" : ", again"));
            const Seen expected = load(fresh, c);
            EXPECT_TRUE(load(kept, c) == expected);
            EXPECT_TRUE(load(kept, c) == expected);
        }
    EXPECT_EQ(platform::heap::bytes_in_use(), heap_before);
    EXPECT_EQ(platform::dos::open_handles(), 0);
}

// A file changed in any way since it was kept is read again, as one never
// seen: new contents under the old size and modification time, a file cut
// short, a file removed (run-time error 2, as for any missing file).
TEST_F(PcxTest, AChangedPictureIsReadAgain) {
    open(0);
    const int w = 64, h = 8;
    const PcxOptions wallpaper{.set_palette = true, .apply_palette = true, .merge = true};
    // Values below 192, no two neighbours alike: one byte a pixel, so that
    // every seed encodes to the same length.
    const auto pixels_of_seed = [&](int seed) {
        Bytes p(std::size_t(w) * h);
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 7 + std::size_t(seed)) % 191);
        return p;
    };
    const auto file_of = [&](int seed) {
        return pcx_file({.width = w, .height = h}, encode_rows(pixels_of_seed(seed), w), ramp_palette(seed));
    };
    const Bytes first = file_of(1), second = file_of(2);
    ASSERT_EQ(first.size(), second.size());
    const std::string name = write("wall.pcx", first);
    settle(name);
    const auto modified = std::filesystem::last_write_time(name);
    LoadPcx(name.c_str(), 0, 0, ModeCopy, wallpaper);
    ASSERT_EQ(screen_rect(0, 0, w, h), pixels_of_seed(1));

    // The same size and modification time, other pixels and palette.
    write("wall.pcx", second);
    std::filesystem::last_write_time(name, modified);
    LoadPcx(name.c_str(), 0, 0, ModeCopy, wallpaper);
    EXPECT_EQ(screen_rect(0, 0, w, h), pixels_of_seed(2));
    EXPECT_EQ(PaletteBuffer(), ramp_palette(2));

    // Cut short in the middle of its pixels: the rows it still has, then
    // what the decoder gives past the end, as from a file never kept.
    settle(name);
    LoadPcx(name.c_str(), 0, 0, ModeCopy, wallpaper);
    Bytes cut = second;
    cut.resize(128 + 200 + 769);
    write("wall.pcx", cut);
    settle(name);
    const std::string cut_twin = write("cut.pcx", cut);
    ClearScreen(0);
    LoadPcx(cut_twin.c_str(), 0, 0, ModeCopy, wallpaper);
    const Bytes expected = screen_rect(0, 0, w, h);
    ClearScreen(0);
    LoadPcx(name.c_str(), 0, 0, ModeCopy, wallpaper);
    EXPECT_EQ(screen_rect(0, 0, w, h), expected);

    std::filesystem::remove(name);
    EXPECT_EQ(run_time_error_of([&] { LoadPcx(name.c_str(), 0, 0, ModeCopy, wallpaper); }), 2);
    EXPECT_EQ(platform::dos::open_handles(), 0);
}
