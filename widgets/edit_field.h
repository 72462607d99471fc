// SPDX-License-Identifier: MIT
#pragma once
// The edit field: a one-line text entry box inside a window, drawn sunken in
// the button colours. A click into it runs Edit, a modal loop that reads
// keys, keeps a "_" caret and holds the text to what fits into the box in
// 8-pixel characters; leaving it stores the text and converts it to a
// number. In password mode one "*" stands for each character.
//
// EditField derives from Window for its operation table: Window's eight
// slots come first (Draw overridden), then Edit, FollowParent, ClearText and
// PollEdit as slots 8 to 11. The Window fields it inherits stay unused; its
// own Width and Height, the box's, hide them.
//
// Keys in Edit: Ctrl+W to Ctrl+Z (23 to 26) leave at once and keep the old
// text and value (the box still shows the edited copy until the next Draw);
// Tab, Enter and Esc commit, setting EditEndedByTab or EditEndedByEnter
// (Esc neither); a press of the left button outside the box, its edge
// included, commits too. Backspace deletes before the caret; the extended
// Left, Right, Del, Home and End move or delete; other extended keys do
// nothing; every other code from 1 to 255, control codes included, is
// inserted at the caret.
//
// Rules of our own:
// - Text holds at most 255 characters. The box is the limit as well: a
//   character that makes the copy longer than (Width - 12) / 8 characters,
//   or longer than 255, is dropped again at once when typed at the end;
//   typed in the middle, it stays and the last character falls off.
// - The conversion (convert_number): leading blanks, an optional sign, then
//   decimal digits or "$" and hexadecimal digits in either case. Hexadecimal
//   digits give a magnitude like decimal ones, so "$80000000" does not fit
//   and "-$80000000" does. A failure gives value 0 and the 1-based position
//   of the first character that stopped it: the end of the text + 1 when a
//   digit was still missing (1 for an empty text), the digit that overflowed.
// - Edit hides the pointer before it clears the box, as every drawing does.

#include <cstdint>
#include <string_view>

#include "qox/window.h"

namespace qox::widgets {

// The most characters an edit field's Text holds.
inline constexpr std::size_t kMaxEditText = 255;

// Module state shared by all edit fields; read-only outside edit_field.cpp.
struct EditFieldState {
    bool EditEndedByTab = false;    // the last Edit ended with Tab
    bool EditEndedByEnter = false;  // the last Edit ended with Enter
    int16_t ValueErrorPos = 0;      // of the last conversion; 0 when it succeeded
};

// The edit fields' shared state: how the last Edit ended and the last
// conversion's error position.
const EditFieldState& edit_field_state();
// Part of qox::widgets::reset_state.
void reset_edit_field_state();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A one-line text entry box inside a window (see the rules above). Poll
// PollEdit from the main loop; a click into the box runs Edit until the
// user commits.
//
// Slot order: it overrides Window's slot 0 (Draw); slots 1 to 7 act on the
// unused Window part. Its own virtual operations take slots 8 to 11 in
// declaration order: Edit, FollowParent, ClearText, PollEdit.
class EditField : public Window {
public:
    int16_t Left = 0;    // screen x of the box's left edge: parent X + RelativeX
    int16_t Top = 0;     // screen y of the box's top edge: parent Y + RelativeY
    int16_t Width = 0;   // the right edge, Left + Width, is drawn
    int16_t Height = 0;  // the bottom edge, Top + Height, is drawn
    int16_t RelativeX = 0;  // Left less the parent's X
    int16_t RelativeY = 0;  // Top less the parent's Y
    BoundedString<kMaxEditText> Text;  // the committed text
    int32_t Value = 0;                 // Text converted by the last commit or PollEdit
    Window ParentCopy;                 // the parent as of Init or the last FollowParent
    bool Password = false;             // show one "*" per character

    // The box in BTNFace with a sunken edge (DarkShad, LightShad) and Text
    // (or its stars) in BTNFont, no caret. Hides the pointer meanwhile.
    void Draw() override;

    // The modal editing loop (keys as said above): edits a copy of Text with
    // a caret, until a commit stores it in Text and converts it into Value
    // (and edit_field_state's flags and ValueErrorPos), or Ctrl+W to Ctrl+Z
    // leave it unchanged. Returns only then.
    virtual void Edit();
    // Takes its position from the parent's corner plus the offsets, records
    // the parent in ParentCopy, and draws itself there.
    virtual void FollowParent(const Window& parent);
    // Fills the inside of the box with BTNFace, leaving the edge. Leaves the
    // pointer to the caller.
    virtual void ClearText();
    // With the left button down and the pointer strictly inside the box
    // less 2 pixels on each side: Edit, convert Text once more, true.
    virtual bool PollEdit();

    // Position from the parent's corner plus the offsets; empty text, value
    // 0, no password. Draws nothing and leaves the Window fields alone.
    void Init(int16_t relative_x, int16_t relative_y, int16_t width, int16_t height, const Window& parent);
    // The low 16 bits of Value.
    int16_t GetValue() const;

private:
    void draw_text(std::string_view text) const;
    void commit(std::string_view copy);
};

#pragma GCC diagnostic pop

// What a text converts to.
struct Conversion {
    int32_t value = 0;  // the number; 0 when the conversion failed
    int16_t error_pos = 0;  // 1-based; 0 on success
};

// The number a text stands for, as Edit converts it (see the rules above).
Conversion convert_number(std::string_view text);

}  // namespace qox::widgets
