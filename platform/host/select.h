#pragma once
// The one place where a program's host backend is chosen, from its
// environment, before the program starts:
//
//   QOX_BACKEND  headless or sdl; unset or empty chooses by itself
//   QOX_SCRIPT   an input script (see script.h): the headless backend
//                plays it and the program ends when it normally would
//   QOX_WAV      headless only: record the speaker to this WAV file
//
// Unset, the backend is headless when a script is given, else SDL when a
// display is there (DISPLAY or WAYLAND_DISPLAY). Without either, the
// program is not run blind: a message says what to set, and it exits with
// kExitNoBackend. A script that cannot be read or has a malformed line
// exits with kExitBadScript, every such line named.
//
// The backends stand in one table of {name, available, create}, in the
// order they are tried (a new backend is one more row); this file also
// makes the default backend that backend() falls back on.

#include <memory>
#include <string>

#include "platform/host/backend.h"

namespace platform::host {

struct BackendEnvironment {
    std::string backend{};  // QOX_BACKEND
    std::string script{};   // QOX_SCRIPT
    std::string wav{};      // QOX_WAV
    bool display = false;

    static BackendEnvironment from_process();
};

struct BackendSelection {
    std::unique_ptr<Backend> backend;  // null: the program must not run
    int exit_code = 0;                 // why not, when backend is null
    std::string message;               // lines for stderr; may be a note beside a backend
};

// Decides without side effects on the process, except that it reads the
// script and creates the WAV file.
BackendSelection select_backend(const BackendEnvironment& environment, const char* program_name);

// For a program's main, before run_program: installs the chosen backend,
// or writes the message to stderr and exits with the selection's code.
void install_backend_from_environment(const char* program_name);

}  // namespace platform::host
