// SPDX-License-Identifier: MIT
#pragma once
// The input box: a small modal window at (200, 200) that asks for one line
// of text, with an edit field and the buttons "Ok" and "Cancel". It runs its
// own polling loop and returns when the user has decided:
// - "Ok" or the window's close box: the text the edit field last committed
//   (typing and then clicking "Ok" commits first, as the click lies outside
//   the field); the box is erased by repainting the desktop;
// - "Cancel": the empty text, at once; the box stays on the screen and the
//   caller repaints.
// The box draws over a freshly painted desktop, so the caller's windows are
// gone until it redraws them. Keys reach the edit field only while its own
// editing loop runs: Enter or Esc end the editing, not the box. Keys still
// waiting when the box closes (typed while no editing loop ran) are
// dropped, so none reaches the caller.

#include <cstdint>
#include <string>
#include <string_view>

namespace qox::widgets {

// Where the box always opens, whatever the screen size, and its size.
inline constexpr int16_t kInputBoxX = 200, kInputBoxY = 200;
// The box's width and height, in pixels.
inline constexpr int16_t kInputBoxWidth = 220, kInputBoxHeight = 110;

// Paints the desktop, opens the box titled title and runs it until the user
// decides, as the rules above say: returns the committed text (up to 255
// characters) for "Ok" or the close box, the empty text for "Cancel". The
// box can be moved meanwhile.
std::string InputBox(std::string_view title);

}  // namespace qox::widgets
