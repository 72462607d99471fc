// SPDX-License-Identifier: MIT
#include "platform/hardware/vbe_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hardware/machine.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

// What one window-function call leaves behind: its answer, the positions,
// the count, and where the apertures reach (a byte written through the
// write aperture, found in video memory, and the byte the read aperture
// sees at a fixed offset).
struct After {
    uint16_t ax, dx;
    uint16_t position_a, position_b;
    uint64_t calls;
    long landed_at;
    uint8_t read_seen;
    bool operator==(const After&) const = default;
};

struct Call {
    uint8_t bh, bl;
    uint16_t dx;
};

// Every set, get, bad window and past-the-end position the graphics core or
// a faulty caller can send, on each layout.
const std::vector<Call> kCalls = {
    {0, 0, 3}, {0, 0, 3}, {0, 1, 5}, {1, 0, 0}, {0, 0, 31}, {0, 0, 32}, {0, 0, 900}, {0, 0, 2},
    {0, 2, 4}, {2, 0, 4}, {0, 1, 40}, {1, 1, 0}, {0, 1, 1}, {0, 0, 0xFFFF}, {0, 0, 7}, {0, 0, 0},
};

std::vector<After> run(const AdapterConfig& config, bool logging) {
    MachineConfig machine;
    machine.adapter = config;
    qox_test::power_on(machine);
    VbeAdapter& a = adapter();
    {
        Registers regs;
        regs.ax = 0x4F02;
        regs.bx = 0x101;
        intr(0x10, regs);
    }
    a.set_window_logging(logging);
    std::vector<After> out;
    uint8_t marker = 1;
    for (const Call& c : kCalls) {
        Registers regs;
        regs.set_bh(c.bh);
        regs.set_bl(c.bl);
        regs.dx = c.dx;
        far_call(kWindowFunctionEntry, regs);
        const uint8_t seen = video_window().read[0x1234];
        video_window().write[0x0ABC] = static_cast<uint8_t>(0x80 | marker);
        const auto memory = a.video_memory();
        const void* found = std::memchr(memory.data(), 0x80 | marker, memory.size());
        const long landed = found ? static_cast<const uint8_t*>(found) - memory.data() : -1;
        out.push_back({regs.ax, regs.dx, a.window_position(0), a.window_position(1), a.window_calls(), landed, seen});
        // Leave a read mark for the next call's read aperture to find.
        video_window().write[0x1234] = marker;
        ++marker;
    }
    return out;
}

// The window function answers the common layouts inline when nothing logs
// its calls; logging always takes the full path. Both must leave the same
// answers, positions, counts and apertures on every layout.
TEST(VbeAdapterTest, QuickAndFullWindowFunctionAgreeOnEveryLayout) {
    struct Case {
        std::string name;
        AdapterConfig config;
    };
    std::vector<Case> cases = {
        {"common card", AdapterConfig{}},
        {"single B g16", AdapterConfig::single(true, 16)},
        {"split A writes", AdapterConfig::split(true, 64)},
        {"split B writes g4", AdapterConfig::split(false, 4)},
        {"half windows", AdapterConfig::half(true, 32)},
    };
    AdapterConfig small;
    small.memory_kb = 512;  // positions from 7 on reach past the end
    cases.push_back({"512 KB", small});
    AdapterConfig guarded;
    guarded.guarded_windows = true;
    cases.push_back({"guarded", guarded});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<After> quick = run(c.config, false);
        const std::vector<After> full = run(c.config, true);
        ASSERT_EQ(quick.size(), full.size());
        for (std::size_t i = 0; i < quick.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            EXPECT_EQ(quick[i], full[i]);
        }
        EXPECT_EQ(adapter().window_log().size(), 12u);  // every valid set, logged
    }
    qox_test::power_on();
}

TEST(VbeAdapterTest, QuickCallsAreCountedAndReachTheirBank) {
    qox_test::power_on();
    Registers regs;
    regs.ax = 0x4F02;
    regs.bx = 0x101;
    intr(0x10, regs);
    const uint64_t before = adapter().window_calls();
    regs = {};
    regs.dx = 4;
    far_call(kWindowFunctionEntry, regs);
    EXPECT_EQ(regs.ax, kVbeSuccess);
    EXPECT_EQ(adapter().window_calls(), before + 1);
    video_window().write[5] = 0x77;
    EXPECT_EQ(adapter().video_memory()[4 * 0x10000 + 5], 0x77);
    qox_test::power_on();
}

}  // namespace
}  // namespace platform
