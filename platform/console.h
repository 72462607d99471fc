#pragma once
// Standard output of the program: messages in text mode and run-time
// errors. Goes to the host's stdout; tests can capture it.

#include <string>
#include <string_view>

namespace platform::console {

void write(std::string_view text);
void write_line(std::string_view text = {});

// While capturing, output is kept (and not written to stdout).
void begin_capture();
std::string end_capture();
const std::string& captured();

}  // namespace platform::console
