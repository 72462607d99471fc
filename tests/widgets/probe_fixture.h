// SPDX-License-Identifier: MIT
#pragma once
// A GUI test for the modal widgets: the headless backend plays a script
// while a widget's own loop runs and lets the test look at the screen on
// every poll. The theme's face, menu and row colours differ, so that every
// fill shows which one it is.

#include <functional>
#include <memory>
#include <vector>

#include "platform/bios/mouse_driver.h"
#include "platform/host/input_steps.h"
#include "power_on.h"
#include "qox/gui_fixture.h"
#include "qox/mousei.h"
#include "widgets/widgets.h"

// In the widgets' own namespace, so that the GUI modules are named as the
// widgets name them.
namespace qox::widgets {

// A script with time after every mouse step for a modal loop to see it, as
// a hand gives it: a loop looks at one thing at a time (a menu at one row, a
// box at one button), and a press it sees before it has come to the thing
// under the pointer lands elsewhere.
inline platform::InputSequence settled(const platform::InputSequence& steps) {
    using Kind = platform::InputStep::Kind;
    platform::InputSequence out;
    for (const platform::InputStep& s : steps) {
        out.push_back(s);
        if (s.kind == Kind::kMoveTo || s.kind == Kind::kMoveBy || s.kind == Kind::kButtonDown ||
            s.kind == Kind::kButtonUp)
            out.push_back(platform::InputStep::wait(200));
    }
    return out;
}

class ProbeTest : public GuiTest {
protected:
    static constexpr uint8_t kFace = 20, kMenuOn = 32, kMenuOff = 21, kFont = 16, kDark = 8, kLight = 15;
    static constexpr uint8_t kMark = 99;

    void SetUp() override {
        GuiTest::SetUp();
        write_cursor("normal.pcx", 16, 16, 15);
        write_cursor("move.pcx", 16, 16, 11);
        write_cursor("resize.pcx", 16, 16, 12);
        Theme t = theme();
        t.BTNFace = kFace;
        t.MenuOn = kMenuOn;
        t.MenuOff = kMenuOff;
        t.BTNFont = kFont;
        t.DarkShad = kDark;
        t.LightShad = kLight;
        set_theme(t);
        // A loop that waits for input the script never gives is ended
        // (ProgramExit) instead of hanging the test.
        auto probe = std::make_unique<ProbeBackend>(
            platform::InputSequence{}, platform::host::HeadlessOptions{.polls_per_step = 2, .polls_after_end = 5000});
        probe_ = probe.get();
        platform::host::set_backend(std::move(probe));
        open(0);
    }

    void power_on(const platform::MachineConfig& config) override {
        qox_test::power_on<vesa256::reset_state, qox::reset_state, qox::widgets::reset_state>(config);
    }

    void script(const platform::InputSequence& steps) { probe_->add_steps(steps); }
    // Hands over whatever the script still holds.
    void finish_script() {
        probe_->on_poll = nullptr;
        while (!probe_->steps_done()) mousei::MouseDown();
    }
    static void mark_desktop() { vesa256::PutPixel(5, 5, kMark); }
    static bool desktop_repainted() { return pixel(5, 5) != kMark; }
    // Runs f on every poll from now on.
    void on_poll(std::function<void()> f) { probe_->on_poll = std::move(f); }

    ProbeBackend* probe_ = nullptr;
};

}  // namespace qox::widgets
