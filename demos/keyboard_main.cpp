// SPDX-License-Identifier: MIT
#include "demos/keyboard.h"

int main() { return keyboard::run(); }
