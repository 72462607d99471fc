// SPDX-License-Identifier: MIT
#include "platform/host/input_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

using host::HeadlessBackend;
using host::HeadlessOptions;

// Runs program-style polling loops against scripted input. A test installs a headless backend
// holding a sequence of steps, then reads the mouse and keyboard as a program would; the polls
// this causes move the script on. The tests pin down the order of the steps, the number of polls
// each one takes, and how a program is ended once the script has run out. Machine and backend are
// shared by the whole process, which is why the fixture powers on before and after each test.
class InputStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
    }
    void TearDown() override {
        qox_test::power_on();
    }

    static HeadlessBackend& use(InputSequence steps, HeadlessOptions options = {}) {
        auto backend = std::make_unique<HeadlessBackend>(std::move(steps), options);
        // The reference is taken before ownership moves to the host. It must not be used once
        // another backend has been installed.
        HeadlessBackend& ref = *backend;
        host::set_backend(std::move(backend));
        return ref;
    }
};

// A program's polling loop: reads the mouse through the driver, then the
// keyboard, until Esc. Writes down every change of the mouse it sees.
std::vector<std::string> run_mouse_loop() {
    std::vector<std::string> seen;
    Registers last;
    bool quit = false;
    while (!quit) {
        Registers regs;
        regs.ax = 0x03;
        intr(0x33, regs);
        if (regs.bx != last.bx || regs.cx != last.cx || regs.dx != last.dx) {
            // A button change outranks a movement seen in the same read, so a press is reported as
            // "down" with the position it came with. With the buttons unchanged, a held button
            // makes it a "drag", otherwise a "move".
            const char* what = regs.bx != last.bx ? (regs.bx ? "down" : "up") : (regs.bx ? "drag" : "move");
            seen.push_back(std::string(what) + " " + std::to_string(regs.cx) + "," + std::to_string(regs.dx));
            last = regs;
        }
        // Asking key_pressed first keeps the loop from waiting in read_key, where an exhausted
        // script would end the program.
        if (key_pressed() && read_key() == 27) quit = true;
    }
    return seen;
}

TEST_F(InputStepsTest, PollingLoopSeesADragStepByStepUntilEsc) {
    HeadlessBackend& host = use({
        InputStep::move_to(100, 50),
        InputStep::button_down(),
        InputStep::move_by(10, 0),
        InputStep::move_by(0, 5),
        InputStep::move_to(200, 80),  // from the tracked (110, 55)
        InputStep::button_up(),
        InputStep::key_stroke(27, 0x01),
    });
    // The pointer is put at 0,0 because the loop compares with registers that start out empty;
    // from the driver's own starting place, the first read would already count as a move.
    Registers place;
    place.ax = 0x04;
    place.cx = 0;
    place.dx = 0;
    intr(0x33, place);
    place.ax = kFollowPointer;
    intr(0x33, place);

    const std::vector<std::string> want = {"move 100,50", "down 100,50", "drag 110,50",
                                           "drag 110,55", "drag 200,80", "up 200,80"};
    EXPECT_EQ(run_mouse_loop(), want);
    EXPECT_TRUE(host.steps_done());
    EXPECT_EQ(host.pointer_x(), 200);
    EXPECT_EQ(host.pointer_y(), 80);
    // The raw counters add up the motion handed over: 100 + 10 + 90 = 200 across and 50 + 5 + 25 =
    // 80 down.
    EXPECT_EQ(mouse_driver().raw_x(), 200);
    EXPECT_EQ(mouse_driver().raw_y(), 80);
}

TEST_F(InputStepsTest, MoveToStartsFromWhereTheProgramPlacedThePointer) {
    HeadlessBackend& host = use({InputStep::move_to(210, 70), InputStep::move_by(-5, 5), InputStep::move_to(0, 0)},
                                {.polls_per_step = 1});
    host.pointer_placed(200, 80);
    // These are running totals, not single steps. From 200,80 the first step moves by 10,-10 and
    // the second by -5,5, leaving the pointer at 205,75; going to 0,0 then takes -205,-75, and the
    // totals end at -200,-80.
    const int want_raw[][2] = {{10, -10}, {5, -5}, {-200, -80}};
    for (const auto& w : want_raw) {
        host.poll(host::PollKind::kMouse);
        // The driver's counters are 16 bits wide and wrap, so -200 is read as 65336.
        EXPECT_EQ(mouse_driver().raw_x(), static_cast<uint16_t>(w[0]));
        EXPECT_EQ(mouse_driver().raw_y(), static_cast<uint16_t>(w[1]));
    }
}

