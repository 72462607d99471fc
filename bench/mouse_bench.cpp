// SPDX-License-Identifier: MIT
// The software cursor: one short move (the two places overlap, so the union
// is read and written once) and one long move (three cursor-sized
// transfers), each against memcpy of the same rectangles at the screen's
// pitch; and a SetCursorShapes that changes nothing, which must read no file.

#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/harness.h"
#include "graphics/vesa256.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/runtime.h"
#include "platform/machine.h"

namespace {

constexpr int kPitch = 640;

// Video memory as the limit's source and destination: the same rows at the
// same pitch.
struct Rows {
    std::vector<uint8_t> from = std::vector<uint8_t>(kPitch * 480, 3);
    std::vector<uint8_t> to = std::vector<uint8_t>(kPitch * 480);
    void copy(int w, int h) {
        for (int y = 0; y < h; ++y) std::memcpy(to.data() + y * kPitch + 100, from.data() + y * kPitch + 100, w);
    }
};

void open_screen() {
    std::filesystem::current_path(QOX_ASSET_DIR);  // the default cursor pictures
    platform::reset_machine();
    vesa256::reset_state();
    vesa256::initialize();
    vesa256::OpenGraphics(0, 0);
    vesa256::SetMousePos(300, 200);
    platform::mouse_driver().move(1, 0);  // the handler's first event sets its base
    vesa256::PollMouse();
    vesa256::ShowCursor();
}

void move_by(int dx, int dy) {
    platform::mouse_driver().move(dx, dy);
    vesa256::PollMouse();
}

void BM_CursorShortMove(benchmark::State& state) {
    open_screen();
    const int w = vesa256::mouse_state().CursorImage->Width, h = vesa256::mouse_state().CursorImage->Height;
    const int step = w - 1;  // the largest move that still overlaps
    int direction = 1;
    Rows rows;
    qox_bench::measure_against_limit(
        state,
        [&] {
            move_by(direction * step, 0);
            direction = -direction;
        },
        [&] {
            rows.copy(w + step, h);  // read the union
            rows.copy(w + step, h);  // and write it back
        },
        static_cast<std::size_t>((w + step) * h * 2), 64);
    state.counters["combined"] = vesa256::mouse_state().CombinedRedraws;
}

void BM_CursorLongMove(benchmark::State& state) {
    open_screen();
    const int w = vesa256::mouse_state().CursorImage->Width, h = vesa256::mouse_state().CursorImage->Height;
    int direction = 1;
    Rows rows;
    qox_bench::measure_against_limit(
        state,
        [&] {
            move_by(direction * 100, 0);
            direction = -direction;
        },
        [&] {
            rows.copy(w, h);
            rows.copy(w, h);
            rows.copy(w, h);
        },
        static_cast<std::size_t>(w * h * 3), 64);
    state.counters["separate"] = vesa256::mouse_state().SeparateRedraws;
}

void BM_SetCursorShapesUnchanged(benchmark::State& state) {
    open_screen();
    vesa256::HideCursor();
    vesa256::SetDefaultCursorShapes();  // nothing pending now
    char names[3][80];
    Rows rows;
    qox_bench::measure_against_limit(
        state, [&] { vesa256::SetDefaultCursorShapes(); },
        [&] {
            for (auto& n : names) std::memcpy(n, "NORMAL.PCX", 11);
        },
        0, 256);
}

}  // namespace

QOX_BENCHMARK(BM_CursorShortMove);
QOX_BENCHMARK(BM_CursorLongMove);
QOX_BENCHMARK(BM_SetCursorShapesUnchanged);
