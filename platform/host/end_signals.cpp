// SPDX-License-Identifier: MIT
#include "platform/hardware/host_link.h"
#include "platform/host/end_signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/dos/runtime.h"

namespace platform::host {
namespace {

// SIGQUIT (Ctrl+\\) too: its default action would leave a core file in the
// user's directory and the terminal raw.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kMaxRestorers = 4;
// How long a program has to reach a poll before the watchdog ends it.
constexpr unsigned kGraceSeconds = 1;

// Read by the handlers: lock-free atomics and a table filled before a
// signal can use it.
struct SignalState {
    std::atomic<bool> installed{false};
    std::atomic<int> pending{0};
    std::atomic<bool> acted{false};
    std::atomic<int> restorers{0};
    void (*restore[kMaxRestorers])() = {};
    int (*asked)() = nullptr;  // read outside the handlers only
};

SignalState& signal_state() {
    static SignalState s;
    return s;
}

[[noreturn]] void hard_exit(int signal_number) {
    SignalState& s = signal_state();
    const int count = s.restorers.load();
    for (int i = 0; i < count; ++i) s.restore[i]();
    static constexpr char kNote[] = "\nThe program did not stop in time; ended at once.\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
    ::_exit(128 + signal_number);
}

void on_end_signal(int signal_number) {
    SignalState& s = signal_state();
    int expected = 0;
    // Only the first signal turns 0 into its number. When the exchange fails, expected holds the
    // number already there, so SIGINT (2) followed by SIGTERM (15) exits with 128 + 2 = 130.
    if (!s.pending.compare_exchange_strong(expected, signal_number)) hard_exit(expected);
    const int saved_errno = errno;
    ::alarm(kGraceSeconds);
    errno = saved_errno;
}

void on_watchdog(int /*signal_number*/) {
    const int pending = signal_state().pending.load();
    hard_exit(pending != 0 ? pending : SIGALRM);
}

}  // namespace

void catch_end_signals() {
    SignalState& s = signal_state();
    if (s.installed.exchange(true)) return;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking console read comes back with EINTR and
    // polls.
    action.sa_handler = on_end_signal;
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    action.sa_handler = on_watchdog;
    ::sigaction(SIGALRM, &action, nullptr);
}

void set_end_request_source(int (*asked)()) { signal_state().asked = asked; }

int pending_end_signal() {
    SignalState& s = signal_state();
    if (s.asked != nullptr && s.pending.load() == 0) {
        int expected = 0;
        s.pending.compare_exchange_strong(expected, s.asked());
    }
    return s.acted.load() ? 0 : s.pending.load();
}

void act_on_end_signal() {
    SignalState& s = signal_state();
    const int sig = pending_end_signal();
    if (sig == 0 || s.acted.load() || in_exit_chain()) return;
    ::alarm(0);
    s.acted.store(true);
    halt(128 + sig);
}

void on_hard_exit(void (*restore)()) {
    SignalState& s = signal_state();
    const int count = s.restorers.load();
    for (int i = 0; i < count; ++i)
        if (s.restore[i] == restore) return;
    if (count >= kMaxRestorers) return;
    s.restore[count] = restore;
    // The count is raised after the slot is filled, so a hard exit that interrupts this function
    // never calls an empty slot.
    s.restorers.store(count + 1);
}

}  // namespace platform::host
