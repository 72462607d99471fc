// SPDX-License-Identifier: MIT
#include "qox/window.h"

#include "graphics/draw.h"
#include "graphics/image.h"
#include "qox/fx.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace qox {
namespace {

using mousei::MouseDown;
using mousei::MouseHide;
using mousei::MouseShow;

// Close box: a 16 x 16 square, 20 pixels left of the right edge and 5 down.
constexpr int kCloseBoxInset = 20;
constexpr int kCloseBoxTop = 5;
constexpr int kCloseBoxSize = 15;  // last pixel, from the first
constexpr int kTitleBarBottom = 25;
constexpr int kFrameTop = 26;
constexpr int kMoveZoneBottom = 22;
constexpr int kResizeZoneInside = 6;
constexpr int kResizeZoneOutside = 2;
constexpr uint16_t kTitleShadow = 17;
constexpr uint16_t kCrossColor = 15;
constexpr uint8_t kBandTextColor = 15;
constexpr uint8_t kBandColor = 255;
// The drag bands: drawing them twice restores the screen in both modes.
constexpr uint8_t kMoveBandStyle = 2;    // dotted, exclusive or
constexpr uint8_t kResizeBandStyle = 4;  // dashed, exclusive or, colours complemented
constexpr uint8_t kBandRestStyle = 2;

constexpr const char* kMoveCursor = ".\\move.pcx";
constexpr const char* kResizeCursor = ".\\resize.pcx";
constexpr const char* kNormalCursor = ".\\normal.pcx";

// MouseIn with bounds that may lie outside the 16-bit range.
bool pointer_inside(int x1, int y1, int x2, int y2) {
    return mousei::MouseIn(to_coord(x1), to_coord(y1), to_coord(x2), to_coord(y2));
}

struct Band {
    int x, y, width, height;
};

void draw_band(const Band& band) {
    vesa256::Bar(to_coord(band.x), to_coord(band.y), to_coord(band.x + band.width), to_coord(band.y + band.height));
}

// The rubber-band loop of both drags: the band is drawn in style and mode
// while the button is held, and each time the pointer has moved from
// (mx, my) follow(band, px, py, mx, my) changes the band and sets the
// position the next motion counts from. Ends with the band erased, the line
// style back to its rest and the pointer hidden.
template <typename Follow>
void drag_band(uint8_t style, vesa256::ImageMode mode, Band& band, Follow follow) {
    video::SetTextColor(kBandTextColor);
    vesa256::SetLineStyle(kBandColor, style, 1, mode);
    int16_t mx = mousei::MouseX(), my = mousei::MouseY();
    MouseHide();
    draw_band(band);
    MouseShow();
    while (MouseDown()) {
        // One read per pass, so motion that arrives between two reads is
        // not lost between the band and the pointer.
        const int16_t px = mousei::MouseX(), py = mousei::MouseY();
        if (px == mx && py == my) continue;
        MouseHide();
        draw_band(band);
        follow(band, px, py, mx, my);
        draw_band(band);
        MouseShow();
    }
    MouseHide();
    draw_band(band);
    vesa256::SetLineStyle(kBandColor, kBandRestStyle, 1, vesa256::ModeCopy);
}

void switch_cursor(const char* name) {
    MouseHide();
    mousei::SetCursorFile(name);
    MouseShow();
}

}  // namespace

void Window::Init(int16_t x, int16_t y, int16_t width, int16_t height, std::string_view title, int16_t min_width,
                  int16_t min_height) {
    X = x;
    Y = y;
    Width = width;
    Height = height;
    std::string titled(title.substr(0, kMaxTitleLength));
    titled += ' ';
    Title = titled;
    MinWidth = min_width;
    MinHeight = min_height;
    ResizeCursorOn = false;
    Open = false;
    CloseX = kNoCloseBox;
    CloseY = kNoCloseBox;
}

void Window::CopyFrom(const Window& source) {
    const std::string title = source.Title.str();
    Init(source.X, source.Y, source.Width, source.Height, title, source.MinWidth, source.MinHeight);
}

void Window::Done() {
    Open = false;
    MouseHide();
    video::PaintDesktop();
    MouseShow();
}

void Window::Draw() {
    CloseX = to_coord(X + Width - kCloseBoxInset);
    CloseY = to_coord(Y + kCloseBoxTop);
    Open = true;
    const Theme& t = theme();
    const int16_t right = to_coord(X + Width), bottom = to_coord(Y + Height);
    MouseHide();
    fx::DrawTitleBar(X, Y, right, to_coord(Y + kTitleBarBottom));
    video::FillBox(X, to_coord(Y + kFrameTop + 1), right, bottom, t.WinColor);
    fx::DrawBevel(X, to_coord(Y + kFrameTop), right, bottom, t.LightShad, t.DarkShad);
    fx::DrawShadowText(to_coord(X + 6), to_coord(Y + 7), Title.view(), kTitleShadow, t.FontColor);
    const int16_t cx = CloseX, cy = CloseY;
    const int16_t cx2 = to_coord(cx + kCloseBoxSize), cy2 = to_coord(cy + kCloseBoxSize);
    video::FillBox(cx, cy, cx2, cy2, t.TBColor);
    draw_close_box(false);
    fx::DrawCross(cx, cy, cx2, cy2, kCrossColor);
    MouseShow();
}

