// SPDX-License-Identifier: MIT
#include "platform/hardware/host_link.h"

#include <utility>

namespace platform::host {
namespace {

struct Holder {
    std::unique_ptr<Backend> active;
    // The backend replaced last lives on until the next replacement, so that
    // one replaced from inside its own call (a test step, a device hook)
    // is not destroyed under that call.
    std::unique_ptr<Backend> retired;
};

Holder& holder() {
    static Holder h;
    return h;
}

}  // namespace

Backend& backend() {
    Holder& h = holder();
    if (!h.active) h.active = make_default_backend();
    return *h.active;
}

void set_backend(std::unique_ptr<Backend> next) {
    Holder& h = holder();
    h.retired = std::exchange(h.active, std::move(next));
}

}  // namespace platform::host
