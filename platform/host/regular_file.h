// SPDX-License-Identifier: MIT
#pragma once
// Opening a host file to read it whole, for the readers that take a path
// from the user (the input script, the tools' inputs): without blocking,
// and only a regular file. A FIFO would wait for a writer for ever, a
// device could give bytes without end, and a directory fails only at the
// first read, so each is refused at the open with a reason.

#include <cstdio>
#include <string>

namespace platform::host {

// The file opened for reading in binary; nullptr for anything but a regular
// file, with why saying what it is instead, as a user reads it: "it is a
// FIFO, not a file", "it is a directory, not a file", or the host's own
// words ("No such file or directory").
std::FILE* open_regular_file(const std::string& path, std::string& why);

}  // namespace platform::host
