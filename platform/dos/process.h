// SPDX-License-Identifier: MIT
#pragma once
// The process and environment services of DOS programs: the environment,
// and running another program synchronously (Exec, DosExitCode).
//
// The environment is the host's. A program is named by a DOS path, found
// through the drive map (see files.h), or by an absolute host path
// (starting with "/"); it gets exactly the arguments given, each as one
// argument, blanks kept. It starts in the current directory of the current
// drive with this program's environment, where QOX_DRIVE_A ... QOX_DRIVE_Z
// and QOX_CURRENT_DRIVE are replaced by this program's drives, so that it
// sees the same drives. execute() returns once it has ended.
//
// Errors, as DOS numbers them: kFileNotFound when there is no file of that
// name (kPathNotFound when a directory on the way is missing or the drive
// is not mapped), kAccessDenied for a directory, a file that may not be run
// or a name leaving its drive, kBadFormat for a file that is no program,
// kNotEnoughMemory when no process can be made. The program's own result is
// last_exit_code(), not an error.
//
// In a program that ends on signals itself (start_program's handlers) the
// child runs in a process group of its own, with what it starts. An end
// signal for this program while it runs (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) is passed on to that group, which has half a second to end
// before it is killed; once it has been waited for, this program ends with
// 128 + the signal's number. Elsewhere the child shares this program's
// group.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"

namespace platform::dos {

// GetEnv: the value of the host's variable; empty when it is not set.
std::string get_env(std::string_view name);

// Exec: runs program with arguments and waits for it to end (see above for
// how it is found and started, and for the errors).
Error execute(std::string_view program, const std::vector<std::string>& arguments);
// DosExitCode: the exit status of the program execute() last ran; 128 plus
// the signal's number when a signal ended it; 0 before any.
int last_exit_code();
// Kills the group of the program execute() is waiting for, if any; safe in
// a signal handler. For a program's hard end (see start_program).
void kill_running_program();

// Programs that run inside this process, for a host that has no processes
// of its own (the browser build): execute() runs the one registered under a
// program's DOS name, as expand_path gives it ("C:\\COMMAND.COM"), when a
// file of that name exists, instead of starting a host process. It gets
// the arguments, the drives, the current drive and directories; what it
// changes of these is undone when it returns, as a child's changes would
// never reach its parent. Its result is last_exit_code().
using ProgramMain = std::function<int(const std::vector<std::string>& arguments)>;
// Registers main as the program of that DOS name (any case, made full as
// expand_path makes it); a name registered again is replaced, and a null
// main removes it.
void register_program(std::string_view dos_name, ProgramMain main);

}  // namespace platform::dos
