// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "tools/command.h"
#include "tools/tool_options.h"

// Lets standard_options see the whole command line first, then copies the arguments after the
// program's name into strings and returns command_main's result as the exit status.
int main(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: command /C LINE\n"
        "The installer's command interpreter (its COMSPEC): runs one command line,\n"
        "Copy SOURCE [DEST] or PROGRAM ARGS..., optionally followed by \"> NUL\", on\n"
        "the drives QOX_DRIVE_A .. QOX_DRIVE_Z; QOX_COMMAND_LOG records the lines.\n");
    return qox_tools::command_main(std::vector<std::string>(argv + 1, argv + argc));
}
