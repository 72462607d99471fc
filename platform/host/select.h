// SPDX-License-Identifier: MIT
#pragma once
// The one place where a program's host backend is chosen, from its
// environment, before the program starts:
//
//   QOX_BACKEND  headless or sdl; unset or empty chooses by itself
//   QOX_SCRIPT   an input script (see script.h): the headless backend
//                plays it and the program ends when it normally would
//   QOX_WAV      headless only: record the speaker to this WAV file; a
//                write that fails (a full disk) ends the program with
//                kExitRecordingFailed, and the recording is finished
//                last in the exit chain, with that code if it fails there
//   QOX_RECORD   desktop only: write the run's input to this file as an
//                input script that replays it (see recorder.h); with the
//                headless backend it is refused (exit kExitNoBackend)
//
// Unset, the backend is headless when a script is given, else SDL when a
// display is there (DISPLAY or WAYLAND_DISPLAY). Without either, the
// program is not run blind: a message says what to set, and it exits with
// kExitNoBackend. A text-mode program (ProgramKind::kText, which shows
// nothing in graphics) runs headless instead, and also when QOX_WAV asks
// for a recording of its speaker; with a display it gets SDL's sound card,
// or runs headless (silent, with a note) when that cannot be opened. A script that cannot be read or has a malformed line
// exits with kExitBadScript, every such line named.
//
// The backends stand in one table of {name, available, create}, in the
// order they are tried (a new backend is one more row); this file also
// makes the default backend that backend() falls back on.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"

namespace platform::host {

// The environment the choice is made from.
struct BackendEnvironment {
    std::string backend{};  // QOX_BACKEND
    std::string script{};   // QOX_SCRIPT
    std::string wav{};      // QOX_WAV
    std::string record{};   // QOX_RECORD
    bool display = false;  // DISPLAY or WAYLAND_DISPLAY is set

    // The process's own environment.
    static BackendEnvironment from_process();
};

// The backend chosen, or why the program must not run.
struct BackendSelection {
    std::unique_ptr<Backend> backend;  // null: the program must not run
    int exit_code = 0;                 // why not, when backend is null
    std::string message;               // lines for stderr; may be a note beside a backend
};

using platform::ProgramKind;

// Decides without side effects on the process, except that it reads the
// script and creates the WAV file.
BackendSelection select_backend(const BackendEnvironment& environment, const char* program_name,
                                ProgramKind kind = ProgramKind::kGraphics);

// For start_program, before run_program: installs the chosen backend
// and the handlers that end the program on a signal (end_signals.h), or
// writes the message to stderr and exits with the selection's code.
void install_backend_from_environment(const char* program_name, ProgramKind kind = ProgramKind::kGraphics);

}  // namespace platform::host
