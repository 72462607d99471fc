// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>

#include "graphics/vesa256.h"
#include "platform/bios/mouse_driver.h"
#include "platform/hardware/machine.h"
#include "platform/power_on.h"
#include "power_on.h"
#include "qox/mousei.h"
#include "qox/qox.h"

using namespace qox::mousei;

namespace {

// The pointer in text mode, where the driver's own position is the
// pointer's: no cursor files are needed.
class MouseiTest : public ::testing::Test {
protected:
    void SetUp() override { start(true); }
    // Powers on without a configuration of its own, so a machine left without a mouse does not
    // outlive its test.
    void TearDown() override { qox_test::power_on(); }
    // InstallMouse comes last because it has to meet the machine just configured. A test may call
    // this again in its body; the machine from SetUp is then replaced.
    void start(bool driver) {
        platform::MachineConfig config;
        config.mouse_present = driver;
        qox_test::power_on<vesa256::reset_state, qox::reset_state>(config);
        vesa256::InstallMouse();
    }
    static void point_at(int x, int y) { vesa256::SetMousePos(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
};

}  // namespace

TEST_F(MouseiTest, MouseInHasExclusiveBounds) {
    struct Case {
        int x, y;
        bool inside;
    };
    // All four edges are outside and one pixel further in is inside: x from 101 to 199, y from 51
    // to 149.
    const Case cases[] = {{150, 100, true}, {100, 100, false}, {200, 100, false}, {150, 50, false},
                          {150, 150, false}, {101, 51, true},  {199, 149, true}};
    for (const Case& c : cases) {
        point_at(c.x, c.y);
        EXPECT_EQ(MouseIn(100, 50, 200, 150), c.inside) << c.x << "," << c.y;
    }
    // The point stays on the first inside pixel, so the size of the rectangle decides: no whole y
    // lies between 50 and 51.
    point_at(101, 51);
    EXPECT_FALSE(MouseIn(100, 50, 101, 150));  // x2 <= x1 + 1 holds nothing
    EXPECT_FALSE(MouseIn(100, 50, 200, 51));
}

TEST_F(MouseiTest, MouseNearGrowsTheRectangleLeftAndUp) {
    // The left edge reaches out to 100 - 15 = 85, the top edge to 50 - 15 = 35; one pixel further
    // is outside.
    point_at(85, 60);
    EXPECT_TRUE(MouseNear(100, 50, 200, 150));
    point_at(84, 60);
    EXPECT_FALSE(MouseNear(100, 50, 200, 150));
    point_at(150, 35);
    EXPECT_TRUE(MouseNear(100, 50, 200, 150));
    point_at(150, 34);
    EXPECT_FALSE(MouseNear(100, 50, 200, 150));
    // The right edge does not grow and stays exclusive.
    point_at(200, 60);
    EXPECT_FALSE(MouseNear(100, 50, 200, 150));
}

TEST_F(MouseiTest, ShownIsAFlagNotACounter) {
    MouseShow();
    EXPECT_TRUE(platform::mouse_driver().cursor_visible());
    MouseHide();
    MouseHide();  // nothing: the driver's counter stays at one hide
    MouseShow();
    EXPECT_TRUE(platform::mouse_driver().cursor_visible());
    MouseShow();
    MouseHide();
    EXPECT_FALSE(platform::mouse_driver().cursor_visible());
    EXPECT_FALSE(MouseShownFlag());
}

TEST_F(MouseiTest, SetMouseXKeepsY) {
    point_at(300, 120);
    SetMouseX(50);
    EXPECT_EQ(MouseX(), 50);
    EXPECT_EQ(MouseY(), 120);
    SetMouseY(70);
    EXPECT_EQ(MouseX(), 50);
    EXPECT_EQ(MouseY(), 70);
}

TEST_F(MouseiTest, WithoutADriver) {
    start(false);
    // The button is held in the driver itself, so a false MouseDown comes from the missing mouse
    // and not from an idle button.
    platform::mouse_driver().set_buttons(1);
    EXPECT_FALSE(MouseDown());
    EXPECT_EQ(MouseX(), 0);
    EXPECT_EQ(MouseY(), 0);
    MouseShow();
    EXPECT_TRUE(MouseShownFlag());
    SetGuiCursors();
    SetCursorFile("none.pcx");  // no effect, not even a file lookup
    SetMouseX(10);
    EXPECT_EQ(MouseX(), 0);
}

TEST_F(MouseiTest, MouseDownIsTheLeftButton) {
    // The right button is tried alone first, since MouseDown must pick out the left one and not
    // report whatever is held.
    platform::mouse_driver().set_buttons(platform::kButtonRight);
    EXPECT_FALSE(MouseDown());
    platform::mouse_driver().set_buttons(platform::kButtonLeft);
    EXPECT_TRUE(MouseDown());
}
