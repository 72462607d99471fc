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
    Caption = caption;
    ListWidth = list_width;
    MenuX = to_coord(parent.X + offset_x);
    OffsetX = offset_x;
    MenuY = to_coord(parent.Y + kMenuTop);
    MenuWidth = to_coord(kCharWidth * static_cast<int>(Caption.size()) + 16);
    MenuHeight = kMenuHeight;
    Pressed = false;
    ItemCount = 0;
}

int Menu::rows() const { return std::clamp<int>(ItemCount, 0, kMaxMenuItems); }

void Menu::AddItem(int16_t index, std::string_view text) {
    if (index < 0 || index >= kMaxMenuItems) return;
    Items[static_cast<std::size_t>(index)] = text;
    if (ItemCount < kMaxMenuItems) ++ItemCount;
    ListHeight = to_coord(kMenuRowHeight * rows());
}

void Menu::Draw() {
    const Theme& t = theme();
    const int16_t right = to_coord(MenuX + MenuWidth), bottom = to_coord(MenuY + MenuHeight);
    MouseHide();
    if (Pressed) {
        video::FillBox(MenuX, MenuY, right, bottom, t.MenuOn);
        fx::DrawBevel(MenuX, MenuY, right, bottom, t.DarkShad, t.LightShad);
    } else {
        video::FillBox(MenuX, MenuY, right, bottom, t.MenuOff);
        fx::DrawBevel(MenuX, MenuY, right, bottom, t.LightShad, t.DarkShad);
    }
    // Centred for 8-pixel characters in a box 15 high: (MenuX + 8, MenuY + 3).
    const int n = static_cast<int>(Caption.size());
    vesa256::MoveTo(to_coord(MenuX + MenuWidth / 2 - 4 * n), to_coord(MenuY + kMenuRowHeight / 2 - 4));
    video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
    video::OutText(Caption.view());
    MouseShow();
}

void Menu::DrawDropDown() {
    const Theme& t = theme();
    MouseHide();
    ListHeight = to_coord(kMenuRowHeight * rows());
    const int16_t x1 = ListX, y1 = to_coord(ListY - 1);
    const int16_t x2 = to_coord(ListX + ListWidth), y2 = to_coord(ListY + ListHeight + 1);
    video::FillBox(x1, y1, x2, y2, t.BTNFace);
    fx::DrawBevel(x1, y1, x2, y2, t.LightShad, t.DarkShad);
    for (int i = 0; i < rows(); ++i) {
        video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
        if (Items[static_cast<std::size_t>(i)] == kMenuSeparator)
            draw_separator(i);
        else
            video::OutTextXY(to_coord(ListX + 3), to_coord(row_top(ListY, i) + 3), Items[static_cast<std::size_t>(i)]);
    }
    MouseShow();
}

void Menu::draw_separator(int i) {
    const Theme& t = theme();
    fx::DrawDoubleLine(to_coord(ListX + 1), to_coord(row_top(ListY, i) + 7), to_coord(ListWidth - 2), t.DarkShad,
                       t.LightShad);
}

// A highlighted row is sunken with its text one pixel up from the list's;
// a restored one is flat with its text one pixel up and left again.
void Menu::draw_row(int i, bool highlighted) {
    const Theme& t = theme();
    const auto& text = Items[static_cast<std::size_t>(i)];
    MouseHide();
    if (text == kMenuSeparator) {
        draw_separator(i);
    } else {
        const int16_t x1 = to_coord(ListX + 1), y1 = row_top(ListY, i);
        const int16_t x2 = to_coord(ListX + ListWidth - 1), y2 = to_coord(y1 + kMenuRowHeight);
        video::FillBox(x1, y1, x2, y2, kMenuRowColor);
        if (highlighted) fx::DrawBevel(x1, y1, x2, y2, t.DarkShad, t.LightShad);
        video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
        const int inset = highlighted ? 3 : 2;
        video::OutTextXY(to_coord(ListX + inset), to_coord(y1 + inset - 1), text);
    }
    MouseShow();
}

bool Menu::pointer_in_row(int i) const {
    const int16_t y1 = row_top(ListY, i);
    return mousei::MouseIn(ListX, y1, to_coord(ListX + ListWidth), to_coord(y1 + kMenuRowHeight));
}

bool Menu::PollMenu() {
    if (!MouseDown()) return false;
    ListX = to_coord(MenuX + 1);
    ListY = to_coord(MenuY + MenuHeight);
    if (!mousei::MouseIn(MenuX, MenuY, to_coord(MenuX + MenuWidth), to_coord(MenuY + MenuHeight))) return false;

    Pressed = true;
    Draw();
    Pressed = false;  // the box stays sunken on the screen until the next Draw
    DrawDropDown();

    int previous = 1;
    bool held = true;  // the opening press is still down
    for (;;) {
        // The release is also seen here, so that a list without rows ends
        // with the next press as any other does.
        if (held && !MouseDown()) held = false;
        if (MouseDown() && !held) return true;
        for (int i = 0; i < rows(); ++i) {
            if (held && !MouseDown()) held = false;
            if (pointer_in_row(i) && mousei::MouseY() < ListY + ListHeight) {
                selection = static_cast<int16_t>(i);
                if (previous != i) draw_row(previous, false);
                draw_row(i, true);
                previous = i;
                while (pointer_in_row(i)) {
                    if (held && !MouseDown()) held = false;
                    if (MouseDown() && !held) return true;  // item i chosen; the list stays drawn
                }
            }
            if (MouseDown() && !held) {
                if (!mousei::MouseIn(ListX, ListY, to_coord(ListX + ListWidth), to_coord(ListY + ListHeight)))
                    selection = -1;
                CloseMenu();
                return true;
            }
        }
    }
}

int16_t Menu::Reserved(int16_t, int16_t) { return 0; }

void Menu::CloseMenu() {
    MouseHide();
    video::PaintDesktop();
    MouseShow();
}

void Menu::FollowParent(const Window& parent) {
    MenuX = to_coord(parent.X + OffsetX);
    MenuY = to_coord(parent.Y + kMenuTop);
    Draw();
}

}  // namespace qox::widgets
