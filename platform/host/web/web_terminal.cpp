// SPDX-License-Identifier: MIT
// The text console in the browser build: the page's terminal widget is
// the console's terminal. What the console writes reaches it through
// standard output (the page takes that byte by byte); the keys typed into
// it reach the program's worker through the page's channel
// (Module.qoxTerminalInput), and the program blocks there while it waits.
#include <emscripten.h>

#include <memory>
#include <optional>

#include "platform/dos/console.h"
#include "platform/hardware/host_link.h"
#include "platform/host/end_signals.h"
#include "platform/host/terminal.h"
#include "platform/host/web/web_backend.h"

// clang-format off
EM_JS(int, qox_web_terminal_byte, (), {
    if (Module.qoxDrain) Module.qoxDrain();
    const queue = Module.qoxTerminalInput;
    return queue && queue.length > 0 ? queue.shift() & 0xFF : -1;
});
EM_JS(int, qox_web_terminal_waiting, (), {
    if (Module.qoxDrain) Module.qoxDrain();
    const queue = Module.qoxTerminalInput;
    return queue ? queue.length : 0;
});
EM_JS(void, qox_web_terminal_wait, (int ms), {
    if (Module.qoxSleep) Module.qoxSleep(ms);
});
// clang-format on

namespace platform::host {
namespace {

constexpr int kWaitStepMs = 10;

class WebTerminalHost final : public console::ConsoleHost {
public:
    bool terminal() const override { return true; }
    int read_byte() override {
        for (;;) {
            const int byte = qox_web_terminal_byte();
            if (byte >= 0) return byte;
            act_on_end_signal();
            qox_web_terminal_wait(kWaitStepMs);
        }
    }
    bool byte_within(int ms) override {
        for (int waited = 0;; waited += kWaitStepMs) {
            if (qox_web_terminal_waiting() > 0) return true;
            if (waited >= ms) return false;
            act_on_end_signal();
            qox_web_terminal_wait(kWaitStepMs);
        }
    }
};

}  // namespace

// The page's terminal widget is made 80 x 25, the console's size.
std::optional<TerminalSize> terminal_size() { return TerminalSize{console::kColumns, console::kRows}; }

bool attach_terminal() {
    static bool attached = false;
    if (!attached) console::set_host(std::make_unique<WebTerminalHost>());
    set_end_request_source(&page_end_asked);
    attached = true;
    return true;
}

}  // namespace platform::host
