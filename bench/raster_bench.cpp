// SPDX-License-Identifier: MIT
// The raster writers and the whole-screen clear in the emulated modes.
//
// Limit: memset of the same bytes in a host buffer as large as the screen
// (for clears, the whole mode area; for spans and pixels, as many bytes as
// they write; sizes hidden from the compiler, so that the limit is the
// library's memset). Peer: Allegro 4 on an 8-bit memory bitmap of the same size
// (allegro_peer.h), when the build has it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/allegro_peer.h"
#include "bench/bench_screen.h"
#include "bench/harness.h"
#include "graphics/draw.h"
#include "graphics/raster.h"
#include "graphics/vesa256.h"
#include "graphics/video_mode.h"
#include "platform/dos/heap.h"
#include "platform/hardware/machine.h"

namespace {

using namespace vesa256;

struct Mode {
    int width, height;
};

using qox_bench::opaque;

Mode open_screen(int8_t index) {
    qox_bench::open_screen(index);
    return {GetScreenWidth(), video_mode_state().LastRow + 1};
}

struct Host {
    std::vector<uint8_t> bytes;
    explicit Host(std::size_t n) : bytes(n) { benchmark::DoNotOptimize(bytes.data()); }
    uint8_t* data() { return bytes.data(); }
};

struct PeerScreen {
    allegro_peer::Bitmap* bitmap = nullptr;
    PeerScreen(int w, int h) {
        if (allegro_peer::available()) bitmap = allegro_peer::create_bitmap(w, h);
        allegro_peer::solid_mode();
    }
    ~PeerScreen() { allegro_peer::destroy_bitmap(bitmap); }
};

template <class Op, class Limit, class Peer>
void run(benchmark::State& state, Op op, Limit limit, Peer peer, std::size_t bytes, std::size_t calls) {
    qox_bench::measure_with_allegro_peer(state, op, limit, peer, bytes, calls);
}

// Argument: the mode index (0 = 640 x 480, 5 = 1600 x 1200).
void BM_ClearScreen(benchmark::State& state) {
    const Mode m = open_screen(static_cast<int8_t>(state.range(0)));
    const std::size_t total = std::size_t(video_mode_state().BytesPerLine) * std::size_t(m.height);
    Host host(total);
    PeerScreen peer(m.width, m.height);
    uint8_t color = 0;
    auto op = [&] { ClearScreen(++color); };
    auto limit = [&] { std::memset(host.data(), ++color, total); };
    auto peer_op = [&] { allegro_peer::clear_to_color(peer.bitmap, ++color); };
    run(state, op, limit, peer_op, total, 1);
}
QOX_BENCHMARK(BM_ClearScreen)->Arg(0)->Arg(5);

constexpr int kSpanFrom = 100, kSpanTo = 499;  // 400 pixels on every row

void span_benchmark(benchmark::State& state, uint16_t pattern) {
    const Mode m = open_screen(0);
    Host host(std::size_t(m.width) * m.height);
    PeerScreen peer(m.width, m.height);
    allegro_peer::Bitmap* tile = nullptr;
    if (peer.bitmap && pattern != kSolidPattern) {
        tile = allegro_peer::create_bitmap(16, 1);
        for (int x = 0; x < 16; ++x) allegro_peer::row(tile, 0)[x] = (pattern >> (15 - x)) & 1 ? 3 : 0;
        allegro_peer::pattern_mode(tile);
    }
    SetRasterWriteMode(0);
    SetRasterColors(3, 0);
    auto op = [&] {
        SetPatternWord(pattern);
        for (int y = 0; y < m.height; ++y) HSpan(kSpanFrom, kSpanTo, static_cast<int16_t>(y));
    };
    const std::size_t span = opaque<std::size_t>(kSpanTo - kSpanFrom + 1);
    auto limit = [&] {
        for (int y = 0; y < m.height; ++y) std::memset(host.data() + y * m.width + kSpanFrom, 3, span);
    };
    auto peer_op = [&] {
        for (int y = 0; y < m.height; ++y) allegro_peer::hline(peer.bitmap, kSpanFrom, y, kSpanTo, 3);
    };
    run(state, op, limit, peer_op, std::size_t(kSpanTo - kSpanFrom + 1) * m.height, 1);
    allegro_peer::solid_mode();
    allegro_peer::destroy_bitmap(tile);
}

void BM_HSpanSolid(benchmark::State& state) { span_benchmark(state, kSolidPattern); }
QOX_BENCHMARK(BM_HSpanSolid);

void BM_HSpanPattern(benchmark::State& state) { span_benchmark(state, 0xA5C3); }
QOX_BENCHMARK(BM_HSpanPattern);

// 64 columns of `rows` pixels from row 0. Full height (480) crosses every
// bank of the screen in every column: five bank switches per column, which
// the emulated adapter's window function makes the larger part of the cost.
// 96 rows stay in bank 0, like the short edges of frames and buttons.
void BM_VSpan(benchmark::State& state) {
    const Mode m = open_screen(0);
    const auto rows = static_cast<int>(state.range(0));
    constexpr int kColumns = 64;
    Host host(std::size_t(m.width) * m.height);
    PeerScreen peer(m.width, m.height);
    SetRasterWriteMode(0);
    SetRasterColors(3, 0);
    SetPatternWord(kSolidPattern);
    auto op = [&] {
        for (int x = 100; x < 100 + kColumns; ++x) VSpan(static_cast<int16_t>(x), 0, static_cast<int16_t>(rows - 1));
    };
    auto limit = [&] {
        for (int x = 0; x < kColumns; ++x) std::memset(host.data() + x * rows, 3, std::size_t(rows));
    };
    auto peer_op = [&] {
        for (int x = 100; x < 100 + kColumns; ++x) allegro_peer::vline(peer.bitmap, x, 0, rows - 1, 3);
    };
    run(state, op, limit, peer_op, std::size_t(kColumns) * rows, 1);
}
QOX_BENCHMARK(BM_VSpan)->Arg(480)->Arg(96);

struct Point {
    int16_t x, y;
};

// Argument 0: a curve across the screen, left to right, as a plotted graph
// draws it (the bank changes a few times per sweep). Argument 1: scattered
// over the whole screen, nearly every pixel in another bank than the last.
// Both are 4096 points drawn again at every call, and the branch predictor
// may learn where the bank changes in so short a run, or may not, by where
// the code happens to lie. Argument 2: scattered too, 65536 points, more
// than it learns, as for pixels that never repeat. Argument 3: 65536 points
// scattered over the first 64 KB of the screen: no bank switch (and less
// memory, for the peer too), against which argument 2 shows what the
// switches cost.
int points_of_kind(int64_t kind) { return kind >= 2 ? 65536 : 4096; }

std::vector<Point> points_for(const Mode& m, int64_t kind) {
    std::vector<Point> points;
    uint32_t seed = 99;
    const int rows = kind == 3 ? 0x10000 / m.width : m.height;
    for (int i = 0, n = points_of_kind(kind); i < n; ++i) {
        if (kind == 0) {
            const double t = 6.0 * 3.14159265358979 * i / n;
            points.push_back({static_cast<int16_t>(i * m.width / n),
                              static_cast<int16_t>(m.height / 2 + (m.height / 2 - 10) * std::sin(t))});
            continue;
        }
        seed = seed * 1664525u + 1013904223u;
        const auto x = static_cast<int16_t>((seed >> 8) % static_cast<uint32_t>(m.width));
        seed = seed * 1664525u + 1013904223u;
        const auto y = static_cast<int16_t>((seed >> 8) % static_cast<uint32_t>(rows));
        points.push_back({x, y});
    }
    return points;
}


void pixel_benchmark(benchmark::State& state, bool viewport_relative) {
    const Mode m = open_screen(0);
    const std::vector<Point> points = points_for(m, state.range(0));
    Host host(std::size_t(m.width) * m.height);
    PeerScreen peer(m.width, m.height);
    SetRasterWriteMode(0);
    uint8_t color = 0;
    auto op = [&] {
        ++color;
        if (viewport_relative)
            for (const Point& p : points) PutPixel(p.x, p.y, color);
        else
            for (const Point& p : points) PlotPixel(p.x, p.y, color);
    };
    const std::size_t bytes = opaque<std::size_t>(points.size());
    auto limit = [&] { std::memset(host.data(), ++color, bytes); };
    auto peer_op = [&] {
        ++color;
        for (const Point& p : points) allegro_peer::putpixel(peer.bitmap, p.x, p.y, color);
    };
    run(state, op, limit, peer_op, points.size(), 1);
}

void BM_PlotPixel(benchmark::State& state) { pixel_benchmark(state, false); }
QOX_BENCHMARK(BM_PlotPixel)->DenseRange(0, 3);

void BM_PutPixel(benchmark::State& state) { pixel_benchmark(state, true); }
QOX_BENCHMARK(BM_PutPixel)->DenseRange(0, 3);

}  // namespace
