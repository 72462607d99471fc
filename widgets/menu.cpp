// SPDX-License-Identifier: MIT
#include "widgets/menu.h"

#include <algorithm>

#include "graphics/draw.h"
#include "qox/fx.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace qox::widgets {
namespace {

using mousei::MouseDown;
using mousei::MouseHide;
using mousei::MouseShow;

constexpr int kCharWidth = 8;

int16_t row_top(int16_t list_y, int i) { return to_coord(list_y + kMenuRowHeight * i); }

}  // namespace

void Menu::Init(int16_t offset_x, int16_t list_width, std::string_view caption, const Window& parent) {
    // Must come before Width, which is computed from the stored caption and not from the longer
    // text that may have been passed.
    Caption = caption;
    ListWidth = list_width;
    Left = to_coord(parent.X + offset_x);
    RelativeX = offset_x;
    Top = to_coord(parent.Y + kMenuTop);
    // Leaves 8 pixels on each side of the caption: 4 characters give 4 x 8 + 16 = 48.
    Width = to_coord(kCharWidth * static_cast<int>(Caption.size()) + 16);
    Height = kMenuHeight;
    Pressed = false;
    // Hides earlier items without clearing their texts; selection is left alone too.
    ItemCount = 0;
}

// Drawing and hit-testing loop up to this value and not to ItemCount, which keeps their index
// inside Items.
int Menu::rows() const { return std::clamp<int>(ItemCount, 0, kMaxMenuItems); }

// The count grows by one per call, whatever the index, so items should be added from 0 upward
// without gaps: adding only index 5 gives one row, and that row is item 0.
void Menu::AddItem(int16_t index, std::string_view text) {
    if (index < 0 || index >= kMaxMenuItems) return;
    Items[static_cast<std::size_t>(index)] = text;
    if (ItemCount < kMaxMenuItems) ++ItemCount;
    ListHeight = to_coord(kMenuRowHeight * rows());
}

void Menu::Draw() {
    const Theme& t = theme();
    const int16_t right = to_coord(Left + Width), bottom = to_coord(Top + Height);
    MouseHide();
    if (Pressed) {
        video::FillBox(Left, Top, right, bottom, t.MenuOn);
        fx::DrawBevel(Left, Top, right, bottom, t.DarkShad, t.LightShad);
    } else {
        video::FillBox(Left, Top, right, bottom, t.MenuOff);
        fx::DrawBevel(Left, Top, right, bottom, t.LightShad, t.DarkShad);
    }
    // Centred for 8-pixel characters in a box 15 high: (Left + 8, Top + 3).
    const int n = static_cast<int>(Caption.size());
    vesa256::MoveTo(to_coord(Left + Width / 2 - 4 * n), to_coord(Top + kMenuRowHeight / 2 - 4));
    video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
    video::OutText(Caption.view());
    MouseShow();
}

// Needs ListLeft and ListTop, which PollMenu sets. The frame lies one pixel above and below the
// rows: with ListTop 75 and 4 items the rows span 75 to 135 and the box 74 to 136.
void Menu::DrawDropDown() {
    const Theme& t = theme();
    MouseHide();
    // Computed again because ItemCount is public and may have changed since the last AddItem.
    ListHeight = to_coord(kMenuRowHeight * rows());
    const int16_t x1 = ListLeft, y1 = to_coord(ListTop - 1);
    const int16_t x2 = to_coord(ListLeft + ListWidth), y2 = to_coord(ListTop + ListHeight + 1);
    video::FillBox(x1, y1, x2, y2, t.BTNFace);
    fx::DrawBevel(x1, y1, x2, y2, t.LightShad, t.DarkShad);
    for (int i = 0; i < rows(); ++i) {
        const auto& text = Items[static_cast<std::size_t>(i)];
        video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
        if (text == kMenuSeparator)
            draw_separator(i);
        else
            video::OutTextXY(to_coord(ListLeft + 3), to_coord(row_top(ListTop, i) + 3), text);
    }
    MouseShow();
}

void Menu::draw_separator(int i) {
    const Theme& t = theme();
    // Offset 7 is the middle of a row 15 pixels high.
    fx::DrawDoubleLine(to_coord(ListLeft + 1), to_coord(row_top(ListTop, i) + 7), to_coord(ListWidth - 2), t.DarkShad,
                       t.LightShad);
}

