// SPDX-License-Identifier: MIT
#pragma once
// The text console on the host's terminal. When standard input and output
// are both a terminal, attach_terminal() makes it the console's host: the
// terminal goes into raw mode (no line editing, no echo, keys as they
// come; Ctrl+C still interrupts) and back to the modes it had whenever the
// program ends: at exit (a normal end, halt and a run-time error all come
// through it, and so does a program ended by SIGINT, SIGTERM, SIGHUP or
// SIGQUIT, see end_signals.h), and before a hard exit after such a signal.
// The colours are reset at that point too. While another program runs
// (console::hand_over) the terminal has its own modes, but without echo:
// keys typed meanwhile wait for the installer instead of being written
// into its screen.
//
// Otherwise nothing changes and the console stays plain lines.

#include <optional>

namespace platform::host {

// A terminal's size in character cells.
struct TerminalSize {
    int columns = 0;  // characters a line
    int rows = 0;     // lines
};
// The size of the terminal that standard input and output are; nullopt
// when they are not both one, or it does not tell its size.
std::optional<TerminalSize> terminal_size();

// True when the terminal was attached (or already was).
bool attach_terminal();

}  // namespace platform::host
