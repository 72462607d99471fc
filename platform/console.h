#pragma once
// Standard output of the program: messages in text mode and run-time
// errors. Goes to the host's stdout, flushed at every write; tests can
// capture it. A line end is the host's ("\n"), as a text screen on the host
// terminal shows it.

#include <string>
#include <string_view>

namespace platform::console {

void write(std::string_view text);
void write_line(std::string_view text = {});

// While capturing, output is kept (and not written to stdout).
// begin_capture empties the kept text; end_capture stops capturing and
// returns it; captured() is the text kept so far, still there after
// end_capture until the next begin_capture.
void begin_capture();
std::string end_capture();
const std::string& captured();

}  // namespace platform::console
