// SPDX-License-Identifier: MIT
#include "demos/keyboard.h"

#include <array>

#include "graphics/video_mode.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "platform/dos/sound.h"
#include "qox/button.h"
#include "qox/qox.h"
#include "qox/window.h"
#include "widgets/edit_field.h"

namespace {

constexpr int kKeys = 30;
constexpr int16_t kHertzPerKey = 66;
constexpr int16_t kStartFrequency = 10000;
constexpr uint16_t kLabelColor = 4;
// HoldMode of a button that reports a click on release.
constexpr uint8_t kClickOnRelease = 0;

qox::Desktop desktop;
qox::Window window;
qox::Button on_button, off_button;
qox::Label frequency_label;
qox::widgets::EditField frequency_field;
std::array<qox::Button, kKeys + 1> keys;  // keys 1 to 30; 0 unused
int16_t frequency = 0;
bool sound_on = false;
bool quit = false;
int16_t i = 0;  // the one counter of every loop over the keys

platform::ExitProc previous_exit = nullptr;

// Last in the exit chain's order of installing, so first to run: silence
// before the display goes back to text mode.
void StopToneAtExit() {
    platform::set_exit_proc(previous_exit);
    platform::no_sound();
}

// The tone service takes the frequency as an unsigned 16-bit number.
void StartTone(int16_t hz) { platform::sound(static_cast<uint16_t>(hz)); }

void DrawAll() {
    window.Draw();
    on_button.Draw();
    off_button.Draw();
    frequency_field.Draw();
    frequency_label.Draw();
    for (i = 1; i <= kKeys; ++i) keys[i].Draw();
}

void FollowWindow() {
    on_button.FollowParent(window);
    off_button.FollowParent(window);
    frequency_field.FollowParent(window);
    frequency_label.FollowParent(window);
    for (i = 1; i <= kKeys; ++i) keys[i].FollowParent(window);
}

void ShowFrequency() {
    frequency_label.Erase();
    frequency_label.Text = qox::IntToStr(frequency) + "Hz";
    frequency_label.Draw();
}

void SetHoldMode(uint8_t mode) {
    for (i = 1; i <= kKeys; ++i) keys[i].HoldMode = mode;
}

// Every step runs in every pass; the flag is tested only at the top.
void MainLoop() {
    while (!quit) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) quit = true;
        if (window.PollClose()) quit = true;
        if (window.PollMove()) FollowWindow();
        if (on_button.Clicked()) {
            ShowFrequency();
            StartTone(frequency);
            sound_on = true;
            SetHoldMode(kClickOnRelease);
        }
        if (off_button.Clicked()) {
            platform::no_sound();
            sound_on = false;
            SetHoldMode(qox::kHoldWhileDown);
        }
        for (i = 1; i <= kKeys; ++i) {
            if (!keys[i].Clicked()) continue;
            frequency = static_cast<int16_t>(kHertzPerKey * i);
            ShowFrequency();
            StartTone(frequency);
            while (keys[i].Clicked()) {
            }
            if (keys[i].HoldMode == qox::kHoldWhileDown) platform::no_sound();
        }
        if (frequency_field.PollEdit()) {
            frequency = frequency_field.GetValue();
            ShowFrequency();
            if (sound_on) StartTone(frequency);
        }
    }
}

void Program() {
    // Program-start values, also when the end-to-end tests run it again.
    sound_on = false;
    quit = false;
    vesa256::initialize();
    qox::initialize();
    previous_exit = platform::exit_proc();
    platform::set_exit_proc(StopToneAtExit);

    desktop.LoadTheme();
    desktop.StartDesktop();
    window.Init(2, 2, 610, 220, "Key Board", 200, 200);
    on_button.Init(10, 30, 100, 25, "On", window);
    off_button.Init(10, 60, 100, 25, "Off", window);
    frequency_label.Init(130, 38, kLabelColor, 0, "1000Hz", window);
    for (i = 1; i <= kKeys; ++i) {
        keys[i].Init(static_cast<int16_t>(5 + 20 * (i - 1)), 150, 18, 50, "", window);
        keys[i].HoldMode = qox::kHoldWhileDown;
    }
    frequency_field.Init(130, 60, 100, 25, window);  // room for 11 characters
    frequency = kStartFrequency;
    DrawAll();
    MainLoop();
    desktop.CloseDesktop();
}

}  // namespace

namespace keyboard {

int run() {
    return platform::start_program("keyboard", Program);
}

}  // namespace keyboard
