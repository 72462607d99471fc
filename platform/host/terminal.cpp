// SPDX-License-Identifier: MIT
#include "platform/host/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "platform/hardware/host_link.h"
#include "platform/host/end_signals.h"

namespace platform::host {
namespace {

// Read by the signal handlers: plain data set before they are installed.
struct TerminalState {
    bool attached = false;
    // Which modes the terminal has: its own (saved), raw, or its own
    // without echo while another program runs.
    enum class Modes { kSaved, kRaw, kHandedOver } modes = Modes::kSaved;
    termios saved{};
    termios raw_modes{};
    termios handed_over{};  // the saved modes without echo
};

TerminalState& terminal_state() {
    static TerminalState s;
    return s;
}

constexpr char kResetColours[] = "\x1b[0m";

// Async-signal-safe: tcsetattr and write only.
void restore_modes() {
    TerminalState& s = terminal_state();
    if (s.modes == TerminalState::Modes::kSaved) return;
    s.modes = TerminalState::Modes::kSaved;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
}

void set_modes(TerminalState::Modes modes) {
    TerminalState& s = terminal_state();
    if (s.modes == modes) return;
    const termios& wanted = modes == TerminalState::Modes::kRaw ? s.raw_modes : s.handed_over;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &wanted) == 0) s.modes = modes;
}

void restore_at_exit() {
    if (terminal_state().modes == TerminalState::Modes::kSaved) return;
    std::fflush(stdout);
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    restore_modes();
}

// For a hard exit (see end_signals.h): write and tcsetattr only.
void restore_at_hard_exit() {
    if (terminal_state().modes == TerminalState::Modes::kSaved) return;
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    restore_modes();
}

class TerminalHost final : public console::ConsoleHost {
public:
    bool terminal() const override { return true; }
    // The terminal types UTF-8: a character comes out as its code page 437
    // byte, and one that code page lacks (or a malformed sequence) is
    // dropped whole, so that no half character becomes a key.
    int read_byte() override {
        for (;;) {
            const int lead = next_input_byte();
            if (lead < 0x80) return lead;
            const int length = utf8_length(static_cast<uint8_t>(lead));
            std::string sequence(1, static_cast<char>(lead));
            while (static_cast<int>(sequence.size()) < length && byte_within(kSequenceMs)) {
                const int next = next_input_byte();
                if (next < 0) return -1;
                if ((next & 0xC0) != 0x80) {
                    // Not part of it: the start of the next key.
                    pending_ = next;
                    break;
                }
                sequence += static_cast<char>(next);
            }
            std::string_view bytes = sequence;
            const std::optional<char32_t> code_point = next_code_point(bytes);
            if (!code_point || !bytes.empty()) continue;
            if (const std::optional<uint8_t> c = cp437_from_unicode(*code_point)) return *c;
        }
    }
    bool byte_within(int ms) override {
        if (pending_ >= 0) return true;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        return ::poll(&fd, 1, ms) > 0;
    }
    void hand_over() override { set_modes(TerminalState::Modes::kHandedOver); }
    void take_back() override { set_modes(TerminalState::Modes::kRaw); }

private:
    // How long the rest of a character's bytes may take to arrive.
    static constexpr int kSequenceMs = 30;
    int next_input_byte() { return pending_ >= 0 ? std::exchange(pending_, -1) : console::read_input_byte(); }
    int pending_ = -1;  // a byte read ahead
};

}  // namespace

std::optional<TerminalSize> terminal_size() {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return std::nullopt;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
}

bool attach_terminal() {
    TerminalState& s = terminal_state();
    if (s.attached) return true;
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return false;
    if (::tcgetattr(STDIN_FILENO, &s.saved) != 0) return false;
    s.raw_modes = s.saved;
    s.raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    s.raw_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    s.raw_modes.c_cc[VMIN] = 1;
    s.raw_modes.c_cc[VTIME] = 0;
    // Suspending would leave the shell a raw terminal.
    s.raw_modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    s.handed_over = s.saved;
    s.handed_over.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);

    // A signal ends the program through its exit chain and exit, which
    // restores the terminal; a hard exit restores it first.
    catch_end_signals();
    on_hard_exit(restore_at_hard_exit);
    std::atexit(restore_at_exit);
    s.attached = true;
    set_modes(TerminalState::Modes::kRaw);
    console::set_host(std::make_unique<TerminalHost>());
    return true;
}

}  // namespace platform::host
