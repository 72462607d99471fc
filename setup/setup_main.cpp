/*
 * Hands control to setup::run and returns its exit code.
 */
#include "setup/setup.h"

int main() { return setup::run(); }
