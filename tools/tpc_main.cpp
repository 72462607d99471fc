/*
 * Passes the words after the program name to tpc_main.
 */
#include <string>
#include <vector>

#include "tools/tpc.h"

int main(int argc, char** argv) {
    return qox_tools::tpc_main(std::vector<std::string>(argv + 1, argv + argc));
}
