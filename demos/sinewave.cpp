// SPDX-License-Identifier: MIT
#include "demos/sinewave.h"

#include <cmath>

#include "graphics/draw.h"
#include "graphics/video_mode.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "qox/window.h"

namespace {

constexpr int kSegments = 256;
constexpr int kAxisLeft = 20, kAxisTop = 100;
constexpr double kAmplitude = 50.0;

qox::Desktop desktop;
qox::Window window;
bool quit = false;

// 256 joined segments from the axis point (X + 20, Y + 100), in the drawing
// colour the window's Draw leaves behind.
void Plot() {
    const int x = window.X, y = window.Y;
    qox::mousei::MouseHide();
    int previous_step = 0, previous_offset = 0;
    for (int i = 1; i <= kSegments; ++i) {
        // std::lround rounds halves away from zero.
        const int offset = static_cast<int>(std::lround(std::sin(i / 10.0) * kAmplitude));
        vesa256::Line(qox::to_coord(x + kAxisLeft + previous_step), qox::to_coord(y + kAxisTop + previous_offset),
                      qox::to_coord(x + kAxisLeft + i), qox::to_coord(y + kAxisTop + offset));
        previous_step = i;
        previous_offset = offset;
    }
    qox::mousei::MouseShow();
}

// Every step runs in every pass; the flag is tested only at the top.
void MainLoop() {
    while (!quit) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) quit = true;
        if (window.PollClose()) quit = true;
        if (window.PollMove()) {
            qox::mousei::MouseHide();
            window.Draw();
            Plot();
            qox::mousei::MouseShow();
        }
    }
}

void Program() {
    quit = false;  // also when the end-to-end tests run the program a second time
    vesa256::initialize();
    qox::initialize();
    desktop.LoadTheme();
    desktop.StartDesktop();
    window.Init(20, 20, 400, 200, "Sine Wave", 150, 100);
    qox::mousei::MouseHide();
    qox::video::PaintDesktop();
    qox::mousei::MouseShow();
    window.Draw();
    Plot();
    MainLoop();
}

}  // namespace

namespace sinewave {

int run() {
    return platform::start_program("sinewave", Program);
}

}  // namespace sinewave
