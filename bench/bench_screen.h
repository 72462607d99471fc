// SPDX-License-Identifier: MIT
#pragma once
// What the graphics benchmarks share: the emulated screen they draw on, the
// host screen of their limits, and the choice between measuring against the
// Allegro peer and against the limit alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/allegro_peer.h"
#include "bench/harness.h"
#include "graphics/vesa256.h"
#include "platform/dos/heap.h"
#include "platform/machine.h"

namespace qox_bench {

// A fresh emulated PC without a mouse (the benchmarks draw, and the cursor
// shapes are files) in graphics mode `mode_index` (0 = 640 x 480).
inline void open_screen(int8_t mode_index) {
    platform::MachineConfig config;
    config.mouse_present = false;
    platform::reset_machine(config);
    platform::heap::reset();
    vesa256::reset_state();
    if (!vesa256::OpenGraphics(mode_index, 0)) std::abort();
}

// The size of mode 0, the screen of host_screen().
constexpr int kScreenWidth = 640, kScreenHeight = 480;

// The host screen of the limits, as large as mode 0's, escaped so that its
// stores are kept.
inline std::vector<uint8_t>& host_screen() {
    static std::vector<uint8_t> screen = [] {
        std::vector<uint8_t> s(std::size_t{kScreenWidth} * kScreenHeight);
        benchmark::DoNotOptimize(s.data());
        return s;
    }();
    return screen;
}

// A value the compiler cannot see through, so that a limit's sizes are not
// constants it could specialise for.
template <class T>
T opaque(T v) {
    volatile T hidden = v;
    return hidden;
}

// The op against its limit, and against the Allegro peer when there is
// one; without it the label says why.
template <class Op, class Limit, class Peer>
void measure_with_allegro_peer(benchmark::State& state, Op op, Limit limit, Peer peer, std::size_t bytes,
                               std::size_t calls = 1) {
    if (allegro_peer::available()) {
        measure(state, op, limit, peer, bytes, calls);
    } else {
        measure_against_limit(state, op, limit, bytes, calls);
        state.SetLabel(allegro_peer::missing_reason());
    }
}

}  // namespace qox_bench
