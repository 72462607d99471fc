// SPDX-License-Identifier: MIT
#include "platform/host/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/bios/mouse_driver.h"

namespace platform::host {

// Turns input events into lines of a text script, and reserves file names for screen shots. The
// event methods of InputRecorder build their text and pass it to line(), which drops it while
// file_ has no stream, so open() has to succeed first. The destructor commits the script.
std::string motion_line(int dx, int dy) { return "motion " + std::to_string(dx) + " " + std::to_string(dy); }

std::string button_line(uint8_t button, bool down) {
    const char* name = button == kButtonRight ? "right" : button == kButtonMiddle ? "middle" : "left";
    return std::string(down ? "down " : "up ") + name;
}

std::string key_line(KeyStroke key) { return "key " + std::to_string(key.ascii) + ":" + std::to_string(key.scan); }

std::string claim_screen_shot_name(std::string_view program, const std::string& dir) {
    std::string stem;
    for (const char c : program) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        stem += plain ? c : '_';
    }
    // A leading dot would hide the file: ".x" becomes "qox.x", and an empty name becomes "qox".
    if (stem.empty() || stem.front() == '.') stem.insert(0, "qox");
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        std::string path = (dir == "." ? "" : dir + "/") + stem + "-" + number + ".png";
        // O_EXCL makes the test and the creation one step, so of two runs trying the same number
        // one gets EEXIST and moves on.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Other errors, such as an unwritable directory, would not go away with the next number.
        if (errno != EEXIST) return {};
    }
    return {};
}

InputRecorder::~InputRecorder() {
    if (!file_.is_open()) return;
    std::string error;
    if (!file_.commit(error)) std::fprintf(stderr, "qox: the QOX_RECORD script could not be written: %s\n", error.c_str());
}

bool InputRecorder::open(const std::string& path, std::string_view program, std::string& error) {
    if (!file_.open(path, error)) return false;
    line("# input of a run of " + std::string(program) + ", recorded on the desktop (QOX_RECORD)");
    line("# replay: QOX_SCRIPT=" + path);
    return true;
}

void InputRecorder::motion(int dx, int dy) {
    if (dx != 0 || dy != 0) line(motion_line(dx, dy));
}

void InputRecorder::buttons(uint8_t before, uint8_t after) {
    // Going from left held to right held writes "up left", then "down right".
    for (const uint8_t bit : {kButtonLeft, kButtonRight, kButtonMiddle}) {
        if ((before & bit) != (after & bit)) line(button_line(bit, (after & bit) != 0));
    }
}

void InputRecorder::key(KeyStroke key) { line(key_line(key)); }

void InputRecorder::snap(std::string_view name) { line("snap " + std::string(name)); }

void InputRecorder::line(const std::string& text) {
    std::FILE* out = file_.stream();
    if (out == nullptr) return;
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    // Lines left in the stdio buffer would be lost if the process were killed.
    std::fflush(out);
}

}  // namespace platform::host
