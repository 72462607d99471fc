// SPDX-License-Identifier: MIT
#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a program the way its own end
// does (SIGQUIT writes no core file): the
// exit chain runs (text mode back, files flushed and closed, the speaker's
// recording finished) and the program ends with exit code 128 + the
// signal's number.
//
// The handler only notes the signal; the program acts on it at its next
// input poll (a key test or read, a mouse driver call, a read of the input
// status register, a console read), the safe point where the run-time
// halts it. A program that does not poll within a second of the signal is
// ended hard, from the signal watchdog: the restorations registered with
// on_hard_exit run (they must be async-signal-safe) and the process exits
// with 128 + signal at once. A second signal before the program has acted
// on the first ends it hard too. A signal that arrives while the exit
// chain already runs is not acted on: the program is ending; the
// watchdog still guards that end.
//
// There is one set of handlers for the whole process: the terminal console
// restores the terminal through the exit chain's end (atexit) and, for a
// hard exit, through on_hard_exit.

namespace platform::host {

// Installs the handlers (once; later calls do nothing). Every program's
// main does it through install_backend_from_environment.
void catch_end_signals();

// act_on_end_signal and pending_end_signal, the PC's side of it, are
// declared with the PC's host link (platform/hardware/host_link.h) and
// defined here: acting on a signal also stops the watchdog.

// Where else an end can be asked for, without a signal (the browser page's
// Stop): asked() gives the signal number to end with, or 0. Every
// pending_end_signal and act_on_end_signal looks at it, so the program ends
// at its next poll as if that signal had come.
void set_end_request_source(int (*asked)());

// An async-signal-safe restoration for a hard exit (at most 4).
void on_hard_exit(void (*restore)());

}  // namespace platform::host
