// SPDX-License-Identifier: MIT
#pragma once
// CheckBox: a widget of this project's own on the installed QOX, as
// docs/adding-a-widget.md builds it. A 16 x 16 sunken box with a caption to
// its right; a click on either (press and release on it) toggles the mark,
// an X in the colour Mark names.
//
// It derives from qox::Window for the operation table: Window's eight
// virtual operations keep slots 0 to 7 (Draw overridden here), and the two
// declared below take slots 8 and 9, in this order. There is no virtual
// destructor (it would take a slot), so a CheckBox is a program variable,
// never deleted through a Window pointer.

#include <cstdint>
#include <string_view>

#include "qox/window.h"

namespace mine {

inline constexpr int16_t kCheckBoxSize = 16;  // the box's side, edges included
inline constexpr std::size_t kMaxCheckCaption = 40;  // the most characters of a caption

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class CheckBox : public qox::Window {
public:
    int16_t BoxX = 0;  // the box's left edge, screen pixels: parent X + OffsetX
    int16_t BoxY = 0;  // the box's top edge, screen pixels: parent Y + OffsetY
    int16_t OffsetX = 0;
    int16_t OffsetY = 0;
    qox::BoundedString<kMaxCheckCaption> Caption;
    bool Checked = false;
    bool Pressed = false;  // a press on it waits for its release
    uint8_t Mark = 0;      // palette index of the X

    // Slot 0: the box, its mark when Checked, and the caption.
    void Draw() override;

    // Slot 8: the position from the moved parent, then Draw.
    virtual void FollowParent(const qox::Window& parent);
    // Slot 9: true once per click (press and release on the box or its
    // caption), Checked toggled and drawn; false otherwise, at once.
    virtual bool Toggled();

    // Position from the parent's corner plus the offsets; unchecked, the
    // mark in mark. Draws nothing.
    void Init(int16_t offset_x, int16_t offset_y, std::string_view caption, uint8_t mark, const qox::Window& parent);

private:
    bool pointer_on() const;
};

#pragma GCC diagnostic pop

}  // namespace mine
