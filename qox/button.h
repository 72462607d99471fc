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

inline constexpr std::size_t kMaxCaptionLength = 255;
inline constexpr std::size_t kMaxLabelLength = 50;
// HoldMode value for a button that is true while held.
inline constexpr uint8_t kHoldWhileDown = 1;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Button : public Window {
public:
    int16_t BtnX = 0;
    int16_t BtnY = 0;
    int16_t BtnWidth = 0;   // the right edge, BtnX + BtnWidth, is drawn
    int16_t BtnHeight = 0;  // the bottom edge, BtnY + BtnHeight, is drawn
    const char* Caption = nullptr;
    int16_t OffsetX = 0;
    int16_t OffsetY = 0;
    bool Pressed = false;
    int16_t TextX = 0;
    int16_t TextY = 0;
    uint8_t HoldMode = 0;  // kHoldWhileDown: Clicked is true while held; else once, on release

    // Slots 0 and 1 of Window, overridden; slots 2 to 7 act on the unused
    // Window part.
    void Draw() override;
    void MoveWindow(int16_t x, int16_t y) override;

    // Slots 8 to 11, in this order.
    virtual void FollowParent(const Window& parent);
    virtual bool Clicked();
    virtual void ShowHeld();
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

class Label : public Window {
public:
    int16_t LabelX = 0;
    int16_t LabelY = 0;  // the text line; the text's origin lies 2 pixels above
    BoundedString<kMaxLabelLength> Text;
    uint16_t TextColor = 0;
    int16_t OffsetX = 0;
    int16_t OffsetY = 0;
    uint16_t TextWidth = 0;  // 8 x the length of Init's text, for the program
    uint16_t Tag = 0;        // for the program

    // Slot 0; the label adds no slots.
    void Draw() override;

    void Init(int16_t offset_x, int16_t offset_y, uint16_t text_color, uint16_t tag, std::string_view text,
              const Window& parent);
    void FollowParent(const Window& parent);
    // Fills the current text's extent with WinColor; leaves the pointer to
    // the caller.
    void Erase();
};

#pragma GCC diagnostic pop

// The decimal text of n, with a leading "-" for negatives.
std::string IntToStr(int16_t n);

}  // namespace qox
