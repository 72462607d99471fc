// SPDX-License-Identifier: MIT
// Drawing primitives and image blocks in the emulated 640 x 480 mode.
//
// Limit: memset or memcpy of the same rows (the same bytes at the same
// pitch, in a host buffer as large as the screen), the least that writing
// those pixels can cost. Lines: plain stores to the same pixels' offsets,
// computed beforehand. Peer: Allegro 4 on an 8-bit memory bitmap of the same
// size (allegro_peer.h), when the build has it. The limits' sizes are
// hidden from the compiler, so that they are the library's memset and
// memcpy as the operations use them, not stores specialised for one size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/allegro_peer.h"
#include "bench/bench_screen.h"
#include "bench/harness.h"
#include "graphics/draw.h"
#include "graphics/image.h"
#include "graphics/raster.h"
#include "graphics/vesa256.h"
#include "graphics/video_mode.h"
#include "platform/dos/heap.h"
#include "platform/hardware/machine.h"

namespace {

using namespace vesa256;

using qox_bench::host_screen;
using qox_bench::opaque;

// Each benchmark prepares its data, wraps the operation, its limit and the peer's version in three
// closures, and hands them to run(), which times them in turn within every iteration. Preparation
// and clean-up stay outside the timed part. The peer closure runs only when Allegro is available,
// so the peer's handles may be null without it. The benchmarks that use the emulated screen open
// it before they create image blocks or draw, and the peer's drawing mode, being global, is set
// before run().
constexpr int kWidth = qox_bench::kScreenWidth, kHeight = qox_bench::kScreenHeight;

// Starts from a new machine and a reset heap, so image blocks must be created after this call, not
// before.
void open_screen() { qox_bench::open_screen(0); }

// Owns the peer's screen for one benchmark. The bitmap stays null without Allegro, which the
// destructor may pass on because destroy_bitmap accepts null.
struct PeerScreen {
    allegro_peer::Bitmap* bitmap = nullptr;
    PeerScreen() {
        if (allegro_peer::available()) bitmap = allegro_peer::create_bitmap(kWidth, kHeight);
    }
    ~PeerScreen() { allegro_peer::destroy_bitmap(bitmap); }
};

// A linear congruential step, wrapping modulo 2^32. The low 8 bits are dropped because they repeat
// with short periods, leaving a 24-bit value. Equal seeds give equal data in every run.
uint32_t next_random(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// The op against its limit, and against the peer when there is one.
template <class Op, class Limit, class Peer>
void run(benchmark::State& state, Op op, Limit limit, Peer peer, std::size_t bytes, std::size_t calls) {
    qox_bench::measure_with_allegro_peer(state, op, limit, peer, bytes, calls);
}

// The width is hidden once per call, outside the loop, so the reload costs next to nothing beside
// the rows. Row r starts at r * 640 + x: for the bar's first row, 100 * 640 + 100 = 64100.
void memset_rows(int x, int y, int w, int h, uint8_t color) {
    w = opaque(w);
    uint8_t* base = host_screen().data();
    for (int r = y; r < y + h; ++r) std::memset(base + std::size_t(r) * kWidth + x, color, std::size_t(w));
}

// The two pitches are separate because one side is usually a packed block (pitch equal to w) and
// the other a wider screen or image.
void memcpy_rows(uint8_t* dest, int dest_pitch, const uint8_t* source, int source_pitch, int w, int h) {
    w = opaque(w);
    for (int r = 0; r < h; ++r)
        std::memcpy(dest + std::ptrdiff_t(r) * dest_pitch, source + std::ptrdiff_t(r) * source_pitch, std::size_t(w));
}

// With banks of 64 KB the boundaries fall in row 102 (65536 / 640 = 102.4) and row 204 (131072 /
// 640 = 204.8); the next, in row 307, lies below the bar.
constexpr int kBarX = 100, kBarY = 100, kBarSize = 200;  // rows 100..299 cross two bank boundaries

void bar_benchmark(benchmark::State& state, uint8_t pattern, uint8_t write_mode) {
    open_screen();
    PeerScreen peer;
    allegro_peer::Bitmap* tile = nullptr;
    // Only a patterned bar needs a tile; otherwise it stays null, and that null also selects the
    // mode further down.
    if (peer.bitmap && pattern != 0) {
        tile = allegro_peer::create_bitmap(8, 8);
        // Bit 7 of a pattern byte is the leftmost pixel: 0x80 gives 9 at x = 0 and 0 elsewhere.
        // The 9 has to match `color` below, because pattern mode takes its colours from the tile
        // and ignores rectfill's argument.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                allegro_peer::row(tile, y)[x] = (FillPatterns[pattern][y] >> (7 - x)) & 1 ? 9 : 0;
    }
    uint8_t color = 9;
    // Setting the style is part of the timed operation. The corners are inclusive, hence the - 1:
    // 100..299 is 200 pixels.
    auto op = [&] {
        SetFillStyle(color, pattern, write_mode);
        Bar(kBarX, kBarY, kBarX + kBarSize - 1, kBarY + kBarSize - 1);
    };
    // The same plain fill serves as the limit for all three bars, XOR and pattern included.
    auto limit = [&] { memset_rows(kBarX, kBarY, kBarSize, kBarSize, color); };
    // Set once, outside peer_op, so the peer's time holds only the fill.
    if (write_mode == 1) allegro_peer::xor_mode();
    else if (tile) allegro_peer::pattern_mode(tile);
    else allegro_peer::solid_mode();
    auto peer_op = [&] {
        allegro_peer::rectfill(peer.bitmap, kBarX, kBarY, kBarX + kBarSize - 1, kBarY + kBarSize - 1, color);
    };
    run(state, op, limit, peer_op, std::size_t{kBarSize} * kBarSize, 4);
    // Back to solid before the tile goes, so that the global mode no longer refers to a destroyed
    // bitmap.
    allegro_peer::solid_mode();
    allegro_peer::destroy_bitmap(tile);
}

void BM_BarSolid(benchmark::State& state) { bar_benchmark(state, 0, 0); }
QOX_BENCHMARK(BM_BarSolid);

void BM_BarXor(benchmark::State& state) { bar_benchmark(state, 0, 1); }
QOX_BENCHMARK(BM_BarXor);

// A non-zero pattern number, so the peer gets a tile built from the same FillPatterns entry.
void BM_BarPattern(benchmark::State& state) { bar_benchmark(state, 6, 0); }
QOX_BENCHMARK(BM_BarPattern);

// Both end points belong to the line; add_pixels() stores each of them.
struct Segment {
    int16_t x1, y1, x2, y2;
};

// Host offsets of a line's pixels, for the limit.
void add_pixels(std::vector<uint32_t>& offsets, const Segment& s) {
    int x = s.x1, y = s.y1;
    // Bresenham's line with dy kept negative, so one error term serves all directions. From (0,0)
    // to (2,1), dx = 2, dy = -1 and err = 1; the pixels are (0,0), (1,1), (2,1), or offsets 0,
    // 641, 642.
    const int dx = std::abs(s.x2 - s.x1), dy = -std::abs(s.y2 - s.y1);
    const int sx = s.x2 >= s.x1 ? 1 : -1, sy = s.y2 >= s.y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Stored before the end test, so a segment whose ends coincide still yields one pixel.
        offsets.push_back(static_cast<uint32_t>(y * kWidth + x));
        if (x == s.x2 && y == s.y2) break;
        const int e2 = 2 * err;
        // Both tests use the e2 taken before either update, and both may pass, which makes a
        // diagonal step.
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void line_benchmark(benchmark::State& state, const std::vector<Segment>& lines) {
    open_screen();
    PeerScreen peer;
    allegro_peer::solid_mode();
    // Worked out before timing, so the limit pays for stores and not for stepping along the lines.
    std::vector<uint32_t> offsets;
    for (const Segment& s : lines) add_pixels(offsets, s);
    // Shared by the three closures and advanced on each call, wrapping from 255 to 0, so that
    // successive passes write different values.
    uint8_t color = 0;
    auto op = [&] {
        SetLineStyle(++color, 0, 1, 0);
        for (const Segment& s : lines) Line(s.x1, s.y1, s.x2, s.y2);
    };
    auto limit = [&] {
        uint8_t* base = host_screen().data();
        ++color;
        for (uint32_t o : offsets) base[o] = color;
    };
    auto peer_op = [&] {
        ++color;
        for (const Segment& s : lines) allegro_peer::line(peer.bitmap, s.x1, s.y1, s.x2, s.y2, color);
    };
    // Zero bytes leaves out bytes_per_second; pixels_per_second below takes its place.
    run(state, op, limit, peer_op, 0, 1);
    // measure() sets op_ns only if something was timed, and indexing a missing counter would
    // create it as zero and divide by it. Pixels shared by several lines count once per line.
    if (state.counters.count("op_ns"))
        state.counters["pixels_per_second"] = double(offsets.size()) * 1e9 / state.counters["op_ns"];
}

void BM_LineDiagonal(benchmark::State& state) {
    std::vector<Segment> lines;
    for (int i = 0; i < 16; ++i) {
        // Both directions run 479 across and 479 down, so each line has 480 pixels at 45 degrees.
        // At i = 15 they span x 150..629 and 489..10, still on the screen.
        lines.push_back({static_cast<int16_t>(i * 10), 0, static_cast<int16_t>(i * 10 + 479), 479});
        lines.push_back({static_cast<int16_t>(639 - i * 10), 0, static_cast<int16_t>(160 - i * 10), 479});
    }
    line_benchmark(state, lines);
}
QOX_BENCHMARK(BM_LineDiagonal);

void BM_LineRandom(benchmark::State& state) {
    std::vector<Segment> lines;
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i) {
        // Declarators are evaluated in order, so the draws go x1, y1, x2, y2 and the fixed seed
        // gives the same lines each time. The remainders keep them within 0..639 and 0..479.
        const auto x1 = static_cast<int16_t>(next_random(seed) % kWidth), y1 = static_cast<int16_t>(next_random(seed) % kHeight);
        const auto x2 = static_cast<int16_t>(next_random(seed) % kWidth), y2 = static_cast<int16_t>(next_random(seed) % kHeight);
        lines.push_back({x1, y1, x2, y2});
    }
    line_benchmark(state, lines);
}
QOX_BENCHMARK(BM_LineRandom);

// A picture with a third of its pixels 0, the transparent colour.
void fill_picture(uint8_t* pixels, std::size_t n, uint32_t seed) {
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t r = next_random(seed);
        // The | 1 keeps the other pixels from becoming 0 by accident, even after the cast: r =
        // 4096 gives 256 | 1 = 257, stored as 1. So zeros come only from multiples of 3.
        pixels[i] = r % 3 == 0 ? 0 : static_cast<uint8_t>(r >> 4 | 1);
    }
}

// 320 x 240 is more than one block holds (65510 pixels): two halves of
// 320 x 120, drawn at the screen's centre.
constexpr int kImageW = 320, kImageH = 240, kHalfH = 120, kImageX = 160, kImageY = 120;

void put_image_benchmark(benchmark::State& state, ImageMode mode) {
    open_screen();
    PeerScreen peer;
    ImageBlock* halves[2] = {NewImage(kImageW, kHalfH), NewImage(kImageW, kHalfH)};
    std::vector<uint8_t> picture(std::size_t{kImageW} * kImageH);
    fill_picture(picture.data(), picture.size(), 77);
    std::memcpy(halves[0]->Pixels(), picture.data(), std::size_t{kImageW} * kHalfH);
    // The second half starts 320 * 120 = 38400 bytes into the picture.
    std::memcpy(halves[1]->Pixels(), picture.data() + std::size_t{kImageW} * kHalfH, std::size_t{kImageW} * kHalfH);
    allegro_peer::Bitmap* source = nullptr;
    if (peer.bitmap) {
        source = allegro_peer::create_bitmap(kImageW, kImageH);
        // Copied row by row, since the peer's rows are reached through row() and not assumed to be
        // contiguous.
        for (int y = 0; y < kImageH; ++y) std::memcpy(allegro_peer::row(source, y), picture.data() + y * kImageW, kImageW);
    }
    auto op = [&] {
        PutImage(kImageX, kImageY, halves[0], mode);
        PutImage(kImageX, kImageY + kHalfH, halves[1], mode);
    };
    auto limit = [&] {
        // Copies the whole rectangle in transparent mode too, although the operation then skips
        // the zero pixels. It starts at offset 120 * 640 + 160 = 76960.
        memcpy_rows(host_screen().data() + kImageY * kWidth + kImageX, kWidth, picture.data(), kImageW, kImageW, kImageH);
    };
    auto peer_op = [&] {
        if (mode == ModeTransparent)
            allegro_peer::masked_blit(source, peer.bitmap, 0, 0, kImageX, kImageY, kImageW, kImageH);
        else
            allegro_peer::blit(source, peer.bitmap, 0, 0, kImageX, kImageY, kImageW, kImageH);
    };
    run(state, op, limit, peer_op, picture.size(), 2);
    allegro_peer::destroy_bitmap(source);
    FreeImage(halves[0]);
    FreeImage(halves[1]);
}

void BM_PutImageCopy(benchmark::State& state) { put_image_benchmark(state, ModeCopy); }
QOX_BENCHMARK(BM_PutImageCopy);

void BM_PutImageTransparent(benchmark::State& state) { put_image_benchmark(state, ModeTransparent); }
QOX_BENCHMARK(BM_PutImageTransparent);

// A 180 x 180 block into a 240 x 240 one at (30, 30).
void blit_benchmark(benchmark::State& state, ImageMode mode) {
    // 30 + 180 = 210 stays below 240, so the block fits without clipping. No screen is opened,
    // because both ends are image blocks.
    constexpr int kSource = 180, kDest = 240, kAt = 30;
    ImageBlock* source = NewImage(kSource, kSource);
    ImageBlock* dest = NewImage(kDest, kDest);
    fill_picture(source->Pixels(), std::size_t{kSource} * kSource, 5);
    std::vector<uint8_t> host_dest(std::size_t{kDest} * kDest);
    // Lets the buffer's address escape, so that the limit's stores into it are kept.
    benchmark::DoNotOptimize(host_dest.data());
    allegro_peer::Bitmap* peer_source = nullptr;
    allegro_peer::Bitmap* peer_dest = nullptr;
    if (allegro_peer::available()) {
        peer_source = allegro_peer::create_bitmap(kSource, kSource);
        peer_dest = allegro_peer::create_bitmap(kDest, kDest);
        for (int y = 0; y < kSource; ++y) std::memcpy(allegro_peer::row(peer_source, y), source->Pixels() + y * kSource, kSource);
    }
    auto op = [&] { BlitImage(dest, source, kAt, kAt, mode); };
    // Reads the image block's own pixels and writes from offset 30 * 240 + 30 = 7230 of the host
    // buffer.
    auto limit = [&] { memcpy_rows(host_dest.data() + kAt * kDest + kAt, kDest, source->Pixels(), kSource, kSource, kSource); };
    auto peer_op = [&] {
        if (mode == ModeTransparent)
            allegro_peer::masked_blit(peer_source, peer_dest, 0, 0, kAt, kAt, kSource, kSource);
        else
            allegro_peer::blit(peer_source, peer_dest, 0, 0, kAt, kAt, kSource, kSource);
    };
    run(state, op, limit, peer_op, std::size_t{kSource} * kSource, 4);
    allegro_peer::destroy_bitmap(peer_source);
    allegro_peer::destroy_bitmap(peer_dest);
    FreeImage(source);
    FreeImage(dest);
}

void BM_BlitImageCopy(benchmark::State& state) { blit_benchmark(state, ModeCopy); }
QOX_BENCHMARK(BM_BlitImageCopy);

void BM_BlitImageTransparent(benchmark::State& state) { blit_benchmark(state, ModeTransparent); }
QOX_BENCHMARK(BM_BlitImageTransparent);

// GetImage of 240 x 240: a new block each time (the heap zero-fills it),
// freed again. CaptureImage: the same rectangle into an existing block, the
// like of Allegro's blit into an existing bitmap.
void BM_GetImage(benchmark::State& state) {
    constexpr int kSize = 240, kAt = 200;
    open_screen();
    PeerScreen peer;
    std::vector<uint8_t> packed(std::size_t{kSize} * kSize);
    benchmark::DoNotOptimize(packed.data());
    // Created once, outside the timing, so the peer pays for the copy but not for an allocation,
    // unlike the operation.
    allegro_peer::Bitmap* peer_dest = peer.bitmap ? allegro_peer::create_bitmap(kSize, kSize) : nullptr;
    auto op = [&] {
        // The block is freed in the same call, so repeated iterations do not use up the heap.
        ImageBlock* image = GetImage(kAt, kAt, kSize, kSize);
        benchmark::DoNotOptimize(image->Pixels()[0]);
        FreeImage(image);
    };
    // Here the screen is the source and the packed buffer the destination, the reverse of the
    // drawing limits.
    auto limit = [&] { memcpy_rows(packed.data(), kSize, host_screen().data() + kAt * kWidth + kAt, kWidth, kSize, kSize); };
    auto peer_op = [&] { allegro_peer::blit(peer.bitmap, peer_dest, kAt, kAt, 0, 0, kSize, kSize); };
    run(state, op, limit, peer_op, packed.size(), 4);
    allegro_peer::destroy_bitmap(peer_dest);
}
QOX_BENCHMARK(BM_GetImage);

void BM_CaptureImage(benchmark::State& state) {
    constexpr int kSize = 240, kAt = 200;
    open_screen();
    PeerScreen peer;
    std::vector<uint8_t> packed(std::size_t{kSize} * kSize);
    benchmark::DoNotOptimize(packed.data());
    allegro_peer::Bitmap* peer_dest = peer.bitmap ? allegro_peer::create_bitmap(kSize, kSize) : nullptr;
    // Made after open_screen(), which resets the heap, and reused by every call.
    ImageBlock* image = NewImage(kSize, kSize);
    // Takes inclusive corners where GetImage takes a size: 200..439 is the same 240 pixels.
    auto op = [&] { CaptureImage(kAt, kAt, kAt + kSize - 1, kAt + kSize - 1, image); };
    auto limit = [&] { memcpy_rows(packed.data(), kSize, host_screen().data() + kAt * kWidth + kAt, kWidth, kSize, kSize); };
    auto peer_op = [&] { allegro_peer::blit(peer.bitmap, peer_dest, kAt, kAt, 0, 0, kSize, kSize); };
    run(state, op, limit, peer_op, packed.size(), 4);
    FreeImage(image);
    allegro_peer::destroy_bitmap(peer_dest);
}
QOX_BENCHMARK(BM_CaptureImage);

}  // namespace
