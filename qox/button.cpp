// SPDX-License-Identifier: MIT
#include "qox/button.h"

#include <cstring>

#include "graphics/draw.h"
#include "qox/fx.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace qox {
namespace {

using mousei::MouseDown;
using mousei::MouseHide;
using mousei::MouseShow;

constexpr int kCharWidth = 8;
constexpr int kLabelNearHeight = 10;
constexpr int kLabelEraseAbove = 1, kLabelEraseBelow = 13;

// strnlen stops at the limit, so a caption with no terminator in its first 255 characters is not
// read beyond them.
std::string_view caption_text(const char* caption) {
    if (!caption) return {};
    return {caption, strnlen(caption, kMaxCaptionLength)};
}

}  // namespace

void Button::Init(int16_t offset_x, int16_t offset_y, int16_t width, int16_t height, const char* caption,
                  const Window& parent) {
    OffsetX = offset_x;
    OffsetY = offset_y;
    BtnX = to_coord(offset_x + parent.X);
    BtnY = to_coord(offset_y + parent.Y);
    BtnWidth = width;
    BtnHeight = height;
    Caption = caption;
    Pressed = false;
    HoldMode = 0;
}

void Button::Draw() {
    const Theme& t = theme();
    // Swapping the light and dark shades is all that makes the face look sunken, so Pressed must
    // be set before Draw runs.
    const uint16_t c1 = Pressed ? t.DarkShad : t.LightShad;
    const uint16_t c2 = Pressed ? t.LightShad : t.DarkShad;
    const int16_t right = to_coord(BtnX + BtnWidth), bottom = to_coord(BtnY + BtnHeight);
    MouseHide();
    video::FillBox(BtnX, BtnY, right, bottom, t.BTNFace);
    fx::DrawRoundFrame(BtnX, BtnY, right, bottom, c1, c2);
    const std::string_view caption = caption_text(Caption);
    // Centred for 8-pixel characters; / truncates toward zero.
    TextX = to_coord(BtnX + BtnWidth / 2 - 4 * static_cast<int>(caption.size()));
    // Half of an 8-pixel character height comes off the middle: BtnY 100 and BtnHeight 20 give
    // 106.
    TextY = to_coord(BtnY + BtnHeight / 2 - 4);
    vesa256::MoveTo(TextX, TextY);
    video::SetTextColor(static_cast<uint8_t>(t.BTNFont));
    video::OutText(caption);
    MouseShow();
}

void Button::MoveWindow(int16_t x, int16_t y) {
    MouseHide();
    // The old rectangle is filled while BtnX and BtnY still describe it; once they change, its
    // place is lost.
    video::FillBox(BtnX, BtnY, to_coord(BtnX + BtnWidth), to_coord(BtnY + BtnHeight), theme().BKColor);
    BtnX = x;
    BtnY = y;
    Draw();
    MouseShow();
}

// Draws at the new place only. The old face is not erased here, unlike in MoveWindow, so the
// window behind it has to be repainted by the caller first.
void Button::FollowParent(const Window& parent) {
    BtnX = to_coord(OffsetX + parent.X);
    BtnY = to_coord(OffsetY + parent.Y);
    Draw();
}

bool Button::pointer_inside() const {
    return mousei::MouseIn(BtnX, BtnY, to_coord(BtnX + BtnWidth), to_coord(BtnY + BtnHeight));
}

// Each step sees what the one before left, and every test reads the mouse
// afresh.
bool Button::Clicked() { return HoldMode == kHoldWhileDown ? clicked_while_held() : clicked_on_release(); }

// Pressed carries the click from one poll to the next: one call sees the press and sets it, a
// later one sees the button up and reports the click.
bool Button::clicked_on_release() {
    bool result = false;
    if (MouseDown() && !Pressed && pointer_inside()) {
        Pressed = true;
        Draw();
    }
    // Sliding off is handled before the button-up test. It clears Pressed, so letting go outside
    // the face does not count as a click.
    if (Pressed && !pointer_inside()) Release();
    if (Pressed && !MouseDown()) {
        Release();
        result = true;
    }
    return result;
}

bool Button::clicked_while_held() {
    bool result = false;
    if (MouseDown() && !Pressed && pointer_inside()) {
        Pressed = true;
        result = true;
        Draw();
    }
    if (Pressed && !pointer_inside()) {
        Release();
        result = false;
    }
    if (Pressed && !MouseDown()) {
        Release();
        result = false;
    }
    // Makes later polls of the same hold true, since the first test sets the result only on the
    // poll that starts the press.
    if (MouseDown() && Pressed && pointer_inside()) result = true;
    return result;
}

void Button::ShowHeld() {
    if (!Pressed) {
        Pressed = true;
        Draw();
    }
    // With the mouse button down the face stays sunken, and a later Clicked or Release has to
    // raise it.
    if (Pressed && !MouseDown()) Release();
}

void Button::Release() {
    Pressed = false;
    Draw();
}

void Label::Init(int16_t offset_x, int16_t offset_y, uint16_t text_color, uint16_t tag, std::string_view text,
                 const Window& parent) {
    OffsetX = offset_x;
    OffsetY = offset_y;
    LabelX = to_coord(parent.X + offset_x);
    LabelY = to_coord(parent.Y + offset_y);
    TextWidth = static_cast<uint16_t>(kCharWidth * std::min(text.size(), kMaxCaptionLength));
    Text = text;
    TextColor = text_color;
    Tag = tag;
}

void Label::Draw() {
    const int n = static_cast<int>(Text.size());
    // Hidden only when a 16 x 16 pointer image could overlap the text.
    if (mousei::MouseNear(LabelX, LabelY, to_coord(LabelX + kCharWidth * n), to_coord(LabelY + kLabelNearHeight)))
        MouseHide();
    Erase();
    video::SetTextColor(static_cast<uint8_t>(TextColor));
    video::OutTextXY(LabelX, LabelY, Text.view());
    MouseShow();
}

void Label::FollowParent(const Window& parent) {
    LabelX = to_coord(OffsetX + parent.X);
    LabelY = to_coord(OffsetY + parent.Y);
    Draw();
}

// The width comes from the Text held now, so erase before assigning a shorter one: 10 characters
// cover 80 pixels, 4 only 32. The box reaches past the text line above and below: LabelY 50 fills
// from 49 to 63.
void Label::Erase() {
    const int n = static_cast<int>(Text.size());
    video::FillBox(LabelX, to_coord(LabelY - kLabelEraseAbove), to_coord(LabelX + kCharWidth * n),
                   to_coord(LabelY + kLabelEraseBelow), theme().WinColor);
}

std::string IntToStr(int16_t n) { return std::to_string(n); }

}  // namespace qox
