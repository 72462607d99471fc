// SPDX-License-Identifier: MIT
#include "demos/wobedit.h"

#ifdef __EMSCRIPTEN__
// The page passes no command line, and the browser build's own main
// (web/program_main.cpp) calls one that takes none.
int main() { return qox::wobedit::run(); }
#else
// WOBEdit [FILE.WOB]: the first argument, when there is one, is opened at
// start; any further ones are ignored, as a DOS program ignores them.
int main(int argc, char** argv) { return qox::wobedit::run(argc > 1 ? argv[1] : ""); }
#endif
