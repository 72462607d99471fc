// SPDX-License-Identifier: MIT
#include "check_box.h"

#include "qox/fx.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace mine {
namespace {

constexpr int kCaptionGap = 8;  // from the box's right edge to the caption
constexpr int kCharWidth = 8;

}  // namespace

// The parent's corner is read here and no reference to it is kept, so the parent needs its
// position first, and a later move reaches the box only through FollowParent.
void CheckBox::Init(int16_t offset_x, int16_t offset_y, std::string_view caption, uint8_t mark,
                    const qox::Window& parent) {
    OffsetX = offset_x;
    OffsetY = offset_y;
    BoxX = qox::to_coord(parent.X + offset_x);
    BoxY = qox::to_coord(parent.Y + offset_y);
    Caption = caption;
    Mark = mark;
    Checked = false;
    Pressed = false;
}

void CheckBox::Draw() {
    const qox::Theme& t = qox::theme();
    // Both edges are inclusive: a box at BoxX 120 ends at 135, 16 pixels in all.
    const int16_t right = qox::to_coord(BoxX + kCheckBoxSize - 1), bottom = qox::to_coord(BoxY + kCheckBoxSize - 1);
    qox::mousei::MouseHide();
    // The fill also wipes the old cross, so a redraw after unchecking needs no separate erase.
    qox::video::FillBox(BoxX, BoxY, right, bottom, t.BTNFace);
    qox::fx::DrawBevel(BoxX, BoxY, right, bottom, t.DarkShad, t.LightShad);
    // The cross keeps 4 pixels from each edge: an X of 8 x 8 in the box.
    if (Checked) qox::fx::DrawCross(BoxX, BoxY, right, bottom, Mark);
    qox::video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
    qox::video::OutTextXY(qox::to_coord(right + kCaptionGap), qox::to_coord(BoxY + 5), Caption.view());
    qox::mousei::MouseShow();
}

// The old place is not erased; the caller repaints what lay under it first.
void CheckBox::FollowParent(const qox::Window& parent) {
    BoxX = qox::to_coord(parent.X + OffsetX);
    BoxY = qox::to_coord(parent.Y + OffsetY);
    Draw();
}

bool CheckBox::pointer_on() const {
    // The gap and caption count as part of the target: with BoxX 120 and "Sound", right is 120 +
    // 15 + 8 + 40 = 183.
    const int right = BoxX + kCheckBoxSize - 1 + kCaptionGap + kCharWidth * static_cast<int>(Caption.size());
    return qox::mousei::MouseIn(qox::to_coord(BoxX - 1), qox::to_coord(BoxY - 1), qox::to_coord(right + 1),
                                qox::to_coord(BoxY + kCheckBoxSize));
}

// Click detection is spread over calls, with Pressed carrying the state between them, so the
// program's loop must keep calling this.
bool CheckBox::Toggled() {
    const bool down = qox::mousei::MouseDown();
    if (!Pressed) {
        Pressed = down && pointer_on();
        return false;
    }
    if (down) return false;
    // Cleared before the pointer test, so a release elsewhere also ends the press.
    Pressed = false;
    if (!pointer_on()) return false;  // released elsewhere: no click
    Checked = !Checked;
    Draw();
    return true;
}

}  // namespace mine
