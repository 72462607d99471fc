// SPDX-License-Identifier: MIT
// A program of its own on QOX, as an outside project writes one: a
// window with a button that counts its clicks in a label; Esc or the close
// box ends it. The install test builds it once through find_package(qox)
// and once through pkg-config and runs both under the same input script.
#include <string>

#include "graphics/vesa256.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/button.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "qox/window.h"

namespace {

qox::Desktop desktop;
qox::Window window;
qox::Button button;
qox::Label label;
int clicks = 0;

void ShowCount() {
    qox::mousei::MouseHide();
    label.Erase();
    label.Text = "Clicks: " + std::to_string(clicks);
    label.Draw();
    qox::mousei::MouseShow();
}

void Program() {
    vesa256::initialize();
    qox::initialize();
    desktop.LoadTheme();
    desktop.StartDesktop();
    window.Init(100, 100, 300, 150, "Counter", 200, 100);
    button.Init(20, 40, 80, 24, "Count", window);
    label.Init(130, 50, qox::theme().BTNFont, 0, "Clicks: 0", window);
    qox::mousei::MouseHide();
    qox::video::PaintDesktop();
    window.Draw();
    button.Draw();
    label.Draw();
    qox::mousei::MouseShow();
    for (;;) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) break;
        if (window.PollClose()) break;
        if (button.Clicked()) {
            ++clicks;
            ShowCount();
        }
    }
}

}  // namespace

int main() {
    return platform::start_program("counter", Program);
}
