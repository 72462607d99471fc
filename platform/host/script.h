// SPDX-License-Identifier: MIT
#pragma once
// Input scripts: the text form of an InputSequence, as QOX_SCRIPT names it.
// One command a line; blank lines and lines whose first character other
// than blanks is '#' are ignored, and on every line but `type` a '#' after
// a blank starts a comment. Command words and key names are read without
// regard to case. The README's "Scripted runs" describes every command.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/input_steps.h"

namespace platform::host {

// One malformed line of a script, or a file that cannot be read.
struct ScriptError {
    int line = 0;         // 1-based; 0 when the file itself cannot be read
    std::string message;  // "FILE:LINE: what is wrong"
};

// A parsed script: its steps, and what was wrong with it.
struct Script {
    InputSequence steps;  // the steps of the well-formed lines, in order
    std::vector<ScriptError> errors;  // every malformed line, in order
    bool ok() const { return errors.empty(); }  // no line was malformed
};

// Bounds that keep a script's memory small whatever the file holds.
constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;  // the longest script file read
constexpr std::size_t kMaxScriptSteps = 1'000'000;  // the most steps a script gives
// A drag moves at most this many pixels on each axis per step.
constexpr int kDragStepPixels = 4;

// file_name only names the script in messages.
Script parse_script(std::string_view text, std::string_view file_name);
// Reads and parses the file at path.
Script load_script(const std::string& path);

}  // namespace platform::host
