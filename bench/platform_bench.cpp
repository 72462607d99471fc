// SPDX-License-Identifier: MIT
// The emulated PC's VBE window function, called the way the graphics core
// calls it (a far call with BH = 0, BL = window, DX = position).
//
// Limit: the least that any window function with this interface can do on
// the host — a call that is not inlined, takes the same register record,
// checks the position and points the read and write apertures at video
// memory + position x 64 KB. vs_limit is how close the emulated adapter's
// bank switch comes to that bare pointer update.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/harness.h"
#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_adapter.h"
#include "platform/machine.h"

namespace {

constexpr std::size_t kCallsPerBlock = 256;
constexpr uint32_t kVideoMemory = 2048 * 1024;
constexpr uint32_t kBankBytes = 64 * 1024;
constexpr uint16_t kBanks = kVideoMemory / kBankBytes;

struct BareAdapter {
    std::vector<uint8_t> memory = std::vector<uint8_t>(kVideoMemory);
    platform::VideoWindow window;
};

BareAdapter& bare() {
    static BareAdapter a;
    return a;
}

[[gnu::noinline]] void bare_window_function(platform::Registers& regs) {
    BareAdapter& a = bare();
    if (regs.bh() != 0 || regs.bl() > 1 || regs.dx >= kBanks) {
        regs.ax = 0x014F;
        return;
    }
    uint8_t* base = a.memory.data() + std::size_t{regs.dx} * kBankBytes;
    a.window.read = base;
    a.window.write = base;
    regs.ax = platform::kVbeSuccess;
}

platform::Registers set_window(uint16_t position) {
    platform::Registers regs;
    regs.set_bh(0);
    regs.set_bl(0);
    regs.dx = position;
    return regs;
}

// Each call moves window A to the next bank, so every call is a real switch.
void BM_WindowFunctionSwitch(benchmark::State& state) {
    platform::reset_machine();
    uint16_t op_position = 0, limit_position = 0;
    auto op = [&] {
        op_position = static_cast<uint16_t>((op_position + 1) % kBanks);
        platform::Registers regs = set_window(op_position);
        platform::far_call(platform::kWindowFunctionEntry, regs);
        benchmark::DoNotOptimize(regs);
    };
    auto limit = [&] {
        limit_position = static_cast<uint16_t>((limit_position + 1) % kBanks);
        platform::Registers regs = set_window(limit_position);
        bare_window_function(regs);
        benchmark::DoNotOptimize(regs);
    };
    qox_bench::measure_against_limit(state, op, limit, 0, kCallsPerBlock);
}
QOX_BENCHMARK(BM_WindowFunctionSwitch);

// Window A is set to the position it already has: the call the graphics
// core saves by remembering its current bank.
void BM_WindowFunctionSamePosition(benchmark::State& state) {
    platform::reset_machine();
    constexpr uint16_t kPosition = 5;
    {
        platform::Registers regs = set_window(kPosition);
        platform::far_call(platform::kWindowFunctionEntry, regs);
    }
    auto op = [&] {
        platform::Registers regs = set_window(kPosition);
        platform::far_call(platform::kWindowFunctionEntry, regs);
        benchmark::DoNotOptimize(regs);
    };
    auto limit = [&] {
        platform::Registers regs = set_window(kPosition);
        bare_window_function(regs);
        benchmark::DoNotOptimize(regs);
    };
    qox_bench::measure_against_limit(state, op, limit, 0, kCallsPerBlock);
}
QOX_BENCHMARK(BM_WindowFunctionSamePosition);

}  // namespace
