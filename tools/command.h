// SPDX-License-Identifier: MIT
#pragma once
// A command interpreter for the installer: started as `command /C LINE`,
// it runs one command line and ends with a meaningful status, 0 when the
// command succeeded and 1 with a message otherwise, or the status of the
// program it ran. Messages are the command's output (standard output, so
// "> NUL" silences them as it does for COMMAND.COM); a wrong start of the
// interpreter itself is told on standard error.
//
// LINE is a command, optionally followed by "> NUL" (NUL as a DOS name
// gives it: "nul.txt", "C:\DIR\NUL"), which sends the command's output (its
// own and its program's) nowhere; no other redirection is understood.
// Words are separated by blanks.
//   Copy SOURCE [DEST]  copies files: SOURCE is a file, a directory (all
//                       its files) or a name whose last part has the
//                       wildcards "*" and "?" ("*.*", "*.PAS"); DEST is a
//                       directory (the files keep their names), or the new
//                       name of a single file; the current directory when
//                       left out; or a device (NUL: to nothing, CON: to
//                       the screen), which takes every file. Only files
//                       are copied, in byte order of their names. A file is
//                       never copied onto itself.
//   PROGRAM ARGS...     runs the program (a DOS name, ".EXE" or ".COM"
//                       tried after it when it has no extension, or an
//                       absolute host path) with each word as an argument.
// Names are DOS names on the drives the interpreter was given (see
// platform/dos/files.h). With QOX_COMMAND_LOG naming a host file, each run
// appends its arguments to it, joined by one blank, as one line.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qox_tools {

// The interpreter's main: the arguments after the program's name.
int command_main(const std::vector<std::string>& arguments);
// One command line, as after "/C"; messages go to err.
int run_command_line(std::string_view line, std::FILE* err);
int copy_files(std::string_view source, std::string_view destination, std::FILE* out, std::FILE* err);
// DOS wildcard matching of a file name, without regard to case: "*" ends
// its part (name or extension), "?" is any one character or none at the
// part's end; a name without a "." has an empty extension.
bool matches_wildcard(std::string_view pattern, std::string_view name);

}  // namespace qox_tools
