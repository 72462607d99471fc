#include "platform/host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos/console.h"
#include "platform/hardware/host_link.h"
#include "platform/host/end_signals.h"

namespace platform::host {
namespace {

// Read by the signal handlers: plain data set before they are installed.
struct TerminalState {
    bool attached = false;
    bool raw = false;
    termios saved{};
    termios raw_modes{};
};

TerminalState& terminal_state() {
    static TerminalState s;
    return s;
}

constexpr char kResetColours[] = "\x1b[0m";

// Async-signal-safe: tcsetattr and write only.
void restore_modes() {
    TerminalState& s = terminal_state();
    if (!s.raw) return;
    s.raw = false;
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.saved);
}

void enter_raw() {
    TerminalState& s = terminal_state();
    if (s.raw) return;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &s.raw_modes) == 0) s.raw = true;
}

void restore_at_exit() {
    if (!terminal_state().raw) return;
    std::fflush(stdout);
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    restore_modes();
}

// For a hard exit (see end_signals.h): write and tcsetattr only.
void restore_at_hard_exit() {
    if (!terminal_state().raw) return;
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kResetColours, sizeof kResetColours - 1);
    restore_modes();
}

class TerminalHost final : public console::ConsoleHost {
public:
    bool terminal() const override { return true; }
    int read_byte() override {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n == 1) return byte;
            if (n < 0 && errno == EINTR) {
                act_on_end_signal();
                continue;
            }
            return -1;
        }
    }
    bool byte_within(int ms) override {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        return ::poll(&fd, 1, ms) > 0;
    }
    void hand_over() override { restore_modes(); }
    void take_back() override { enter_raw(); }
};

}  // namespace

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

    // A signal ends the program through its exit chain and exit, which
    // restores the terminal; a hard exit restores it first.
    catch_end_signals();
    on_hard_exit(restore_at_hard_exit);
    std::atexit(restore_at_exit);
    s.attached = true;
    enter_raw();
    console::set_host(std::make_unique<TerminalHost>());
    return true;
}

}  // namespace platform::host
