// SPDX-License-Identifier: MIT
#include "widgets/edit_field.h"

#include <string>

#include "graphics/mouse.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/fx.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"

namespace qox::widgets {
namespace {

using mousei::MouseDown;
using mousei::MouseHide;
using mousei::MouseShow;

// Runs a one-line text box. PollEdit notices a click and calls Edit, whose loop changes a local
// copy of the text and redraws it after each key that does not end the edit. commit stores the
// copy in Text and converts it, giving Value and an error position. One state serves all fields,
// so read its flags and error position before another field is edited or polled into an edit.
EditFieldState state;

constexpr int kCharWidth = 8;
constexpr int kTextLeft = 3, kTextTop = 4;
// Room the box keeps free of text: the edges and the caret after the last
// character.
constexpr int kTextMargin = 12;
// Makes the area that starts an edit smaller than the one Edit treats as inside, so the click that
// opened the field does not end it while the pointer rests there.
constexpr int kPollInset = 2;

// Keys as the BIOS reads them.
using namespace platform::keys;
constexpr uint8_t kCtrlW = 23, kCtrlZ = 26;  // Ctrl+W to Ctrl+Z leave without a commit

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns a 0-based index into the 1-based position, capped to fit int16_t: "12x" stops at index 2
// and reports 3.
Conversion failed_at(std::size_t index) {
    return {0, static_cast<int16_t>(std::min<std::size_t>(index + 1, 32767))};
}

}  // namespace

const EditFieldState& edit_field_state() { return state; }

void reset_edit_field_state() { state = EditFieldState{}; }

Conversion convert_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // The magnitude may reach 2^31 for a negative number only.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    // Held in 64 bits and checked after each digit, so it is at most 2^31 before the next step and
    // the multiplication cannot overflow.
    int64_t magnitude = 0;
    const std::size_t first_digit = i;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? hex_digit(text[i]) : (is_digit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) return failed_at(i);
        magnitude = magnitude * base + d;
        // "2147483648" fails at its tenth digit with position 10, while "-2147483648" is accepted.
        if (magnitude > limit) return failed_at(i);
    }
    // Catches an empty text, a lone sign or a lone "$": "-$" reports position 3.
    if (i == first_digit) return failed_at(i);
    // The sign is applied before narrowing, because 2^31 itself does not fit int32_t but its
    // negative does.
    return {static_cast<int32_t>(negative ? -magnitude : magnitude), 0};
}

void EditField::Init(int16_t relative_x, int16_t relative_y, int16_t width, int16_t height, const Window& parent) {
    Left = to_coord(relative_x + parent.X);
    Top = to_coord(relative_y + parent.Y);
    Width = width;
    Height = height;
    RelativeX = relative_x;
    RelativeY = relative_y;
    Text = std::string_view{};
    Value = 0;
    ParentCopy.CopyFrom(parent);
    Password = false;
}

// Values beyond 16 bits wrap: 70000 gives 4464 and 40000 gives -25536.
int16_t EditField::GetValue() const { return static_cast<int16_t>(static_cast<uint16_t>(Value & 0xFFFF)); }

// The text, or as many stars, in BTNFont; no caret.
void EditField::draw_text(std::string_view text) const {
    video::SetTextColor(static_cast<uint8_t>(theme().BTNFont));
    const std::string shown = Password ? std::string(text.size(), '*') : std::string(text);
    video::OutTextXY(to_coord(Left + kTextLeft), to_coord(Top + kTextTop), shown);
}

void EditField::Draw() {
    const Theme& t = theme();
    const int16_t right = to_coord(Left + Width), bottom = to_coord(Top + Height);
    MouseHide();
    video::FillBox(Left, Top, right, bottom, t.BTNFace);
    fx::DrawBevel(Left, Top, right, bottom, t.DarkShad, t.LightShad);
    draw_text(Text.view());
    MouseShow();
}

void EditField::ClearText() {
    video::FillBox(to_coord(Left + 1), to_coord(Top + 1), to_coord(Left + Width - 1), to_coord(Top + Height - 1),
                   theme().BTNFace);
}

void EditField::FollowParent(const Window& parent) {
    Left = to_coord(RelativeX + parent.X);
    Top = to_coord(RelativeY + parent.Y);
    ParentCopy.CopyFrom(parent);
    Draw();
}

