// SPDX-License-Identifier: MIT
#pragma once
// Recording a run's input as an input script (script.h) that replays it:
// the desktop backend's hand-over (hand_over.h) reports each thing the hand
// did as it hands it to the emulated PC, and each becomes one line.
//
//   motion DX DY   the mickeys the mouse driver was given (exact, whatever
//                  the program did with its pointer in between)
//   down B, up B   a button pressed or released (left, right, middle)
//   key A:S        a keystroke as it entered the BIOS buffer
//   snap NAME      a screen shot taken with F12, so that the replay writes
//                  the same picture under the same name
//
// Time between events is not kept: the replay hands each step over once
// the program has polled, as every script does. The script replaces the
// file as a whole (atomic_file.h) when the recorder ends, at the program's
// exit: a run ended hard leaves the old file as it was and the lines so
// far, written out as they come, in the temporary file beside it. A
// read-only file, or anything but a regular file, is refused.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/bios/keyboard.h"
#include "platform/host/atomic_file.h"

namespace platform::host {

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates or replaces path and writes the script's header; false with
    // the reason in error when it cannot be created.
    [[nodiscard]] bool open(const std::string& path, std::string_view program, std::string& error);
    bool recording() const { return file_.is_open(); }

    void motion(int dx, int dy);
    // One down or up line per button whose bit differs between the two.
    void buttons(uint8_t before, uint8_t after);
    void key(KeyStroke key);
    void snap(std::string_view name);

private:
    void line(const std::string& text);
    AtomicFile file_;
};

// Screen shots (F12 on the desktop): claims the first free name of the
// form PROGRAM-NNNN.png in directory dir (NNNN from 0001 to 9999; PROGRAM
// with characters other than letters, digits, '-', '_' and '.' made '_'),
// creating the file empty so that no other run takes it, and returns its
// path (the bare name for "."); empty when every number is taken or the directory cannot be
// written.
std::string claim_screen_shot_name(std::string_view program, const std::string& dir = ".");

// The script lines for each event, as the recorder writes them.
std::string motion_line(int dx, int dy);
std::string button_line(uint8_t button, bool down);
std::string key_line(KeyStroke key);

}  // namespace platform::host
