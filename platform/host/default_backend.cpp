// SPDX-License-Identifier: MIT
#include <memory>

#include "platform/hardware/host_link.h"
#include "platform/host/headless/headless_backend.h"

namespace platform::host {

// Supplies a HeadlessBackend, built with its default arguments, as the backend handed to the
// caller.
std::unique_ptr<Backend> make_default_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::host
