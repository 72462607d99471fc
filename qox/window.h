// SPDX-License-Identifier: MIT
#pragma once
// The window: a framed rectangle with a shaded title bar, a title, a close
// box and a client area, moved by dragging its title bar and resized by
// dragging its bottom-right corner. Programs draw it once and call its polls
// from their main loop; erasing is repainting the whole desktop.
//
// Window is also the base of every widget. Its eight virtual operations are
// declared first and in this order (Draw, MoveWindow, DragResize, IsOpen,
// PollMove, PollResize, PollClick, PollClose), so they take table slots 0
// to 7 in every derived type, which adds its own from slot 8 on. For the same reason there
// is no virtual destructor: it would take slots of its own. Windows and
// widgets are program variables, never deleted through a base pointer.
// Derived types silence -Wnon-virtual-dtor the way this header does.
//
// Edge cases:
// - CloseX and CloseY are kNoCloseBox until the first Draw (Init sets them
//   back), so PollClose on a window that was never drawn matches no pointer
//   position: its strict zone would lie at -32767..-32754.
// - Coordinates that leave the 16-bit range (X + Width, a drag far off the
//   screen, a resize past 32767) stop at its ends instead of wrapping.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qox {

// Text of at most Capacity characters: whatever is assigned is cut to fit,
// so no program can make a field longer than its limit.
template <std::size_t Capacity>
class BoundedString {
public:
    BoundedString() = default;
    // The first Capacity characters of text.
    BoundedString(std::string_view text) { assign(text); }
    // Replaces the text with the first Capacity characters of text (which
    // may be a view of this string).
    BoundedString& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    std::size_t size() const { return length_; }  // characters held, 0 to Capacity
    bool empty() const { return length_ == 0; }  // whether no character is held
    static constexpr std::size_t capacity() { return Capacity; }  // the most characters held
    const char* c_str() const { return chars_.data(); }  // the text, zero-terminated
    std::string_view view() const { return {chars_.data(), length_}; }  // the text, without the terminator
    operator std::string_view() const { return view(); }  // the text, as view()
    std::string str() const { return std::string(view()); }  // a copy of the text

    // Whether the text equals b, character for character.
    friend bool operator==(const BoundedString& a, std::string_view b) { return a.view() == b; }

private:
    void assign(std::string_view text) {
        // Copy through a temporary: text may be a view of this very string.
        std::array<char, Capacity + 1> next{};
        length_ = std::min(text.size(), Capacity);
        std::copy_n(text.data(), length_, next.data());
        chars_ = next;
    }

    std::array<char, Capacity + 1> chars_{};
    std::size_t length_ = 0;
};

// The most characters of a title Init keeps, before the blank it appends.
inline constexpr std::size_t kMaxTitleLength = 50;
// CloseX and CloseY of a window not drawn since Init: no close box.
inline constexpr int16_t kNoCloseBox = -32768;

// The 16-bit coordinate nearest to v.
constexpr int16_t to_coord(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A framed window on the desktop, and the base of every widget. Set it up
// with Init, show it with Draw, and call its polls from the main loop; each
// poll looks at the pointer and the left button once and returns at once
// unless a drag or a press is under way. Coordinates are absolute screen
// pixels, in the 16-bit range.
//
// Slot order: the eight virtual operations (Draw, MoveWindow, DragResize,
// IsOpen, PollMove, PollResize, PollClick, PollClose) are declared first and
// in this order, so they take table slots 0 to 7 in every widget derived
// from Window, whose own virtual operations follow from slot 8 on. The
// layout is part of the interface: a widget compiled against these headers
// (in this tree or in another project) finds each operation at its slot.
// Keep the order when editing, and add no virtual destructor (it would
// take slots).
class Window {
public:
    int16_t X = 0;  // the left edge, screen pixels
    int16_t Y = 0;  // the top edge (the title bar's top), screen pixels
    int16_t Width = 0;   // the right edge, X + Width, is drawn
    int16_t Height = 0;  // the bottom edge, Y + Height, is drawn
    BoundedString<kMaxTitleLength> Title;  // the title as shown, Init's blank included
    int16_t MinWidth = 0;  // the narrowest a resize drag makes the window
    int16_t MinHeight = 0;  // the lowest a resize drag makes the window
    bool Open = false;  // drawn and not closed since; polls of a closed window do nothing
    bool ResizeCursorOn = false;  // the resize cursor is shown, the pointer being on the corner
    int16_t CloseX = kNoCloseBox;  // the close box's left edge, set by Draw
    int16_t CloseY = kNoCloseBox;  // the close box's top edge, set by Draw

    // Draws the window at X, Y: the shaded title bar (rows Y to Y + 25) with
    // the title in FontColor and the close box, then the client area
    // (WinColor) in a bevel to X + Width, Y + Height. Marks it open. Hides the
    // pointer while drawing.
    virtual void Draw();
    // Moves the window's top-left corner to (x, y): erases it by repainting
    // the desktop, then draws it there.
    virtual void MoveWindow(int16_t x, int16_t y);
    // The resize drag: while the left button is held, a dashed band follows
    // the pointer from the bottom-right corner, no smaller than MinWidth x
    // MinHeight; on release the window takes the band's size and is drawn
    // again. Nothing for a closed window.
    virtual void DragResize();
    // Whether the window is open (Open).
    virtual bool IsOpen();
    // With the left button down on the title bar (outside the close box):
    // shows the move cursor and drags a dotted band; true when the window
    // was dropped elsewhere and redrawn there (DragMove), false otherwise.
    virtual bool PollMove();
    // Shows the resize cursor while the pointer is on the bottom-right corner
    // (6 pixels inside to 2 outside) and the normal one when it leaves; with
    // the left button down there, runs DragResize and returns true.
    virtual bool PollResize();
    // Whether the left button is down with the pointer inside the open
    // window. Waits for nothing.
    virtual bool PollClick();
    // With the left button down on the close box: shows it pressed while the
    // pointer stays on it and waits for the release. Released on the box,
    // the window is closed (Done) and true returned; elsewhere false. Works
    // on the box of the last Draw, open or not.
    virtual bool PollClose();

    // Stores the geometry and the title with one blank appended (cut to 50
    // characters); closed, nothing drawn.
    void Init(int16_t x, int16_t y, int16_t width, int16_t height, std::string_view title, int16_t min_width,
              int16_t min_height);
    // Init with the source's geometry and title (which so gains a blank).
    void CopyFrom(const Window& source);
    // Closes the window and erases it by repainting the whole desktop.
    void Done();
    // The rubber-band move of PollMove; true when the window moved.
    bool DragMove();

    // Hot zones, all strict: the pointer lies inside the rectangle's edges.

    // On the 16 x 16 close box at CloseX, CloseY.
    bool pointer_in_close_zone() const;
    // On the title bar's top 22 rows, outside the close box.
    bool pointer_in_move_zone() const;
    // On the bottom-right corner, 6 pixels inside to 2 outside.
    bool pointer_in_resize_zone() const;
    // Anywhere on the window, frame included.
    bool pointer_in_click_zone() const;

private:
    void draw_close_box(bool pressed) const;
};

#pragma GCC diagnostic pop

}  // namespace qox