// The bevels only: the pressed look swaps their colours over the same face
// and cross.
void Window::draw_close_box(bool pressed) const {
    const int cx = CloseX, cy = CloseY, cx2 = cx + kCloseBoxSize, cy2 = cy + kCloseBoxSize;
    const uint16_t outer_light = pressed ? 0 : 39, outer_dark = pressed ? 39 : 0;
    const uint16_t inner_light = pressed ? 19 : 33, inner_dark = pressed ? 33 : 19;
    fx::DrawBevel(to_coord(cx), to_coord(cy), to_coord(cx2), to_coord(cy2), outer_light, outer_dark);
    fx::DrawBevel(to_coord(cx + 1), to_coord(cy + 1), to_coord(cx2 - 1), to_coord(cy2 - 1), inner_light, inner_dark);
}

void Window::MoveWindow(int16_t x, int16_t y) {
    X = x;
    Y = y;
    Window::Done();
    Window::Draw();
}

bool Window::IsOpen() { return Open; }

bool Window::pointer_in_close_zone() const {
    return pointer_inside(CloseX, CloseY, CloseX + kCloseBoxSize, CloseY + kCloseBoxSize);
}

bool Window::pointer_in_move_zone() const {
    return pointer_inside(X, Y, X + Width, Y + kMoveZoneBottom) && !pointer_in_close_zone();
}

bool Window::pointer_in_resize_zone() const {
    const int right = X + Width, bottom = Y + Height;
    return pointer_inside(right - kResizeZoneInside, bottom - kResizeZoneInside, right + kResizeZoneOutside,
                          bottom + kResizeZoneOutside);
}

bool Window::pointer_in_click_zone() const { return pointer_inside(X, Y, X + Width, Y + Height); }

bool Window::PollMove() {
    if (!Open || pointer_in_close_zone() || !pointer_in_move_zone() || !MouseDown()) return false;
    switch_cursor(kMoveCursor);
    const bool moved = Window::DragMove();
    switch_cursor(kNormalCursor);
    return moved;
}

bool Window::DragMove() {
    if (!Open) return false;
    Band band{X, Y, Width, Height};
    drag_band(kMoveBandStyle, vesa256::ModeXor, band, [](Band& b, int16_t px, int16_t py, int16_t& mx, int16_t& my) {
        b.x = to_coord(b.x + (px - mx));
        b.y = to_coord(b.y + (py - my));
        mx = px;
        my = py;
    });
    const bool moved = band.x != X || band.y != Y;
    if (moved) Window::MoveWindow(to_coord(band.x), to_coord(band.y));
    MouseShow();
    return moved;
}

bool Window::PollResize() {
    if (!Open) return false;
    if (pointer_in_resize_zone()) {
        if (!ResizeCursorOn) {
            ResizeCursorOn = true;
            switch_cursor(kResizeCursor);
        }
        if (MouseDown()) {
            Window::DragResize();
            return true;
        }
        return false;
    }
    if (ResizeCursorOn) {
        switch_cursor(kNormalCursor);
        ResizeCursorOn = false;
    }
    return false;
}

void Window::DragResize() {
    if (!Open) return;
    Band band{X, Y, Width, Height};
    drag_band(kResizeBandStyle, vesa256::ModeXorNot, band,
              [this](Band& b, int16_t px, int16_t py, int16_t& mx, int16_t& my) {
                  b.width = to_coord(b.width + (px - mx));
                  b.height = to_coord(b.height + (py - my));
                  // Back to where the pointer was, so it cannot run ahead of
                  // a corner held at the minimum size.
                  if (b.width < MinWidth) {
                      b.width = MinWidth;
                      mousei::SetMouseX(mx);
                  }
                  if (b.height < MinHeight) {
                      b.height = MinHeight;
                      mousei::SetMouseY(my);
                  }
                  mx = mousei::MouseX();
                  my = mousei::MouseY();
              });
    Width = to_coord(band.width);
    Height = to_coord(band.height);
    Window::Done();
    Window::Draw();
}

bool Window::PollClick() { return Open && MouseDown() && pointer_in_click_zone(); }

// Works on the box of the last Draw, open or not.
bool Window::PollClose() {
    if (!pointer_in_close_zone() || !MouseDown()) return false;
    MouseHide();
    draw_close_box(true);
    MouseShow();
    bool shown_pressed = true;
    for (;;) {
        const bool down = MouseDown();
        const bool inside = pointer_in_close_zone();
        if (inside != shown_pressed) {
            MouseHide();
            draw_close_box(inside);
            MouseShow();
            shown_pressed = inside;
        }
        if (!down) break;
    }
    if (!shown_pressed) return false;
    Window::Done();
    return true;
}

}  // namespace qox