// Text is stored even when it is not a number; Value is then 0 and ValueErrorPos tells that apart
// from a typed 0. The repaint also removes the caret.
void EditField::commit(std::string_view copy) {
    MouseHide();
    ClearText();
    Text = copy;
    draw_text(Text.view());
    const Conversion c = convert_number(Text.view());
    Value = c.value;
    state.ValueErrorPos = c.error_pos;
    MouseShow();
}

void EditField::Edit() {
    // Typed text is wanted until the edit ends, however it ends.
    struct TextEntry {
        TextEntry() { platform::text_entry(true); }
        ~TextEntry() { platform::text_entry(false); }
    } text_entry;
    // Both flags are cleared on entry, so they stay false when the edit ends by Esc, a click
    // outside or Ctrl+W to Ctrl+Z.
    state.EditEndedByTab = false;
    state.EditEndedByEnter = false;
    std::string copy = Text.str();
    // The caret is an index from 0 to copy.size(), naming the character it stands before; it
    // starts after the last one.
    std::size_t caret = copy.size();
    // Characters the box holds; the copy never grows past it.
    const std::size_t room =
        std::min<std::size_t>(kMaxEditText, Width > kTextMargin ? (Width - kTextMargin) / kCharWidth : 0);

    const auto show = [&] {
        MouseHide();
        ClearText();
        draw_text(copy);
        // The caret is drawn over the cell of the character it stands before: caret 5 lies 3 + 8 *
        // 5 = 43 pixels right of Left.
        video::OutTextXY(to_coord(Left + kTextLeft + kCharWidth * static_cast<int>(caret)), to_coord(Top + kTextTop),
                         "_");
        MouseShow();
    };
    show();
    for (;;) {
        vesa256::PollMouse();
        if (MouseDown() && !mousei::MouseIn(Left, Top, to_coord(Left + Width), to_coord(Top + Height))) {
            commit(copy);
            return;
        }
        // Going round again instead of waiting in read_key keeps the mouse polled, so a click
        // outside can end the edit without a key.
        if (!platform::key_pressed()) continue;
        const uint8_t key = platform::read_key();
        if (key >= kCtrlW && key <= kCtrlZ) return;
        switch (key) {
            case kTab:
                state.EditEndedByTab = true;
                commit(copy);
                return;
            case kEnter:
                state.EditEndedByEnter = true;
                commit(copy);
                return;
            case kEsc:
                commit(copy);
                return;
            case kBackspace:
                // The caret steps back first, so the index erased is that of the character before
                // it: with "abc" and caret 3, index 2 goes.
                if (!copy.empty() && caret > 0) copy.erase(--caret, 1);
                break;
            case kExtended:
                // An extended key arrives as two reads, the marker and then its scan code. The
                // second must be taken here even for an unused key, or the next pass would treat
                // it as a typed character.
                switch (platform::read_key()) {
                    case kScanLeft:
                        if (caret > 0) --caret;
                        break;
                    case kScanRight:
                        if (caret < copy.size()) ++caret;
                        break;
                    case kScanDelete:
                        if (caret < copy.size()) copy.erase(caret, 1);
                        break;
                    case kScanHome: caret = 0; break;
                    case kScanEnd: caret = copy.size(); break;
                    default: break;
                }
                break;
            default:
                copy.insert(caret++, 1, static_cast<char>(key));
                // With Width 100 there is room for (100 - 12) / 8 = 11 characters. A twelfth typed
                // at the end is removed again; typed in the middle, it pushes the last one off and
                // the caret ends up before it.
                if (copy.size() > room) {
                    copy.pop_back();
                    --caret;
                }
                break;
        }
        show();
    }
}

bool EditField::PollEdit() {
    if (!MouseDown() || !mousei::MouseIn(to_coord(Left + kPollInset), to_coord(Top + kPollInset),
                                         to_coord(Left + Width - kPollInset), to_coord(Top + Height - kPollInset)))
        return false;
    Edit();
    // Converts again even after an edit left without a commit, so Value and ValueErrorPos then
    // belong to this field's Text, whatever was converted before.
    const Conversion c = convert_number(Text.view());
    Value = c.value;
    state.ValueErrorPos = c.error_pos;
    return true;
}

}  // namespace qox::widgets
