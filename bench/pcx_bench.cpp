// SPDX-License-Identifier: MIT
// PCX loading and saving in the emulated 1024 x 768 mode, on two pictures
// made here: a photograph-like one (gradients under noise: nearly every
// pixel stands alone and a quarter of them need a count byte, so it
// compresses badly) and a flat screen shot (a desktop with windows, bars and
// strokes of text: long runs, so it compresses well).
//
// Limit: memcpy of the picture's bytes between host buffers, the least that
// putting those pixels anywhere costs. Peer: Allegro 4's load_pcx and
// save_pcx of the same files into and from an 8-bit memory bitmap
// (allegro_peer.h), when the build has Allegro.
//
// LoadPcxImage: a whole 1024 x 768 picture is far too large for an image
// block (65510 pixels at most), so it loads each picture's top 63 rows,
// 1024 x 63, the largest block of the screen's width; Allegro loads the
// same files.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/harness.h"
#include "graphics/vesa256.h"
#include "platform/dos/files.h"
#include "platform/dos/heap.h"
#include "platform/machine.h"
#include "tests/temp_dir.h"

namespace {

using namespace vesa256;
namespace pcx = platform::pcx;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kImageRows = 63;  // 1024 x 63 + header fits one block
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;

uint32_t next_random(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

std::vector<uint8_t> photo_pixels() {
    std::vector<uint8_t> p(kPixels);
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int smooth = (x * 3 + y * 2) / 8 + ((x / 64 + y / 48) % 2) * 40;
            const int noise = static_cast<int>(next_random(seed) % 17) - 8;
            p[std::size_t(y) * kWidth + x] = static_cast<uint8_t>((smooth + noise) & 0xFF);
        }
    return p;
}

std::vector<uint8_t> ui_pixels() {
    std::vector<uint8_t> p(kPixels, 3);  // the desktop
    auto bar = [&](int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; ++y) std::memset(&p[std::size_t(y) * kWidth + x1], c, std::size_t(x2 - x1 + 1));
    };
    uint32_t seed = 7;
    for (int w = 0; w < 6; ++w) {
        const int x1 = 40 + w * 150, y1 = 30 + w * 100, x2 = x1 + 420, y2 = std::min(y1 + 300, kHeight - 30);
        bar(x1, y1, x2, y2, 15);                 // frame
        bar(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 7);  // face
        bar(x1 + 3, y1 + 3, x2 - 3, y1 + 20, 1);  // title bar
        for (int line = y1 + 30; line + 10 < y2; line += 14)  // text: short strokes
            for (int x = x1 + 10; x < x2 - 40; x += 6 + static_cast<int>(next_random(seed) % 5))
                bar(x, line, x + 1 + static_cast<int>(next_random(seed) % 3), line + 8, 0);
        bar(x2 - 80, y2 - 30, x2 - 10, y2 - 10, 8);  // a button
    }
    bar(0, kHeight - 24, kWidth - 1, kHeight - 1, 7);  // task bar
    return p;
}

struct Files {
    qox_test::TempDir temp;
    std::string dir;
    std::vector<uint8_t> photo = photo_pixels(), ui = ui_pixels();
    pcx::PaletteBytes palette{};

    Files() {
        if (!temp.make("qox-pcx-bench")) std::abort();
        dir = temp.path().string();
        // The pictures are named by their host paths: drive C: is the
        // host's whole tree here.
        if (!platform::dos::map_drive('C', "/")) std::abort();
        // The default palette, as screen shots of the system have it.
        platform::reset_machine();
        DefaultPalette();
        palette = PaletteBuffer();
        write("photo.pcx", pcx::encode_file(photo, kWidth, kHeight, palette, save_pcx_options()));
        write("ui.pcx", pcx::encode_file(ui, kWidth, kHeight, palette, save_pcx_options()));
        write("photo_rows.pcx", pcx::encode_file({photo.data(), std::size_t{kWidth} * kImageRows}, kWidth,
                                                 kImageRows, palette, save_pcx_options()));
        write("ui_rows.pcx",
              pcx::encode_file({ui.data(), std::size_t{kWidth} * kImageRows}, kWidth, kImageRows, palette, save_pcx_options()));
    }

