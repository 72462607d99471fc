// SPDX-License-Identifier: MIT
#pragma once
// Deterministic input: a sequence of steps that a host backend hands to the
// program one at a time as it polls, so that a test or a script can drive a
// modal loop (a drag, an open menu) from outside.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "platform/bios/keyboard.h"

namespace platform {

// One step of deterministic input: what it does and its argument.
struct InputStep {
    // What the step does; the member it takes its argument from follows.
    enum class Kind : uint8_t {
        kMoveBy,      // the hand moves the mouse by (x, y) mickeys
        kMoveTo,      // the hand moves the pointer to screen position (x, y)
        kButtonDown,  // buttons: the button(s) pressed
        kButtonUp,    // buttons: the button(s) released
        kKey,         // key: one keystroke into the BIOS buffer
        kWait,        // count: let the program poll count more times
        kSleep,       // count: let count milliseconds of real time pass
        kSnap,        // path: write the visible screen to a picture file
    };
    Kind kind = Kind::kWait;  // what the step does
    // kMoveBy: the motion in mickeys; kMoveTo: the screen position in pixels.
    int x = 0, y = 0;
    uint8_t buttons = 0;  // kButtonDown, kButtonUp: kButtonLeft, kButtonRight, kButtonMiddle bits
    KeyStroke key{};  // kKey: the ASCII code and the scan code
    int count = 0;  // kWait: polls; kSleep: milliseconds
    std::string path{};  // kSnap: the picture file

    // The hand moves the mouse by (dx, dy) mickeys.
    static InputStep move_by(int dx, int dy) { return {Kind::kMoveBy, dx, dy}; }
    // The hand moves the pointer to screen position (x, y).
    static InputStep move_to(int x, int y) { return {Kind::kMoveTo, x, y}; }
    // Presses the buttons b (1 the left one).
    static InputStep button_down(uint8_t b = 1) { InputStep s{Kind::kButtonDown}; s.buttons = b; return s; }
    // Releases the buttons b (1 the left one).
    static InputStep button_up(uint8_t b = 1) { InputStep s{Kind::kButtonUp}; s.buttons = b; return s; }
    // One keystroke: ascii, and scan (0 when only the ASCII code matters).
    static InputStep key_stroke(uint8_t ascii, uint8_t scan = 0) { InputStep s{Kind::kKey}; s.key = {ascii, scan}; return s; }
    // Lets the program poll polls more times.
    static InputStep wait(int polls) { InputStep s{Kind::kWait}; s.count = polls; return s; }
    // Lets ms milliseconds of real time pass.
    static InputStep sleep(int ms) { InputStep s{Kind::kSleep}; s.count = ms; return s; }
    // The format follows the name: ".png" or ".pcx", in any case.
    static InputStep snap(std::string file) { InputStep s{Kind::kSnap}; s.path = std::move(file); return s; }
};

// The steps still to come, the next first.
using InputSequence = std::deque<InputStep>;

}  // namespace platform
