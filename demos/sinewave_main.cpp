// SPDX-License-Identifier: MIT
#include "demos/sinewave.h"

int main() { return sinewave::run(); }
