// SPDX-License-Identifier: MIT
// The browser build has no libpng: snapshots are a developer's tool of the
// native build, and the page shows the screen itself.
#include "platform/host/png_io.h"

namespace platform::png {

bool read_png(const std::string& path, Image&, std::string& error) {
    error = path + ": PNG files are not read in the browser build";
    return false;
}

bool write_indexed_png(const std::string& path, uint32_t, uint32_t, const uint8_t*, const uint8_t*, int,
                       std::string& error) {
    error = path + ": PNG files are not written in the browser build";
    return false;
}

}  // namespace platform::png
