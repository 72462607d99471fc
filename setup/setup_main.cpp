// SPDX-License-Identifier: MIT
#include "setup/setup.h"

int main() { return setup::run(); }
