// The start-up code of a program on this host: what a DOS program's
// run-time does before the program's first statement, here choosing the
// host backend, the end signals and, for the installer, the terminal.
#include "platform/dos/runtime.h"
#include "platform/hardware/machine.h"
#include "platform/host/select.h"
#include "platform/host/terminal.h"

namespace platform {

int start_program(const char* name, const std::function<void()>& body, ProgramKind kind) {
    reset_machine();
    host::install_backend_from_environment(name, kind);
    if (kind == ProgramKind::kText) host::attach_terminal();
    return run_program(body);
}

}  // namespace platform
