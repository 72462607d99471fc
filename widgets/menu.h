// SPDX-License-Identifier: MIT
#pragma once
// The drop-down menu: a small title box just below its window's title bar
// that opens a list of items when pressed. The user picks an item with a
// second press; PollMenu then reports true and `selection` holds the item's
// index, or -1 when that press landed outside the list. An item whose text
// is exactly "ID1015" is a separator line, not a command. Each item takes a
// row 15 pixels high: row i spans ListTop + 15 i to ListTop + 15 i + 15.
//
// Menu derives from Window for its operation table only and leaves the
// Window fields unused; its own Width and Height, the title box's, hide
// them.
//
// After PollMenu reports a choice of an item, the list is still on the
// screen and the choosing press still down: the program closes the list
// (CloseMenu, which repaints the desktop, then redraws its windows) and,
// before it polls anything the pointer might hit, waits for the button's
// release (while (mousei::MouseDown()) vesa256::PollMouse();). A press
// outside the list (selection -1) has closed it already, by repainting; a
// press on a separator reports the separator's index.
//
// Rules of our own:
// - A press chooses the row under it, whether or not a hover highlighted it
//   first: a touch comes with its place, not after a hover.
// - A press on the one-pixel border between two rows keeps the row last
//   highlighted in this PollMenu call; when none was (a touch straight
//   onto the border), selection is -1 and the list closes, as after a
//   press beside it. With a mouse a hover always comes first, so the
//   border keeps the highlighted row.
// - An AddItem index outside 0..25 is refused: nothing is stored and the
//   count stays as it was. The count never grows past 26, so adding to an
//   index twice can not make the list show rows that are not there.
// - Whatever a program writes into ItemCount, the list shows, highlights
//   and hit-tests at most 26 rows and none for a count below 1. A list
//   without rows closes at the next press as any other, with `selection`
//   -1: the press lies outside it.
// - Caption and item texts hold at most 255 characters; longer texts are
//   cut when they are assigned.

#include <array>
#include <cstdint>
#include <string_view>

#include "qox/window.h"

namespace qox::widgets {

inline constexpr int kMaxMenuItems = 26;  // the most items a menu holds
inline constexpr std::size_t kMaxMenuText = 255;  // the most characters of a caption or an item
inline constexpr int16_t kMenuRowHeight = 15;  // pixels per row of the list
// Title box distance below the window's top edge, and its height.
inline constexpr int16_t kMenuTop = 30;
// The title box's height, in pixels.
inline constexpr int16_t kMenuHeight = 15;
// The item text that marks a separator line.
inline constexpr std::string_view kMenuSeparator = "ID1015";
// Fixed fill of a highlighted or restored row.
inline constexpr uint8_t kMenuRowColor = 7;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A drop-down menu in a window's client area, below the title bar (see the
// rules above). Poll PollMenu from the main loop.
//
// Slot order: it overrides Window's slot 0 (Draw); slots 1 to 7 act on the
// unused Window part. Its own virtual operations take slots 8 to 11 in
// declaration order: DrawDropDown, AddItem, PollMenu and Reserved.
class Menu : public Window {
public:
    int16_t Left = 0;      // title box, screen x: parent's X + RelativeX
    int16_t Top = 0;       // title box, screen y: parent's Y + 30
    int16_t Width = 0;     // 8 x caption length + 16
    int16_t Height = 0;    // always 15
    int16_t ListLeft = 0;  // the list, Left + 1, set by every press on the title box
    int16_t ListTop = 0;   // Top + Height, likewise
    int16_t RelativeX = 0;  // Left less the parent's X
    int16_t ListWidth = 0;  // the list's width in pixels, as Init was given it
    int16_t ListHeight = 0;  // 15 x ItemCount
    BoundedString<kMaxMenuText> Caption;  // the title box's text
    int16_t ItemCount = 0;  // items added; the list shows at most 26 (rows())
    int16_t selection = -1;  // after PollMenu reported true: the chosen item, or -1
    std::array<BoundedString<kMaxMenuText>, kMaxMenuItems> Items;  // the items' texts, by index
    bool Pressed = false;  // Draw paints the title box sunken in MenuOn, else raised in MenuOff

    // The title box: raised in MenuOff, or sunken in MenuOn while Pressed,
    // the caption centred in BTNFont. Hides the pointer meanwhile.
    void Draw() override;

    // The open list below the title box at ListLeft, ListTop: a BTNFace
    // panel, one row per item in BTNFont, separators as double lines.
    virtual void DrawDropDown();
    // Sets item index (0 to 25; others are refused) to text, cut to 255
    // characters, and counts one more item (at most 26). Items are added in
    // order 0, 1, 2 ...; use kMenuSeparator for a separator line.
    virtual void AddItem(int16_t index, std::string_view text);
    // Modal while the list is open. False, drawing nothing, unless the left
    // button is down inside the title box. Otherwise opens the list and
    // follows the pointer, highlighting the row under it, until the next
    // press: true, with selection the row pressed (the list still drawn),
    // or -1 for a press outside the list (the list already closed).
    virtual bool PollMenu();
    // Takes the place of an operation the menu never calls; returns 0.
    virtual int16_t Reserved(int16_t a, int16_t b);

    // Position from the parent's X + offset_x and Y + 30. Draws nothing and
    // leaves the Window fields alone.
    void Init(int16_t offset_x, int16_t list_width, std::string_view caption, const Window& parent);
    // Takes the position from the moved parent, then Draw.
    void FollowParent(const Window& parent);
    // Erases the list by repainting the whole desktop; the owner redraws.
    void CloseMenu();

    // The rows the list shows: ItemCount kept to 0..26.
    int rows() const;

private:
    void draw_row(int i, bool highlighted);
    void draw_separator(int i);
    bool pointer_in_row(int i) const;
    bool close_on_press(bool highlighted);
};

#pragma GCC diagnostic pop

}  // namespace qox::widgets
