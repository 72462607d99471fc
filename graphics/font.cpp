#include "graphics/font.h"

namespace vesa256 {

void FreeFont() {
    // No font is loaded until text drawing exists.
}

}  // namespace vesa256
