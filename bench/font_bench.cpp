// SPDX-License-Identifier: MIT
// DrawText in the emulated 640 x 480 mode with the 8 x 8 font of the
// generated BITMAPS.FNT, in characters per second.
//
// Limit: memcpy of the same pixels (the text's rows, at the screen's pitch,
// in a host buffer as large as the screen), the least that putting those
// pixels anywhere can cost. Peer: Allegro 4's textout_ex with its built-in
// 8 x 8 font on an 8-bit memory bitmap of the same size, the same text and
// colours (allegro_peer.h), when the build has it. Allegro draws fixed
// cells only, so proportional text is compared with its fixed text.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/allegro_peer.h"
#include "bench/bench_screen.h"
#include "bench/harness.h"
#include "graphics/font.h"
#include "graphics/vesa256.h"
#include "platform/dos/heap.h"
#include "platform/hardware/machine.h"
#include "tests/temp_dir.h"

namespace {

using namespace vesa256;

using qox_bench::host_screen;

constexpr int kWidth = qox_bench::kScreenWidth, kHeight = qox_bench::kScreenHeight;

// The number of the first 8-row font of the file, found once; the program
// then runs in a directory of its own with a copy of the file.
uint8_t font_8x8() {
    static const uint8_t number = [] {
        std::ifstream in(QOX_BITMAPS_FNT, std::ios::binary);
        const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
        int found = 0;
        for (std::size_t n = 0; !found && (n + 1) * kFontRecordSize <= file.size() && n < kLastFont; ++n)
            if (file[n * kFontRecordSize + 4] == 8) found = static_cast<int>(n) + 1;
        if (!found) {
            std::fprintf(stderr, "font_bench: %s has no 8 x 8 font\n", QOX_BITMAPS_FNT);
            std::exit(1);
        }
        // Removed at the program's end, with the static's destruction.
        static qox_test::TempDir dir;
        if (!dir.enter("qox-font-bench")) std::abort();
        std::filesystem::copy_file(QOX_BITMAPS_FNT, dir.path() / "BITMAPS.FNT");
        return static_cast<uint8_t>(found);
    }();
    return number;
}

void open_screen() { qox_bench::open_screen(0); }

// Printable characters, as many as asked for.
std::string sample_text(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(' ' + 1 + (i * 7) % 94);
    return text;
}

struct Case {
    int length;
    bool proportional;
    bool transparent;
};

void BM_DrawText(benchmark::State& state, Case c) {
    const uint8_t font = font_8x8();
    open_screen();
    const std::string text = sample_text(c.length);
    const ImageMode mode = c.transparent ? ModeTransparent : ModeCopy;
    const uint8_t background = c.transparent ? 0 : 1;
    DrawText(0, 0, text.c_str(), c.proportional, font, 15, background, mode);
    if (font_state().GlyphHeight != 8) std::abort();

    int width = 8 * c.length;
    if (c.proportional) {
        width = 0;
        for (char ch : text) width += font_state().SpacingTable[static_cast<uint8_t>(ch)] & 0x0F;
    }
    const std::vector<uint8_t> rows(static_cast<std::size_t>(width) * 8, 15);

    // Each call draws one text line lower, so that the rows move on as
    // they do on a screen being filled.
    int y = 0;
    auto op = [&] {
        DrawText(0, static_cast<int16_t>(y), text.c_str(), c.proportional, font, 15, background, mode);
        y = (y + 8) % (kHeight - 8);
    };
    int limit_y = 0;
    auto limit = [&] {
        uint8_t* base = host_screen().data();
        for (int r = 0; r < 8; ++r)
            std::memcpy(base + static_cast<std::size_t>(limit_y + r) * kWidth, rows.data() + r * width,
                        static_cast<std::size_t>(width));
        limit_y = (limit_y + 8) % (kHeight - 8);
    };

    const std::size_t calls = 16;
    const std::size_t bytes = static_cast<std::size_t>(width) * 8;
    if (allegro_peer::available()) {
        allegro_peer::Bitmap* bitmap = allegro_peer::create_bitmap(kWidth, kHeight);
        if (allegro_peer::glyph_width() != 8 || allegro_peer::glyph_height() != 8) std::abort();
        int peer_y = 0;
        auto peer = [&] {
            allegro_peer::textout(bitmap, text.c_str(), 0, peer_y, 15, c.transparent ? -1 : background);
            peer_y = (peer_y + 8) % (kHeight - 8);
        };
        qox_bench::measure(state, op, limit, peer, bytes, calls);
        allegro_peer::destroy_bitmap(bitmap);
    } else {
        qox_bench::measure_against_limit(state, op, limit, bytes, calls);
        state.SetLabel(allegro_peer::missing_reason());
    }
    if (state.counters.count("op_ns") && state.counters["op_ns"].value > 0)
        state.counters["chars_per_second"] = c.length / (state.counters["op_ns"].value * 1e-9);
}

}  // namespace

// A full line of 80 characters, and a short label as the GUI draws them.
BENCHMARK_CAPTURE(BM_DrawText, Fixed80Opaque, Case{80, false, false})->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawText, Fixed80Transparent, Case{80, false, true})->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawText, Proportional80Transparent, Case{80, true, true})->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawText, Fixed12Transparent, Case{12, false, true})->UseManualTime();
BENCHMARK_CAPTURE(BM_DrawText, Proportional12Transparent, Case{12, true, true})->UseManualTime();
