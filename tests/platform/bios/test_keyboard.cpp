// SPDX-License-Identifier: MIT
#include "platform/bios/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/host/input_steps.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

// Tests the keyboard buffer and two ways of reading it: byte by byte through key_pressed and
// read_key, and through interrupt 16h with its results in registers. Keys are either pushed
// straight into the buffer or handed over by a scripted headless backend when a read finds the
// buffer empty. The fixture starts from power-on with an empty script, and a test that needs host
// input replaces that script. The mask below picks the zero flag, bit 6, out of the returned
// flags.
constexpr uint16_t kZeroFlag = 1u << 6;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
        use_steps({});
    }
    void TearDown() override { qox_test::power_on(); }

    // Installs a headless backend handing over one step per poll.
    host::HeadlessBackend& use_steps(InputSequence steps) {
        auto backend = std::make_unique<host::HeadlessBackend>(std::move(steps), host::HeadlessOptions{1, 0});
        host::HeadlessBackend& ref = *backend;
        host::set_backend(std::move(backend));
        // Moving the unique_ptr hands over ownership but leaves the object in place, so the
        // reference holds for as long as the installed backend lives.
        return ref;
    }

    static Registers bios(uint16_t ax, uint16_t flags = 0) {
        Registers regs;
        regs.ax = ax;
        regs.flags = flags;
        intr(0x16, regs);
        return regs;
    }
};

TEST_F(KeyboardTest, RingKeepsFifteenKeysInOrderAcrossTheWrap) {
    Keyboard& kb = keyboard();
    // Move the head half-way round first, so the ring wraps.
    for (uint8_t i = 0; i < 7; ++i) ASSERT_TRUE(kb.push({i, 0}));
    KeyStroke key;
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(kb.pop(key));

    for (uint8_t i = 0; i < Keyboard::kCapacity; ++i) EXPECT_TRUE(kb.push({static_cast<uint8_t>('a' + i), i}));
    EXPECT_FALSE(kb.push({'!', 0}));  // full: dropped, nothing overwritten
    EXPECT_EQ(kb.size(), Keyboard::kCapacity);
    for (uint8_t i = 0; i < Keyboard::kCapacity; ++i) {
        ASSERT_TRUE(kb.pop(key));
        EXPECT_EQ(key.ascii, 'a' + i);
        EXPECT_EQ(key.scan, i);
    }
    EXPECT_FALSE(kb.pop(key));
    EXPECT_FALSE(kb.peek(key));
}

TEST_F(KeyboardTest, ReadKeyGivesExtendedKeysAsZeroThenScanCode) {
    struct Case {
        std::vector<KeyStroke> keys;
        std::vector<uint8_t> reads;
    };
    const Case cases[] = {
        {{{'a', 0x1E}}, {'a'}},
        {{{0, 0x48}, {'b', 0x30}}, {0, 0x48, 'b'}},  // Up, then b
        {{{0, 0x3B}, {0, 0x3C}}, {0, 0x3B, 0, 0x3C}},  // F1, F2
        {{{27, 0x01}, {0, 0x4B}}, {27, 0, 0x4B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        qox_test::power_on();
        for (const KeyStroke k : c.keys) keyboard().push(k);
        // Up then b reads as 0, 0x48, 'b': only a key with ASCII zero yields its scan code.
        // key_pressed must also be true between the two halves, when the buffer may already be
        // empty.
        for (const uint8_t want : c.reads) {
            EXPECT_TRUE(key_pressed());
            EXPECT_EQ(read_key(), want);
        }
        EXPECT_FALSE(key_pressed());
    }
}

TEST_F(KeyboardTest, PendingScanCodeDoesNotTouchTheBuffer) {
    keyboard().push({0, 0x50});
    EXPECT_EQ(read_key(), 0);
    // A key typed in between comes after the scan code.
    keyboard().push({'x', 0x2D});
    // The extended key left the buffer at the first read, so only 'x' is counted here; the scan
    // code 0x50 waits outside it.
    EXPECT_EQ(keyboard().size(), 1u);
    EXPECT_EQ(read_key(), 0x50);
    EXPECT_EQ(keyboard().size(), 1u);
    EXPECT_EQ(read_key(), 'x');
}

TEST_F(KeyboardTest, ReadsWaitForTheHostToDeliverAKey) {
    host::HeadlessBackend& host = use_steps({InputStep::wait(3), InputStep::move_by(1, 1), InputStep::key_stroke('q', 0x10),
                                             InputStep::key_stroke('w', 0x11)});
    EXPECT_EQ(read_key(), 'q');
    // Only as far as the first key: the second is still in the script.
    EXPECT_TRUE(keyboard().empty());
    EXPECT_FALSE(host.steps_done());
    // Function 0 waits for the host too, then returns the scan code 0x11 in AH and 'w', 0x77, in
    // AL.
    EXPECT_EQ(bios(0x0000).ax, 0x1177);
    EXPECT_TRUE(host.steps_done());
}

TEST_F(KeyboardTest, BiosFunctionsTestAndReadKeys) {
    struct Case {
        uint16_t ax;
        bool removes;
    };
    const Case cases[] = {{0x0100, false}, {0x1100, false}, {0x0000, true}, {0x1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        qox_test::power_on();
        const bool test_only = !c.removes;
        // Function 0 would wait on an empty buffer, so only the testing functions are tried there.
        if (test_only) {
            // Empty: ZF set, AX as it was.
            const Registers none = bios(c.ax | 0x42, 0);
            EXPECT_EQ(none.flags & kZeroFlag, kZeroFlag);
            EXPECT_EQ(none.ax, c.ax | 0x42);
        }
        keyboard().push({0, 0x53});
        keyboard().push({'z', 0x2C});
        // ZF goes in set, so finding it clear afterwards proves that the call cleared it.
        const Registers out = bios(c.ax, kZeroFlag);
        EXPECT_EQ(out.ax, 0x5300);
        if (test_only) {
            EXPECT_EQ(out.flags & kZeroFlag, 0);
        }
        EXPECT_EQ(keyboard().size(), c.removes ? 1u : 2u);
    }
}

}  // namespace
}  // namespace platform
