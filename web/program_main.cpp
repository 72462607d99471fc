// SPDX-License-Identifier: MIT
// The browser build's main. Once a program has slept (Asyncify), its
// return from main no longer reaches the page: Emscripten has already
// taken main's first return, at the first sleep, as the program's. So each
// program's own main is compiled as qox_program_main here, and this one
// ends the program through exit, which reports the code to the page.
#include <cstdlib>

int qox_program_main();

int main() { std::exit(qox_program_main()); }
