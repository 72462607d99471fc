// SPDX-License-Identifier: MIT
#pragma once
// The program's run-time: the exit-handler chain, normal end and halt, the
// fatal run-time errors ("Runtime error N at XXXX:YYYY." and exit code N),
// and the keyboard as programs read it, through the BIOS.
//
// A program's body runs inside run_program(). Halt and run-time errors
// unwind to it by throwing ProgramExit; run_program then runs the exit
// chain the way DOS programs do at their end, prints the run-time error
// message if there was one, and returns the exit code.
//
// A halt or run-time error raised by an exit handler ends that handler
// only; the chain goes on with the next one. The program's exit code stays
// as it was, except that a run-time error in a handler of a program that
// had none yet becomes the program's error (so a failing flush at exit is
// still reported). The first run-time error always wins.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/hardware/registers.h"

namespace platform {

// Run-time error numbers.
enum RuntimeError : int {
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpenFiles = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrDiskRead = 100,
    kErrDiskWrite = 101,
    kErrFileNotOpen = 103,
    kErrNotOpenForInput = 104,
    kErrNotOpenForOutput = 105,
    kErrHeapOverflow = 203,
    kErrInvalidPointer = 204,
};

// Exit codes of the host side, apart from the run-time error numbers.
// No backend can run the program here (no display and no script, or a
// backend that was asked for and is not available).
constexpr int kExitNoBackend = 123;
// Exit code of a program whose scripted input ran out while it still waited.
constexpr int kExitInputExhausted = 124;
// The input script cannot be read or has a malformed line, or a step of it
// could not be carried out (a snap that cannot be written).
constexpr int kExitBadScript = 125;
// The speaker's recording (QOX_WAV) could not be written to its end (a
// full disk): the program is ended when a write fails while it runs, and
// ends with this code when the last write at its end fails.
constexpr int kExitRecordingFailed = 122;
// A text program's terminal has fewer than 80 columns or 25 rows.
constexpr int kExitTerminalTooSmall = 121;

// A handler of the exit chain.
using ExitProc = void (*)();

// The head of the exit chain. A module that hooks it saves the current
// value, installs its own, and reinstates the saved one when its handler
// runs; the chain ends when a handler leaves it null.
ExitProc exit_proc();
// Makes proc the head of the exit chain (null ends it).
void set_exit_proc(ExitProc proc);

// Thrown by halt and run_error to end the program.
struct ProgramExit {
    int code;  // the exit code
};

// Both record the program's end and throw ProgramExit. Outside run_program
// the exception reaches the caller, which is how tests observe them.
[[noreturn]] void halt(int code = 0);
// Ends the program with run-time error code, which becomes its exit code;
// once the exit chain has run, "Runtime error N at SSSS:OOOO." and the
// error's cause are reported.
[[noreturn]] void run_error(int code);
// run_error for a file the DOS layer has no handle of (a file variable that
// is not open, or not for this): its cause names the operation, the file
// and the error's meaning, e.g. "read DATA.TXT: file not open for input",
// or why, when given.
[[noreturn]] void run_file_error(int code, std::string_view operation, std::string_view name,
                                 std::string_view why = {});

// True while the exit chain runs: the program's end is decided.
bool in_exit_chain();

// For a failure of the host found in the exit chain (the end of a
// recording): the program ends with code, unless it already ends with
// another non-zero one.
void fail_at_end(int code);

// Exit code and error of the program that is running or last ran.
int exit_code();
// The run-time error that ended the program, 0 if none.
int error_code();
// Where it was raised: the return address of the call to run_error as an
// offset into the executable image (dladdr), high 16 bits as the segment
// and low 16 bits as the offset, so it is the same in every run of a build.
// 0000:0000 when there was no error or the image cannot be found.
FarPtr error_address();

// What caused the run-time error, when a file operation did: one line
// naming the operation, the file, the DOS error's meaning and the host
// path (see dos::cause_of). Empty when there was no error or it is no
// file's.
const std::string& error_cause();

// Runs body as a whole program: normal end gives code 0; halt and run-time
// errors give theirs. The exit chain always runs, then the message of a
// run-time error is written to the console ("Runtime error N at
// XXXX:YYYY." and a line end), after its cause, if one is known, on
// standard error. Returns the exit code. Any other exception
// leaves run_program after the exit chain and the message. The exit chain
// is not cleared at the start: handlers may be installed before the body.
// Not reentrant.
int run_program(const std::function<void()>& body);

// What a program shows: a graphics program needs a display or a script; a
// text program (the installer) runs on the console alone.
enum class ProgramKind : uint8_t { kGraphics, kText };

// A program's main, the way a DOS program's run-time sets up before its
// first statement: the PC at power-on state (reset_machine), the host
// chosen from the environment (QOX_BACKEND, QOX_SCRIPT, QOX_WAV,
// QOX_RECORD, a display), the handlers that end the program on SIGINT,
// SIGTERM, SIGHUP and SIGQUIT, SIGXFSZ ignored (a write beyond the file
// size limit fails as on a full disk, run-time error 101), and, for a text
// program, the terminal as its console; then run_program(body). When no host can run the program it
// says why on standard error and exits with 123 without running body; a
// text program on a terminal of fewer than 80 columns or fewer than
// text_rows rows (the most its screens use) says so and exits with
// kExitTerminalTooSmall without running body.
// Returns the exit code. Implemented by the host side (platform/host/),
// which programs never include.
int start_program(const char* name, const std::function<void()>& body, ProgramKind kind = ProgramKind::kGraphics,
                  int text_rows = 25);

// Waiting-key test and key read, through INT 16h functions 01h and 00h. An
// extended key (ASCII 0) is read as 0 and then its scan code, which the
// run-time keeps for the next read_key. Both are input polls, one BIOS call
// each: they let the host deliver its input first. read_key() waits.
bool key_pressed();
// The next key (waiting for one): its ASCII code, or 0 for an extended key
// and its scan code at the next call. See key_codes.h for the names.
uint8_t read_key();
// Tells the host that a text field takes typed text from now on (true) or
// no longer (false): a host without a keyboard brings up one of its own.
void text_entry(bool editing);

// The end the host asked for (a signal, see start_program), checked as DOS
// checks for Ctrl+Break: halts with 128 + the signal's number when one is
// pending. For pauses and waits that poll no input.
void check_break();

// Back to program start: empty chain, no error, no scan code pending. For
// tests.
void reset_runtime();

}  // namespace platform
