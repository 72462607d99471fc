// SPDX-License-Identifier: MIT
#include "widgets/widgets.h"

#include "widgets/edit_field.h"

namespace qox::widgets {

void reset_state() { reset_edit_field_state(); }

}  // namespace qox::widgets
