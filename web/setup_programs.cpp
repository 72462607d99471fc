// SPDX-License-Identifier: MIT
// The installer's outside programs in the browser build, where no host
// processes are: the command interpreter and the stand-in compiler run
// inside the installer's module, under the names its COMSPEC and command
// lines give them (the page lays their files out on drive C: as
// scripts/setup-drives.sh does).
#include "platform/dos/process.h"
#include "tools/command.h"
#include "tools/tpc.h"

namespace {

const bool registered = [] {
    platform::dos::register_program("C:\\COMMAND.COM", qox_tools::command_main);
    platform::dos::register_program("C:\\TP\\BIN\\TPC.EXE", qox_tools::tpc_main);
    return true;
}();

}  // namespace
