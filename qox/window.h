#pragma once
// The window: a framed rectangle with a shaded title bar, a title, a close
// box and a client area, moved by dragging its title bar and resized by
// dragging its bottom-right corner. Programs draw it once and call its polls
// from their main loop; erasing is repainting the whole desktop.
//
// Window is also the base of every widget. Its eight virtual operations are
// declared first and in this order, so they take table slots 0 to 7 in every
// derived type, which adds its own from slot 8 on. For the same reason there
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
    BoundedString(std::string_view text) { assign(text); }
    BoundedString& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    static constexpr std::size_t capacity() { return Capacity; }
    const char* c_str() const { return chars_.data(); }
    std::string_view view() const { return {chars_.data(), length_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }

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

inline constexpr std::size_t kMaxTitleLength = 50;
inline constexpr int16_t kNoCloseBox = -32768;

// The 16-bit coordinate nearest to v.
constexpr int16_t to_coord(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Window {
public:
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Width = 0;   // the right edge, X + Width, is drawn
    int16_t Height = 0;  // the bottom edge, Y + Height, is drawn
    BoundedString<kMaxTitleLength> Title;
    int16_t MinWidth = 0;
    int16_t MinHeight = 0;
    bool Open = false;
    bool ResizeCursorOn = false;
    int16_t CloseX = kNoCloseBox;
    int16_t CloseY = kNoCloseBox;

    // Slots 0 to 7, in this order.
    virtual void Draw();
    virtual void MoveWindow(int16_t x, int16_t y);
    virtual void DragResize();
    virtual bool IsOpen();
    virtual bool PollMove();
    virtual bool PollResize();
    virtual bool PollClick();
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
    bool pointer_in_close_zone() const;
    bool pointer_in_move_zone() const;
    bool pointer_in_resize_zone() const;
    bool pointer_in_click_zone() const;

private:
    void draw_close_box(bool pressed) const;
};

#pragma GCC diagnostic pop

}  // namespace qox
