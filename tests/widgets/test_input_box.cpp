// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dos/runtime.h"
#include "probe_fixture.h"
#include "widgets/input_box.h"

namespace qox::widgets {
namespace {

using platform::InputSequence;
using platform::InputStep;

// The box at (200, 200): the field from (210, 240) to (410, 260), "Ok"
// from (205, 270) to (305, 295), "Cancel" from (315, 270) to (415, 295),
// the close box's hot zone x 401 to 414, y 206 to 219.
constexpr int kFieldX = 260, kFieldY = 250;
constexpr int kOkX = 255, kOkY = 282;
constexpr int kCancelX = 365, kCancelY = 282;
constexpr int kCloseX = 408, kCloseY = 212;
// A title bar pixel: 45 while the box is drawn there, 0 once erased.
constexpr int kBarX = 210, kBarY = 200;

InputSequence click(int x, int y) {
    return {InputStep::move_to(x, y), InputStep::button_down(), InputStep::button_up()};
}

InputSequence typed(std::string_view text) {
    InputSequence steps;
    for (char c : text) steps.push_back(InputStep::key_stroke(static_cast<uint8_t>(c)));
    return steps;
}

const InputStep kEnter = InputStep::key_stroke(13), kEsc = InputStep::key_stroke(27);

InputSequence operator+(InputSequence a, const InputSequence& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
InputSequence operator+(InputSequence a, const InputStep& b) {
    a.push_back(b);
    return a;
}

class InputBoxTest : public ProbeTest {
protected:
    // Marks the caller's screen, runs the box on the script and checks that
    // the box painted the desktop over what the caller had drawn.
    std::string run(const InputSequence& steps) {
        point_at(600, 450);
        mark_desktop();
        script(settled(steps));
        std::string text = InputBox("Save WOB");
        finish_script();
        EXPECT_TRUE(desktop_repainted());
        return text;
    }
};

TEST_F(InputBoxTest, EveryWayOutGivesItsText) {
    struct Case {
        const char* what;
        InputSequence steps;
        std::string result;
        bool erased;
    };
    const InputSequence into_field = click(kFieldX, kFieldY);
    const std::vector<Case> cases = {
        {"Ok without typing", click(kOkX, kOkY), "", true},
        {"typing, then Ok: the click commits first", into_field + typed("ICON1") + click(kOkX, kOkY), "ICON1", true},
        {"typing and Enter leave the box open, then Ok", into_field + typed("ICON2") + kEnter + InputStep::wait(50) +
                                                             click(kOkX, kOkY),
         "ICON2", true},
        {"Esc ends the editing, not the box", into_field + typed("ICON3") + kEsc + click(kOkX, kOkY), "ICON3", true},
        {"typing, then the close box", into_field + typed("ICON4") + click(kCloseX, kCloseY), "ICON4", true},
        {"typing, then Cancel", into_field + typed("ICON5") + click(kCancelX, kCancelY), "", false},
        {"typing and Enter, then Cancel", into_field + typed("ICON6") + kEnter + click(kCancelX, kCancelY), "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.steps), c.result);
        EXPECT_EQ(pixel(kBarX, kBarY), c.erased ? 0 : 45);
        EXPECT_TRUE(mousei::MouseShownFlag());
    }
}

// Keys typed while no editing loop runs are the box's: none is left for the
// caller, whichever way the box is left, an extended key (0, then its scan
// code) included. Typed during the editing they still reach the field.
TEST_F(InputBoxTest, KeysTypedOutsideTheEditingStayInTheBox) {
    const InputStep kUp = InputStep::key_stroke(0, 0x48);
    struct Case {
        const char* what;
        InputSequence steps;
        std::string result;
    };
    const InputSequence into_field = click(kFieldX, kFieldY);
    const std::vector<Case> cases = {
        {"Esc, then Cancel", InputSequence{kEsc} + click(kCancelX, kCancelY), ""},
        {"letters and an arrow key, then Ok", typed("AB") + kUp + click(kOkX, kOkY), ""},
        {"Esc, then the close box", InputSequence{kEsc} + click(kCloseX, kCloseY), ""},
        {"typed after Enter ended the editing, then Ok", into_field + typed("NAME") + kEnter + InputStep::wait(50) +
                                                             typed("XY") + kEsc + click(kOkX, kOkY),
         "NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.steps), c.result);
        EXPECT_FALSE(platform::key_pressed()) << "a key is left for the caller";
    }
}

TEST_F(InputBoxTest, DrawsWindowFieldAndButtonsAtTheirPlaces) {
    bool seen = false;
    on_poll([&seen] {
        seen = seen || (pixel(kBarX, kBarY) == 45 &&                           // title bar
                        pixel(215, 240) == kDark && pixel(410, 250) == kLight &&  // sunken field
                        pixel(215, 270) == kLight && pixel(305, 285) == kDark &&  // raised "Ok"
                        pixel(325, 270) == kLight && pixel(415, 285) == kDark);   // raised "Cancel"
    });
    EXPECT_EQ(run(click(kOkX, kOkY)), "");
    EXPECT_TRUE(seen);
}

TEST_F(InputBoxTest, DraggedByItsTitleBarTheFieldAndButtonsFollow) {
    // Moved by (50, 50): field (260, 290), "Ok" (255, 320), "Cancel" (365, 320).
    bool followed = false;
    on_poll([&followed] {
        followed = followed || (pixel(265, 290) == kDark && pixel(460, 300) == kLight &&  // field
                                pixel(265, 320) == kLight && pixel(355, 335) == kDark &&  // "Ok"
                                pixel(375, 320) == kLight && pixel(465, 335) == kDark &&  // "Cancel"
                                pixel(kBarX, kBarY) == 0);                                  // the old bar erased
    });
    const InputSequence drag = {InputStep::move_to(300, 210), InputStep::button_down(), InputStep::move_to(320, 230),
                                InputStep::move_to(350, 260), InputStep::button_up()};
    // A click where "Ok" was does nothing; the field is typed into at its new
    // place, and the new "Ok" ends the box.
    const std::string text =
        run(drag + click(kOkX, kOkY) + click(kFieldX + 50, kFieldY + 50) + typed("MOVED") + kEnter +
            click(kOkX + 50, kOkY + 50));
    EXPECT_TRUE(followed);
    EXPECT_EQ(text, "MOVED");
    EXPECT_EQ(pixel(kBarX + 50, kBarY + 50), 0) << "erased at its new place";
}

TEST_F(InputBoxTest, AFullFieldHolds23Characters) {
    EXPECT_EQ(run(click(kFieldX, kFieldY) + typed(std::string(30, 'W')) + click(kOkX, kOkY)), std::string(23, 'W'));
}

}  // namespace
}  // namespace qox::widgets
