// SPDX-License-Identifier: MIT
#include "platform/dos/console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/cp437.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"

namespace platform::console {
namespace {

// The process's standard input as it is: a file or a pipe.
class PlainHost final : public ConsoleHost {
public:
    bool terminal() const override { return false; }
    int read_byte() override { return read_input_byte(); }
    bool byte_within(int ms) override {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        return ::poll(&fd, 1, ms) > 0;
    }
};

struct ConsoleState {
    bool capturing = false;
    std::string buffer;
    std::unique_ptr<ConsoleHost> host = std::make_unique<PlainHost>();
    TextState text;
    // Plain lines: the current line as the screen would show it, how much
    // of it is out already, and the cursor's column in it.
    std::string line;
    std::size_t emitted = 0;
    int column = 1;
    // The scan code of an extended key, still to be read.
    uint8_t pending_scan = 0;
};

ConsoleState& state() {
    static ConsoleState s;
    return s;
}

void emit(std::string_view text) {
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

// The DOS colour order (blue, green, cyan, red...) in ANSI's (red, green,
// yellow, blue...).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Plain lines: what of the current line is not out yet.
void flush_line() {
    ConsoleState& s = state();
    if (s.emitted < s.line.size()) emit(std::string_view(s.line).substr(s.emitted));
    s.emitted = s.line.size();
}

void end_line() {
    ConsoleState& s = state();
    flush_line();
    emit("\n");
    s.line.clear();
    s.emitted = 0;
    s.column = 1;
    s.text.row = std::min(s.text.row + 1, kRows);
}

void put_plain(char c) {
    ConsoleState& s = state();
    switch (c) {
        case '\n': end_line(); return;
        case '\r': s.column = 1; return;
        case '\b':
            if (s.column > 1) --s.column;
            return;
        case '\a': return;
        default: break;
    }
    if (s.column > kColumns) end_line();
    const auto at = static_cast<std::size_t>(s.column - 1);
    if (s.line.size() <= at) s.line.resize(at + 1, ' ');
    s.line[at] = c;
    ++s.column;
}

// Reads one key from a terminal: bytes as they come, Delete as Backspace,
// and the escape sequences of the cursor and function keys as 0 and their
// PC scan code (an unknown sequence is skipped).
int terminal_key(ConsoleHost& host, uint8_t& scan) {
    scan = 0;
    for (;;) {
        const int b = host.read_byte();
        if (b < 0) return -1;
        if (b == 127) return 8;
        if (b == '\n') return 13;
        if (b != 27) return b;
        if (!host.byte_within(30)) return 27;
        const int kind = host.read_byte();
        if (kind != '[' && kind != 'O') {
            if (kind < 0) return 27;
            continue;  // Alt and a key: not a PC key of this console
        }
        int number = 0, final_byte = -1;
        while (final_byte < 0) {
            const int p = host.read_byte();
            if (p < 0) return -1;
            if (p >= '0' && p <= '9') {
                number = std::min(number * 10 + (p - '0'), 1000);
            } else if (p >= 0x40 && p <= 0x7E) {
                final_byte = p;
            }
        }
        switch (final_byte) {
            case 'A': scan = 72; break;  // Up
            case 'B': scan = 80; break;  // Down
            case 'C': scan = 77; break;  // Right
            case 'D': scan = 75; break;  // Left
            case 'H': scan = 71; break;  // Home
            case 'F': scan = 79; break;  // End
            case 'P': case 'Q': case 'R': case 'S': scan = static_cast<uint8_t>(59 + final_byte - 'P'); break;
            case '~':
                switch (number) {
                    case 1: case 7: scan = 71; break;
                    case 2: scan = 82; break;
                    case 3: scan = 83; break;
                    case 4: case 8: scan = 79; break;
                    case 5: scan = 73; break;
                    case 6: scan = 81; break;
                    case 11: case 12: case 13: case 14: case 15: scan = static_cast<uint8_t>(59 + number - 11); break;
                    case 17: case 18: case 19: case 20: case 21: scan = static_cast<uint8_t>(64 + number - 17); break;
                    default: break;
                }
                break;
            default: break;
        }
        if (scan != 0) return 0;
    }
}

// A terminal wider than the console: what goes past column 80 goes to the
// next line, as on the PC's screen (on a terminal of 80 columns the line
// end only ends the wrap the terminal is about to make). The terminal
// shows UTF-8: a character above ASCII goes out as the one code page 437
// shows.
std::string terminal_text(std::string_view text) {
    ConsoleState& s = state();
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n':
            case '\r': s.column = 1; break;
            case '\b':
                if (s.column > 1) --s.column;
                break;
            case '\a': break;
            default:
                if (s.column > kColumns) {
                    out += "\r\n";
                    s.column = 1;
                }
                ++s.column;
                break;
        }
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x80) {
            out += utf8_of_cp437(byte);
        } else {
            out += c;
        }
    }
    return out;
}

// Plain lines: what is under way ends, for a fresh screen below it.
void start_afresh(ConsoleState& s) {
    if (!s.line.empty() || s.emitted > 0) end_line();
}

// The cursor at the top-left of an empty screen.
void home(ConsoleState& s) {
    s.line.clear();
    s.emitted = 0;
    s.column = 1;
    s.text.row = 1;
}

}  // namespace