// A highlighted row is sunken with its text one pixel up from the list's;
// a restored one is flat with its text one pixel up and left again.
void Menu::draw_row(int i, bool highlighted) {
    const Theme& t = theme();
    const auto& text = Items[static_cast<std::size_t>(i)];
    MouseHide();
    // A separator looks the same in both states, so it is only drawn again.
    if (text == kMenuSeparator) {
        draw_separator(i);
    } else {
        const int16_t x1 = to_coord(ListLeft + 1), y1 = row_top(ListTop, i);
        const int16_t x2 = to_coord(ListLeft + ListWidth - 1), y2 = to_coord(y1 + kMenuRowHeight);
        video::FillBox(x1, y1, x2, y2, kMenuRowColor);
        if (highlighted) fx::DrawBevel(x1, y1, x2, y2, t.DarkShad, t.LightShad);
        video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
        const int inset = highlighted ? 3 : 2;
        video::OutTextXY(to_coord(ListLeft + inset), to_coord(y1 + inset - 1), text);
    }
    MouseShow();
}

bool Menu::pointer_in_row(int i) const {
    const int16_t y1 = row_top(ListTop, i);
    return mousei::MouseIn(ListLeft, y1, to_coord(ListLeft + ListWidth), to_coord(y1 + kMenuRowHeight));
}

bool Menu::PollMenu() {
    if (!MouseDown()) return false;
    ListLeft = to_coord(Left + 1);
    ListTop = to_coord(Top + Height);
    if (!mousei::MouseIn(Left, Top, to_coord(Left + Width), to_coord(Top + Height))) return false;

    Pressed = true;
    Draw();
    Pressed = false;  // the box stays sunken on the screen until the next Draw
    DrawDropDown();

    int previous = 1;
    bool highlighted = false;  // a row was highlighted in this call
    const auto over_row = [&](int i) { return pointer_in_row(i) && mousei::MouseY() < ListTop + ListHeight; };
    const auto highlight = [&](int i) {
        selection = static_cast<int16_t>(i);
        if (previous != i) draw_row(previous, false);
        draw_row(i, true);
        previous = i;
        highlighted = true;
    };
    // A press chooses the row under it, highlighted yet or not: a touch
    // comes with its place, not after a hover.
    const auto pressed = [&] {
        for (int i = 0; i < rows(); ++i) {
            if (!over_row(i)) continue;
            highlight(i);
            return true;  // the list stays drawn
        }
        return close_on_press(highlighted);
    };
    bool held = true;  // the opening press is still down
    for (;;) {
        // The release is also seen here, so that a list without rows ends
        // with the next press as any other does: outside it, as it has none.
        if (held && !MouseDown()) held = false;
        if (MouseDown() && !held) return pressed();
        for (int i = 0; i < rows(); ++i) {
            if (held && !MouseDown()) held = false;
            if (over_row(i)) {
                highlight(i);
                while (pointer_in_row(i)) {
                    if (held && !MouseDown()) held = false;
                    if (MouseDown() && !held) return true;  // item i chosen; the list stays drawn
                }
            }
            if (MouseDown() && !held) return pressed();
        }
    }
}

// A press on no row closes the list. Outside the list nothing is chosen;
// on a row border the row highlighted in this call stays chosen, and
// without one (a touch, which comes without a hover) nothing is: a
// selection left from an earlier call would run its command again.
bool Menu::close_on_press(bool highlighted) {
    if (!highlighted ||
        !mousei::MouseIn(ListLeft, ListTop, to_coord(ListLeft + ListWidth), to_coord(ListTop + ListHeight)))
        selection = -1;
    CloseMenu();
    return true;
}

int16_t Menu::Reserved(int16_t, int16_t) { return 0; }

void Menu::CloseMenu() {
    MouseHide();
    video::PaintDesktop();
    MouseShow();
}

// The list's own position is not updated here; the next press on the title box does that.
void Menu::FollowParent(const Window& parent) {
    Left = to_coord(parent.X + RelativeX);
    Top = to_coord(parent.Y + kMenuTop);
    Draw();
}

}  // namespace qox::widgets