    std::string path(const char* name) const { return dir + "/" + name; }
    void write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::FILE* f = std::fopen(path(name).c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    const std::vector<uint8_t>& pixels(bool is_photo) const { return is_photo ? photo : ui; }
};

const Files& files() {
    static const Files f;
    return f;
}

void open_screen() { qox_bench::open_screen(2); }  // 1024 x 768

// Host buffers for the limit: the same bytes copied once.
struct LimitBuffers {
    std::vector<uint8_t> from = std::vector<uint8_t>(kPixels, 1), to = std::vector<uint8_t>(kPixels);
    void copy(std::size_t bytes) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
};

template <class Op, class Limit, class Peer>
void run(benchmark::State& state, Op op, Limit limit, Peer peer, std::size_t bytes) {
    qox_bench::measure_with_allegro_peer(state, op, limit, peer, bytes);
}

// Argument: 1 photograph-like, 0 screen shot.
const char* picture_name(const benchmark::State& state, bool rows) {
    if (state.range(0)) return rows ? "photo_rows.pcx" : "photo.pcx";
    return rows ? "ui_rows.pcx" : "ui.pcx";
}

void BM_LoadPcx(benchmark::State& state) {
    open_screen();
    const std::string file = files().path(picture_name(state, false));
    LimitBuffers limit;
    auto op = [&] { LoadPcx(file.c_str(), 0, 0, ModeCopy, {.set_palette = true}); };
    auto copy = [&] { limit.copy(kPixels); };
    auto peer = [&] {
        if (!allegro_peer::load_pcx(file.c_str())) std::abort();
    };
    run(state, op, copy, peer, kPixels);
}
QOX_BENCHMARK(BM_LoadPcx)->ArgName("photo")->Arg(1)->Arg(0);

void BM_LoadPcxImage(benchmark::State& state) {
    open_screen();
    const std::string file = files().path(picture_name(state, true));
    constexpr std::size_t kBytes = std::size_t{kWidth} * kImageRows;
    LimitBuffers limit;
    auto op = [&] {
        ImageBlock* image = LoadPcxImage(file.c_str(), false, false);
        if (!image) std::abort();
        benchmark::DoNotOptimize(image->Pixels());
        FreeImage(image);
    };
    auto copy = [&] { limit.copy(kBytes); };
    auto peer = [&] {
        if (!allegro_peer::load_pcx(file.c_str())) std::abort();
    };
    run(state, op, copy, peer, kBytes);
}
QOX_BENCHMARK(BM_LoadPcxImage)->ArgName("photo")->Arg(1)->Arg(0);

void BM_SavePcx(benchmark::State& state) {
    open_screen();
    const bool is_photo = state.range(0) != 0;
    LoadPcx(files().path(picture_name(state, false)).c_str(), 0, 0, ModeCopy, {.set_palette = true, .apply_palette = true});
    const std::string ours = files().path("saved.pcx"), theirs = files().path("saved_by_peer.pcx");
    LimitBuffers limit;
    allegro_peer::Picture* picture = nullptr;
    if (allegro_peer::available())
        picture = allegro_peer::make_picture(files().pixels(is_photo).data(), kWidth, kHeight,
                                             files().palette.data());
    auto op = [&] { SavePcx(ours.c_str(), 0, 0, kWidth, kHeight); };
    auto copy = [&] { limit.copy(kPixels); };
    auto peer = [&] {
        if (!picture || !allegro_peer::save_pcx(theirs.c_str(), picture)) std::abort();
    };
    run(state, op, copy, peer, kPixels);
    allegro_peer::free_picture(picture);
}
QOX_BENCHMARK(BM_SavePcx)->ArgName("photo")->Arg(1)->Arg(0);

}  // namespace
