// SPDX-License-Identifier: MIT
#pragma once
// The window's two child widgets: the push button, a rounded bevelled face
// with a centred caption that reports clicks when polled, and the label, a
// line of text on the window colour. Both keep their offset from the parent
// window and take their screen position from it in Init and FollowParent;
// they derive from Window only for its operation table and leave its fields
// unused.
//
// Edge cases:
// - The caption is the caller's text, not a copy. A null caption counts as
//   empty, and no more than its first 255 characters are read: they are what
//   is shown and what it is centred by.
// - A label's Text holds at most 50 characters; longer texts are cut when
//   they are assigned.

#include <cstdint>
#include <string>
#include <string_view>

#include "qox/window.h"

namespace qox {

// The most characters of a button's caption that are read and shown.
inline constexpr std::size_t kMaxCaptionLength = 255;
// The most characters a label's Text holds.
inline constexpr std::size_t kMaxLabelLength = 50;
// HoldMode value for a button that is true while held.
inline constexpr uint8_t kHoldWhileDown = 1;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A push button inside a window: a BTNFace face in a rounded frame with a
// centred caption in BTNFont, drawn sunken while pressed. Poll Clicked from
// the main loop.
//
// Slot order: it overrides Window's slots 0 (Draw) and 1 (MoveWindow);
// slots 2 to 7 act on the unused Window part. Its own virtual operations
// take slots 8 to 11 in declaration order: FollowParent, Clicked, ShowHeld,
// Release.
class Button : public Window {
public:
    int16_t BtnX = 0;  // the left edge, screen pixels
    int16_t BtnY = 0;  // the top edge, screen pixels
    int16_t BtnWidth = 0;   // the right edge, BtnX + BtnWidth, is drawn
    int16_t BtnHeight = 0;  // the bottom edge, BtnY + BtnHeight, is drawn
    const char* Caption = nullptr;  // the caller's text, not a copy; it must outlive the button
    int16_t OffsetX = 0;  // BtnX less the parent's X
    int16_t OffsetY = 0;  // BtnY less the parent's Y
    bool Pressed = false;  // drawn pressed (sunken)
    int16_t TextX = 0;  // where the last Draw put the caption's left edge
    int16_t TextY = 0;  // where the last Draw put the caption's top
    uint8_t HoldMode = 0;  // kHoldWhileDown: Clicked is true while held; else once, on release

    // Draws the button at BtnX, BtnY, raised or (Pressed) sunken, the
    // caption centred for 8-pixel characters. Hides the pointer meanwhile.
    void Draw() override;
    // Fills the button's rectangle with BKColor (the desktop colour) and
    // draws it again with its top-left corner at (x, y). The offsets stay.
    void MoveWindow(int16_t x, int16_t y) override;

    // Takes its position from the parent's corner plus the offsets, and
    // draws itself there (after the parent moved or was resized).
    virtual void FollowParent(const Window& parent);
    // Polls the button. Normally: a press on it shows it pressed, and true
    // comes once, when the button is released over it (sliding off first
    // cancels). With HoldMode kHoldWhileDown: true on every poll while the
    // button is held down over it.
    virtual bool Clicked();
    // Draws the button pressed; when the left mouse button is up, Release
    // follows at once, so a key that stands for the button shows a short
    // press.
    virtual void ShowHeld();
    // Shows the button raised and not pressed.
    virtual void Release();

    // Position from the parent's corner plus the offsets; keeps caption as
    // a reference. Draws nothing and leaves the Window fields alone.
    void Init(int16_t offset_x, int16_t offset_y, int16_t width, int16_t height, const char* caption,
              const Window& parent);

private:
    bool pointer_inside() const;
    bool clicked_on_release();
    bool clicked_while_held();
};

// A line of text in a window, on the window colour.
//
// Slot order: it overrides Window's slot 0 (Draw) and adds no virtual
// operations of its own.
class Label : public Window {
public:
    int16_t LabelX = 0;  // the text's left edge, screen pixels
    int16_t LabelY = 0;  // the text line; the text's origin lies 2 pixels above
    BoundedString<kMaxLabelLength> Text;  // the text, assigned by Init or the program
    uint16_t TextColor = 0;  // palette index of the text (low 8 bits used)
    int16_t OffsetX = 0;  // LabelX less the parent's X
    int16_t OffsetY = 0;  // LabelY less the parent's Y
    uint16_t TextWidth = 0;  // 8 x the length of Init's text, for the program
    uint16_t Tag = 0;        // for the program

    // Erases the text's extent (Erase) and draws Text in TextColor; hides
    // the pointer only when it could overlap the text, and shows it
    // afterwards in any case.
    void Draw() override;

    // Position from the parent's corner plus the offsets, the text (cut to
    // 50 characters), its colour and the program's tag. Draws nothing.
    void Init(int16_t offset_x, int16_t offset_y, uint16_t text_color, uint16_t tag, std::string_view text,
              const Window& parent);
    // Takes its position from the parent's corner plus the offsets and
    // draws itself there.
    void FollowParent(const Window& parent);
    // Fills the current text's extent with WinColor; leaves the pointer to
    // the caller.
    void Erase();
};

#pragma GCC diagnostic pop

// The decimal text of n, with a leading "-" for negatives.
std::string IntToStr(int16_t n);

}  // namespace qox
