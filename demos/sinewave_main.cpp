/*
 * Runs the sine curve program and passes on its exit code.
 */
#include "demos/sinewave.h"

int main() { return sinewave::run(); }
