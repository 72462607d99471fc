/*
 * Starts the icon editor; its exit code becomes the process's.
 */
#include "demos/wobedit.h"

int main() { return qox::wobedit::run(); }
