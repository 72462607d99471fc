// SPDX-License-Identifier: MIT
// The start-up code of a program on this host: what a DOS program's
// run-time does before the program's first statement, here choosing the
// host backend, the end signals and, for the installer, the terminal.
#include <csignal>
#include <cstdio>

#include "platform/dos/console.h"
#include "platform/dos/process.h"
#include "platform/dos/runtime.h"
#include "platform/host/end_signals.h"
#include "platform/host/select.h"
#include "platform/host/terminal.h"
#include "platform/machine.h"

namespace platform {

int start_program(const char* name, const std::function<void()>& body, ProgramKind kind, int text_rows) {
    reset_machine();
    // A write past the file size limit (ulimit -f) fails as a full disk's
    // does, with run-time error 101 and the old file kept, instead of
    // ending the program with no word. The programs it starts get the
    // default again (dos::execute).
    std::signal(SIGXFSZ, SIG_IGN);
    host::install_backend_from_environment(name, kind);
    // A hard end leaves no program it started running.
    host::on_hard_exit(dos::kill_running_program);
    if (kind == ProgramKind::kText) {
        // Told before anything is drawn: the screen would wrap and scroll.
        if (const auto size = host::terminal_size();
            size && (size->columns < console::kColumns || size->rows < text_rows)) {
            std::fprintf(stderr, "%s needs a terminal of at least %d x %d; this one is %d x %d\n", name,
                         console::kColumns, text_rows, size->columns, size->rows);
            return kExitTerminalTooSmall;
        }
        host::attach_terminal();
    }
    return run_program(body);
}

}  // namespace platform
