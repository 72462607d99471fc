// SPDX-License-Identifier: MIT
// The input-script parser on any text: every line either gives steps or an
// error naming its line, and the bounds hold.

#include "fuzz_support.h"
#include "platform/host/script.h"

using namespace qox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::host::Script script = platform::host::parse_script(text, "fuzz.qs");
    check(script.steps.size() <= platform::host::kMaxScriptSteps, "more steps than the bound");
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    for (const platform::host::ScriptError& e : script.errors) {
        check(e.line >= 0 && static_cast<std::size_t>(e.line) <= lines, "an error on a line that is not there");
        check(e.message.starts_with("fuzz.qs:"), "an error that does not name the script");
    }
    return 0;
}
