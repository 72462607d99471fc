// SPDX-License-Identifier: MIT
#pragma once
// setup, the installer: a text-mode dialogue that copies the library
// sources and the demonstration programs from a source directory into a
// directory of the user's choice and builds them with the user's compiler,
// tpc.exe, through the command interpreter named by COMSPEC.
//
// It runs on the text console (platform/dos/console.h): the host's terminal
// when standard input and output are one, plain lines otherwise. Its
// pauses count in units of about a millisecond (QOX_PAUSE_UNIT_US sets
// another length in microseconds, 1 to 100000, for trying and testing).
//
// Where a directory cannot be created or entered (the install directory,
// its QOX folder, the source's QOX folder, the install directory before
// compiling) it stops at once: after the screen is back in text mode it
// writes "Setup stopped: cannot create directory DIR (DOS error N)." (or
// "enter") and ends with N as its exit code.

namespace setup {

// The whole program, as its main runs it; returns the exit code.
int run();

}  // namespace setup
