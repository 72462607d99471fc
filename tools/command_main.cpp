/*
 * Passes the arguments after the program's name on to command_main.
 */
#include <string>
#include <vector>

#include "tools/command.h"

int main(int argc, char** argv) {
    return qox_tools::command_main(std::vector<std::string>(argv + 1, argv + argc));
}