TEST_F(InputStepsTest, StepsArriveAfterTheirPollCountAndWaits) {
    struct Case {
        int polls_per_step;
        InputSequence steps;
        std::vector<uint64_t> key_polls;  // poll numbers at which each key arrived
    };
    // A wait costs its own step's polls plus its count. In the third case 'a' arrives at poll 2,
    // the wait lasts 2 + 5 polls up to 9, and 'b' follows 2 later at 11.
    const Case cases[] = {
        {1, {InputStep::key_stroke('a'), InputStep::key_stroke('b')}, {1, 2}},
        {3, {InputStep::key_stroke('a'), InputStep::key_stroke('b')}, {3, 6}},
        {2, {InputStep::key_stroke('a'), InputStep::wait(5), InputStep::key_stroke('b')}, {2, 11}},
        {0, {InputStep::wait(2), InputStep::key_stroke('a')}, {4}},  // 0 counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Arrivals are noticed by the growth of the keyboard buffer, so keys from the case before
        // have to go first.
        reset_machine();
        HeadlessBackend& host = use(c.steps, {.polls_per_step = c.polls_per_step});
        std::vector<uint64_t> seen;
        // The limit of 100 polls turns a key that never arrives into a failed comparison instead
        // of an endless loop.
        while (seen.size() < c.key_polls.size() && host.polls() < 100) {
            const std::size_t before = keyboard().size();
            host.poll(host::PollKind::kKeyboard);
            if (keyboard().size() != before) seen.push_back(host.polls());
        }
        EXPECT_EQ(seen, c.key_polls);
    }
}

TEST_F(InputStepsTest, ClickBetweenTwoMousePollsIsSeenOnce) {
    // The program polls the keyboard far more often than the mouse, so the
    // press and the release both land between two mouse reads.
    use({InputStep::button_down(kButtonLeft), InputStep::button_up(kButtonLeft)}, {.polls_per_step = 1});
    // At one step per poll, these keyboard polls use up both the press and the release before the
    // mouse is read at all.
    for (int i = 0; i < 4; ++i) key_pressed();
    std::vector<uint16_t> buttons;
    for (int i = 0; i < 2; ++i) {
        Registers regs;
        regs.ax = 0x03;
        intr(0x33, regs);
        buttons.push_back(regs.bx);
    }
    EXPECT_EQ(buttons, (std::vector<uint16_t>{kButtonLeft, 0}));
}

TEST_F(InputStepsTest, ProgramIsEndedWhenTheScriptRunsOut) {
    struct Case {
        const char* name;
        HeadlessOptions options;
        // A plain function pointer, so the bodies below cannot capture anything.
        void (*body)();
        const char* message;
        uint64_t polls;
    };
    // The two waiting bodies get 'k' for their first read; the motion that is left cannot answer
    // the second, and they end at poll 2. The polling body uses 2 polls for the steps, is allowed
    // 5 more, and is ended by the next one, the eighth.
    const Case cases[] = {
        {"read_key", {}, [] { read_key(); read_key(); }, "Input script ended while the program waited for a key.", 2},
        {"bios read", {}, [] {
             Registers regs;
             for (;;) intr(0x16, regs);
         },
         "Input script ended while the program waited for a key.", 2},
        {"polling", {.polls_per_step = 1, .polls_after_end = 5}, [] {
             for (;;) key_pressed();
         },
         "Input script ended while the program still polls for input.", 2 + 5 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        HeadlessBackend& host = use({InputStep::key_stroke('k'), InputStep::move_by(3, 0)}, c.options);
        console::begin_capture();
        // The looping bodies never return by themselves; run_program comes back only because the
        // backend ends the program from inside a poll.
        const int code = run_program(c.body);
        const std::string out = console::end_capture();
        EXPECT_EQ(code, kExitInputExhausted);
        EXPECT_EQ(out, std::string(c.message) + "\n");
        EXPECT_EQ(host.polls(), c.polls);
        EXPECT_TRUE(host.steps_done());
    }
}

TEST_F(InputStepsTest, DefaultBackendEndsAProgramThatWaitsForAKey) {
    // With no backend set, a headless one without steps takes over, so the first wait for a key
    // already ends the program.
    host::set_backend(nullptr);
    EXPECT_STREQ(host::backend().name(), "headless");
    console::begin_capture();
    const int code = run_program([] { read_key(); });
    console::end_capture();
    EXPECT_EQ(code, kExitInputExhausted);
}

// An exit handler that polls, as removing the mouse does.
void polling_exit_handler() { key_pressed(); }

TEST_F(InputStepsTest, ExitHandlersMayStillPollAfterTheScriptEndedTheProgram) {
    HeadlessBackend& host = use({}, {.polls_after_end = 1});
    set_exit_proc(polling_exit_handler);
    console::begin_capture();
    const int code = run_program([] {
        for (;;) key_pressed();
    });
    const std::string out = console::end_capture();
    EXPECT_EQ(code, kExitInputExhausted);
    // One message: the handler's poll ran to its end.
    EXPECT_EQ(out, "Input script ended while the program still polls for input.\n");
    // The first poll is the one allowed after the empty script, the second ends the program, and
    // the third is the exit handler's own. A handler ended in its turn would have printed the
    // message again.
    EXPECT_EQ(host.polls(), 3u);
}

}  // namespace
}  // namespace platform
