// SPDX-License-Identifier: MIT
#include "platform/host/hand_over.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/machine.h"
#include "power_on.h"

namespace platform::host {
namespace {

KeyStroke key(std::size_t i) { return {static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 200)}; }

// What the driver shows after each poll: its position and the buttons down.
std::string driver_state() {
    const MouseDriver& m = mouse_driver();
    return std::to_string(m.x()) + "," + std::to_string(m.y()) + ((m.buttons() != 0) ? "+" : "");
}

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override { qox_test::power_on(); }
    void TearDown() override { qox_test::power_on(); }
    // The driver's state after each of polls polls.
    std::vector<std::string> polls(HandOver& hand, int polls) {
        std::vector<std::string> seen;
        for (int i = 0; i < polls; ++i) {
            hand.polled();
            seen.push_back(driver_state());
        }
        return seen;
    }
};

// Every state lasts its polls before the next follows, in the hand's order:
// a quick click's press and release, added together, are each seen, and so
// is every motion sample of a quick stroke; a sample that moves nothing and
// a button that changes nothing make no state of their own.
TEST_F(HandOverTest, EveryStateStaysForItsPollsInTheHandsOrder) {
    HandOver hand(3);
    hand.move_by(10, 0);
    hand.button(kButtonLeft, true);
    hand.button(kButtonLeft, false);
    hand.move_by(0, 0);
    hand.button(kButtonRight, false);
    hand.move_by(5, 5);
    hand.move_by(5, 5);
    const std::vector<std::string> want = {
        "330,100",   "330,100",   "330,100",   // the first goes at once
        "330,100+",  "330,100+",  "330,100+",  // the press
        "330,100",   "330,100",   "330,100",   // the release
        "335,105",   "335,105",   "335,105",   // no state passed over
        "340,110",   "340,110",
    };
    EXPECT_EQ(polls(hand, 14), want);
    EXPECT_FALSE(hand.waiting());
}

// A key waits for the states before it (the click into a field before the
// typing), and what follows a key goes straight on.
TEST_F(HandOverTest, AKeyWaitsForTheStatesBeforeItAndHoldsNothingUp) {
    HandOver hand(4);
    hand.button(kButtonLeft, true);
    EXPECT_TRUE(hand.key({'x', 0x2D}));
    hand.button(kButtonLeft, false);
    hand.polled();
    EXPECT_NE(mouse_driver().buttons(), 0);
    EXPECT_TRUE(keyboard().empty()) << "the key waits for the press's polls";
    for (int i = 0; i < 2; ++i) hand.polled();
    EXPECT_TRUE(keyboard().empty());
    for (int i = 0; i < 2; ++i) hand.polled();
    EXPECT_EQ(keyboard().size(), 1u);
    EXPECT_EQ(mouse_driver().buttons(), 0) << "the release follows the key at once";
}

// Type-ahead past the BIOS buffer and past the limit: the buffer fills,
// the rest waits in order, keys beyond the limit are dropped (and say so),
// and each read makes room for the next waiting key.
TEST_F(HandOverTest, KeysWaitBehindTheBiosBufferInOrderUpToTheLimit) {
    HandOver hand;
    const std::size_t offered = HandOver::kKeyLimit + 5;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < offered; ++i) taken += hand.key(key(i)) ? 1 : 0;
    EXPECT_EQ(taken, HandOver::kKeyLimit);

    hand.polled();
    Keyboard& kb = keyboard();
    EXPECT_EQ(kb.size(), Keyboard::kCapacity);
    std::size_t read = 0;
    for (KeyStroke k; kb.pop(k); ++read) {
        ASSERT_EQ(k.ascii, key(read).ascii) << read;
        ASSERT_EQ(k.scan, key(read).scan) << read;
        hand.polled();
    }
    EXPECT_EQ(read, HandOver::kKeyLimit);
    EXPECT_TRUE(hand.key(key(0))) << "room again";
}

// What reached the PC is told as it goes (the recorder writes it), host
// points go through the backend's translation at that moment, and a key
// wait, which reads no mouse, takes everything at once.
TEST_F(HandOverTest, TellsWhatReachedThePcAndAKeyWaitTakesEverything) {
    HandOver hand(100);
    std::vector<std::string> told;
    hand.set_observer([&](const Handed& h) {
        switch (h.kind) {
            case Handed::Kind::kMotion: told.push_back("motion " + std::to_string(h.motion.dx) + " " + std::to_string(h.motion.dy)); break;
            case Handed::Kind::kButtons: told.push_back("buttons " + std::to_string(h.before) + ">" + std::to_string(h.after)); break;
            case Handed::Kind::kKey: told.push_back(std::string("key ") + static_cast<char>(h.key.ascii)); break;
        }
    });
    hand.set_translation([](const HandEvent& e) { return Mickeys{e.x / 2, e.y / 2}; });
    hand.pointer_at(8, 4);
    hand.pointer_at(1, 1);  // half a mickey: nothing
    hand.button(kButtonLeft, true);
    hand.key({'k', 0});
    hand.buttons_to(0);
    hand.hand_over_all();
    EXPECT_EQ(told, (std::vector<std::string>{"motion 4 2", "buttons 0>1", "key k", "buttons 1>0"}));
    EXPECT_FALSE(hand.waiting());
    EXPECT_EQ(keyboard().size(), 1u);
}

// A placement drops the motion waiting, not the buttons or keys; past the
// limit, samples merge into the newest so the pointer still ends there.
TEST_F(HandOverTest, WaitingMotionIsDroppedByAPlacementAndMergedPastTheLimit) {
    HandOver hand(2);
    hand.move_by(1, 0);
    hand.move_by(1, 0);
    hand.button(kButtonLeft, true);
    hand.key({'a', 0});
    hand.move_by(1, 0);
    hand.clear_motion();
    hand.hand_over_all();
    EXPECT_EQ(driver_state(), "320,100+");
    EXPECT_EQ(keyboard().size(), 1u);

    for (std::size_t i = 0; i < HandOver::kMotionLimit + 10; ++i) hand.move_by(0, 1);
    std::size_t states = 0;
    while (hand.waiting()) states += hand.polled() ? 1 : 0;
    EXPECT_EQ(states, HandOver::kMotionLimit);
    EXPECT_EQ(mouse_driver().y(), 199) << "clamped at the driver's limit, every mickey given";
}

// After the program placed its pointer, motion waits while interrupts are
// off (the driver's resynchronisation must reach the handler alone).
TEST_F(HandOverTest, MotionWaitsForTheDriversResynchronisation) {
    HandOver hand(1);
    Registers regs;
    regs.ax = kFollowPointer;
    mouse_driver().int33(regs);
    disable_interrupts();
    hand.move_by(4, 0);
    hand.polled();
    hand.polled();
    EXPECT_TRUE(hand.waiting());
    enable_interrupts();
    hand.polled();
    EXPECT_FALSE(hand.waiting());
    EXPECT_EQ(mouse_driver().x(), 324);
}

}  // namespace
}  // namespace platform::host