int read_input_byte() {
    // A signal that comes just before the read would not interrupt it: the
    // wait is cut into slices, the end flag looked at before each.
    constexpr int kSliceMs = 20;
    for (;;) {
        host::act_on_end_signal();
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&fd, 1, kSliceMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        unsigned char byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return -1;
    }
}

void set_host(std::unique_ptr<ConsoleHost> host) {
    state().host = host ? std::move(host) : std::make_unique<PlainHost>();
}

bool terminal() { return state().host->terminal(); }

void write(std::string_view text) {
    ConsoleState& s = state();
    if (!terminal()) {
        flush_line();
        // The text goes out as it is; the text console starts a line of
        // its own after it.
        s.line.clear();
        s.emitted = 0;
        s.column = 1;
    }
    emit(text);
}

void write_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    write(line);
}

std::string color_sequence(uint8_t text, uint8_t background) {
    const int fg = (text & 8 ? 90 : 30) + kAnsiOf[text & 7];
    const int bg = (background & 8 ? 100 : 40) + kAnsiOf[background & 7];
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string cursor_sequence(int column, int row) {
    return "\x1b[" + std::to_string(std::clamp(row, 1, kRows)) + ";" + std::to_string(std::clamp(column, 1, kColumns)) +
           "H";
}

void set_text_color(uint8_t color) {
    ConsoleState& s = state();
    s.text.text = color & 0x0F;
    if (terminal()) emit(color_sequence(s.text.text, s.text.background));
}

void set_text_background(uint8_t color) {
    ConsoleState& s = state();
    s.text.background = color & 0x0F;
    if (terminal()) emit(color_sequence(s.text.text, s.text.background));
}

void clear_screen() {
    ConsoleState& s = state();
    if (terminal()) {
        // Erasing fills with the background now in force.
        emit(color_sequence(s.text.text, s.text.background) + "\x1b[2J\x1b[H");
    } else {
        start_afresh(s);
    }
    home(s);
}

void move_cursor(int column, int row) {
    ConsoleState& s = state();
    column = std::clamp(column, 1, kColumns);
    row = std::clamp(row, 1, kRows);
    if (terminal()) {
        emit(cursor_sequence(column, row));
        s.column = column;
        return;
    }
    if (row != s.text.row) {
        if (!s.line.empty()) end_line();
        s.text.row = row;
    }
    s.column = column;
}

void clear_to_line_end() {
    ConsoleState& s = state();
    if (terminal()) {
        emit("\x1b[K");
        return;
    }
    const auto at = static_cast<std::size_t>(s.column - 1);
    if (at < s.line.size()) s.line.resize(at);
    s.emitted = std::min(s.emitted, s.line.size());
}

void put(std::string_view text) {
    if (!terminal()) {
        for (char c : text) put_plain(c);
        return;
    }
    emit(terminal_text(text));
}

std::string read_line() {
    ConsoleState& s = state();
    ConsoleHost& host = *s.host;
    std::string line;
    if (!host.terminal()) {
        flush_line();
        for (int b = host.read_byte(); b >= 0 && b != '\n'; b = host.read_byte()) {
            if (b != '\r' && line.size() < kMaxLine) line += static_cast<char>(b);
        }
        put(line);
        end_line();
        return line;
    }
    for (;;) {
        uint8_t scan = 0;
        const int key = terminal_key(host, scan);
        if (key < 0 || key == 13) break;
        if (key == 8) {
            if (!line.empty()) {
                line.pop_back();
                emit("\b \b");
                if (s.column > 1) --s.column;
            }
        } else if (key >= 32 && line.size() < kMaxLine) {
            line += static_cast<char>(key);
            emit(terminal_text(std::string(1, static_cast<char>(key))));
        }
    }
    emit(terminal_text("\n"));
    return line;
}

uint8_t read_key() {
    ConsoleState& s = state();
    if (s.pending_scan != 0) {
        const uint8_t scan = s.pending_scan;
        s.pending_scan = 0;
        return scan;
    }
    ConsoleHost& host = *s.host;
    int key = -1;
    if (host.terminal()) {
        key = terminal_key(host, s.pending_scan);
    } else {
        flush_line();
        key = host.read_byte();
        if (key == '\n') key = 13;
    }
    if (key < 0) {
        // On a line of its own, after the prompt that asked for the key.
        if (host.terminal()) {
            emit("\n");
        } else if (!s.line.empty()) {
            end_line();
        }
        write_line("Input ended while the program waited for a key.");
        halt(kExitInputExhausted);
    }
    return static_cast<uint8_t>(key);
}

void text_mode_set() {
    ConsoleState& s = state();
    s.text.text = kDefaultText;
    s.text.background = kDefaultBackground;
    if (terminal()) {
        emit("\x1b[0m\x1b[2J\x1b[H");
    } else {
        start_afresh(s);
    }
    home(s);
}

void hand_over() {
    flush_line();
    state().host->hand_over();
}

void take_back() { state().host->take_back(); }

const TextState& text_state() { return state().text; }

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

void reset() {
    ConsoleState& s = state();
    s.host = std::make_unique<PlainHost>();
    s.text = TextState{};
    s.line.clear();
    s.emitted = 0;
    s.column = 1;
    s.pending_scan = 0;
}

}  // namespace platform::console
