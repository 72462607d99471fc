// SPDX-License-Identifier: MIT
#pragma once
// A stand-in for the Turbo Pascal command-line compiler, so that an
// installation can be tried and tested: `tpc [OPTIONS] SOURCE[.PAS]`.
// It records its command line (its arguments joined by one blank, a line
// per run) in the host file QOX_TPC_LOG names, or in TPC.LOG in the current
// directory when that is unset; checks that the source file exists (".PAS"
// added when the name has no extension); and writes an output file beside
// it, NAME.TPU for a source that starts with "unit", NAME.EXE otherwise,
// saying what it was made from. Options are words starting with "-" or "/"
// and are recorded only. Exit status 0 when the output was written, 1 with
// a message otherwise. Names are DOS names on the drives it was given.

#include <string>
#include <vector>

namespace qox_tools {

int tpc_main(const std::vector<std::string>& arguments);

}  // namespace qox_tools
