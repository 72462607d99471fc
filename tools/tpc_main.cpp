// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "tools/tool_options.h"
#include "tools/tpc.h"

// Lets standard_options answer --help and --version, which end the process there, then hands the
// arguments without the program name to tpc_main, whose result becomes the exit status.
int main(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: tpc [OPTIONS] SOURCE[.PAS]\n"
        "A stand-in for the Turbo Pascal command-line compiler, for trying the\n"
        "installer: it writes NAME.TPU (a unit) or NAME.EXE beside the source and\n"
        "records its command line in QOX_TPC_LOG (TPC.LOG).\n");
    return qox_tools::tpc_main(std::vector<std::string>(argv + 1, argv + argc));
}
