// SPDX-License-Identifier: MIT
// The text console in the browser build: the page's terminal widget is
// the console's terminal. What the console writes reaches it through
// standard output (the page takes that byte by byte); the keys typed into
// it wait in the page's queue (Module.qoxTerminalInput) until the program
// reads them, and the program sleeps (Asyncify) while it waits, so the
// page keeps running.
#include <emscripten.h>

#include <memory>
#include <optional>

#include "platform/dos/console.h"
#include "platform/host/terminal.h"

// clang-format off
EM_JS(int, qox_web_terminal_byte, (), {
    const queue = Module.qoxTerminalInput;
    return queue && queue.length > 0 ? queue.shift() & 0xFF : -1;
});
EM_JS(int, qox_web_terminal_waiting, (), {
    const queue = Module.qoxTerminalInput;
    return queue ? queue.length : 0;
});
// clang-format on

namespace platform::host {
namespace {

constexpr unsigned kWaitStepMs = 10;

class WebTerminalHost final : public console::ConsoleHost {
public:
    bool terminal() const override { return true; }
    int read_byte() override {
        for (;;) {
            const int byte = qox_web_terminal_byte();
            if (byte >= 0) return byte;
            emscripten_sleep(kWaitStepMs);
        }
    }
    bool byte_within(int ms) override {
        for (int waited = 0;; waited += static_cast<int>(kWaitStepMs)) {
            if (qox_web_terminal_waiting() > 0) return true;
            if (waited >= ms) return false;
            emscripten_sleep(kWaitStepMs);
        }
    }
};

}  // namespace

// The page's terminal widget is made 80 x 25, the console's size.
std::optional<TerminalSize> terminal_size() { return TerminalSize{console::kColumns, console::kRows}; }

bool attach_terminal() {
    static bool attached = false;
    if (!attached) console::set_host(std::make_unique<WebTerminalHost>());
    attached = true;
    return true;
}

}  // namespace platform::host
