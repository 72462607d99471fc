#include "platform/console.h"

#include <cstdio>

namespace platform::console {
namespace {

struct ConsoleState {
    bool capturing = false;
    std::string buffer;
};

ConsoleState& state() {
    static ConsoleState s;
    return s;
}

}  // namespace

void write(std::string_view text) {
    ConsoleState& s = state();
    if (s.capturing) {
        s.buffer.append(text);
        return;
    }
    // Flushed at once: the text must be out before the program's next
    // step, which may be a crash or a host process of its own.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    write(line);
}

void begin_capture() {
    ConsoleState& s = state();
    s.capturing = true;
    s.buffer.clear();
}

std::string end_capture() {
    ConsoleState& s = state();
    s.capturing = false;
    return s.buffer;
}

const std::string& captured() { return state().buffer; }

}  // namespace platform::console
