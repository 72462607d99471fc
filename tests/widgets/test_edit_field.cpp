// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/mouse_driver.h"
#include "qox/gui_fixture.h"
#include "qox/vtable_slot.h"
#include "widgets/edit_field.h"
#include "widgets/widgets.h"

using platform::InputSequence;
using platform::InputStep;
using qox::Window;
using qox::widgets::EditField;
using qox::widgets::edit_field_state;

namespace {

// The field: parent at (100, 100), box at offset (20, 40), 200 x 25, so from
// (120, 140) to (320, 165); it holds (200 - 12) / 8 = 23 characters.
constexpr int kLeft = 120, kTop = 140, kW = 200, kH = 25;
constexpr int kFace = 7, kFont = 16, kDark = 8, kLight = 15;

// Keys as the BIOS buffer holds them.
InputStep key(uint8_t ascii) { return InputStep::key_stroke(ascii); }
// An extended key has character code 0 and is told apart by its scan code alone.
InputStep ext(uint8_t scan) { return InputStep::key_stroke(0, scan); }
const InputStep kEnter = key(13), kTab = key(9), kEsc = key(27), kBackspace = key(8), kCtrlZ = key(26);
const InputStep kHome = ext(71), kLeftKey = ext(75), kRightKey = ext(77), kEnd = ext(79), kDel = ext(83);

// Turns each character into one key stroke and appends the keys that follow the text, usually the
// one that ends the edit. The cast keeps codes above 127 from turning negative where char is
// signed.
InputSequence typed(std::string_view text, InputSequence then = {}) {
    InputSequence steps;
    for (char c : text) steps.push_back(key(static_cast<uint8_t>(c)));
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

InputSequence operator+(InputSequence a, const InputSequence& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A font that can be read back from the screen: row 5 of each glyph holds
// its character code as eight pixels (high bit left), and "_" alone is an
// underline in row 9 instead, so text and caret can be told apart where
// they overlap.
constexpr int kCodeRow = 5, kCaretRow = 9, kGlyphRows = 14;

// Byte 4 of the record is the glyph height and the glyphs start at byte 6, 14 bytes each. "A",
// code 65, starts at 6 + 65 * 14 = 916, so its code row is byte 921. The code row of "_" stays
// empty, so a caret in a cell without text does not read as a character.
void write_code_font() {
    std::vector<uint8_t> record(5126, 0);
    record[4] = kGlyphRows;
    for (int ch = 0; ch < 256; ++ch) {
        const std::size_t glyph = 6 + static_cast<std::size_t>(ch) * kGlyphRows;
        if (ch == '_')
            record[glyph + kCaretRow] = 0xFF;
        else
            record[glyph + kCodeRow] = static_cast<uint8_t>(ch);
    }
    std::ofstream("BITMAPS.FNT", std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
}

class EditFieldTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        write_code_font();
        // A loop still waiting once the script is used up is ended
        // (ProgramExit) instead of hanging the test.
        auto backend = std::make_unique<platform::host::HeadlessBackend>(
            InputSequence{}, platform::host::HeadlessOptions{.polls_per_step = 16, .polls_after_end = 5000});
        // set_backend takes the ownership, so this plain pointer is kept for adding steps later.
        backend_ = backend.get();
        platform::host::set_backend(std::move(backend));
        open(0);
        parent_.Init(100, 100, 400, 200, "Parent", 150, 100);
        // The box takes its place from the parent, so the parent has to be set up first.
        field_.Init(20, 40, kW, kH, parent_);
        point_at(kLeft + 50, kTop + 10);  // resting inside the box, button up
    }

    void power_on(const platform::MachineConfig& config) override {
        qox_test::power_on<vesa256::reset_state, qox::reset_state, qox::widgets::reset_state>(config);
    }

    // Steps are added behind those still waiting, so keys that one Edit leaves over would go to
    // the next.
    void script(const InputSequence& steps) { backend_->add_steps(steps); }

    // The field with this committed text, drawn, then one Edit run on the
    // keys of the script.
    void edit(std::string_view text, const InputSequence& keys, bool password = false) {
        // Init clears the text, the value and the password mode of an earlier run. Setting Text
        // directly converts nothing, so Value stays 0 until a commit. The keys must be queued
        // before Edit, which returns only when one of its endings arrives.
        field_.Init(20, 40, kW, kH, parent_);
        field_.Text = text;
        field_.Password = password;
        field_.Draw();
        script(keys);
        field_.Edit();
    }

    // Cell k of the box's text line as drawn at (Left + 3 + 8k, Top + 4).
    static int cell_code(const EditField& f, int k, int row) {
        // The pointer would cover pixels of the text, so it is hidden first and stays hidden. A
        // test that checks MouseShownFlag has to do so before it reads the box.
        qox::mousei::MouseHide();
        int code = 0;
        // Glyphs start two pixels above the text line, so row 5 of the first cell lies at y = 140
        // + 4 - 2 + 5 = 147, from x = 123 on. "H" is 0x48: the pixels c = 1 and c = 4 are lit and
        // give 0x40 | 0x08.
        for (int c = 0; c < 8; ++c)
            if (pixel(f.Left + 3 + 8 * k + c, f.Top + 4 - 2 + row) == kFont) code |= 0x80 >> c;
        return code;
    }
    // The text the box shows, up to its first empty cell.
    static std::string shown(const EditField& f) {
        std::string s;
        // 30 cells are more than the 23 the box holds, so text running past the limit would be
        // seen. A cell with nothing but the caret reads as 0 in the code row and ends the text.
        for (int k = 0; k < 30; ++k) {
            const int code = cell_code(f, k, kCodeRow);
            if (code == 0) break;
            s += static_cast<char>(code);
        }
        return s;
    }
    // The cell the caret is drawn in; -1 for none.
    static int caret(const EditField& f) {
        // Row 9 is lit across all eight pixels only by "_", so the caret is found even where it
        // lies over a character.
        for (int k = 0; k < 30; ++k)
            if (cell_code(f, k, kCaretRow) == 0xFF) return k;
        return -1;
    }

    platform::host::HeadlessBackend* backend_ = nullptr;
    Window parent_;
    EditField field_;
};

}  // namespace

TEST_F(EditFieldTest, InitPlacesTheBoxByItsParentAndDrawShowsItSunken) {
    EXPECT_EQ(field_.Left, kLeft);
    EXPECT_EQ(field_.Top, kTop);
    EXPECT_EQ(field_.RelativeX, 20);
    EXPECT_EQ(field_.RelativeY, 40);
    EXPECT_TRUE(field_.Text.empty());
    EXPECT_EQ(field_.Value, 0);
    EXPECT_FALSE(field_.Password);
    EXPECT_EQ(field_.ParentCopy.X, 100);
    EXPECT_EQ(field_.ParentCopy.Title.view(), "Parent  ");  // CopyFrom appends a blank again

    field_.Text = "Hi";
    field_.Draw();
    // Dark at the top and left, light at the right and bottom makes the box look sunken. The far
    // edges lie at Left + Width and Top + Height, so a width of 200 spans the columns 120 to 320.
    EXPECT_EQ(pixel(kLeft + 10, kTop), kDark);
    EXPECT_EQ(pixel(kLeft, kTop + 10), kDark);
    EXPECT_EQ(pixel(kLeft + kW, kTop + 10), kLight);
    EXPECT_EQ(pixel(kLeft + 10, kTop + kH), kLight);
    EXPECT_EQ(pixel(kLeft + 1, kTop + 1), kFace);
    EXPECT_EQ(pixel(kLeft + kW - 1, kTop + kH - 1), kFace);
    EXPECT_TRUE(qox::mousei::MouseShownFlag());
    EXPECT_EQ(shown(field_), "Hi");
    EXPECT_EQ(caret(field_), -1);

    // The mode changes only what is drawn, one star for each character.
    field_.Password = true;
    field_.Draw();
    EXPECT_EQ(shown(field_), "**");
}

TEST_F(EditFieldTest, EditingKeysWorkOnTheCopyShownWithItsCaret) {
    // Each run ends with Ctrl+Z: the box keeps showing the copy and its
    // caret, while Text stays what it was.
    struct Case {
        const char* what;
        std::string text;
        InputSequence keys;
        std::string copy;
        int caret;
    };
    // (200 - 12) / 8 is 23.5, cut down to 23.
    const std::string full = "abcdefghijklmnopqrstuvw";  // 23 characters, the box is full
    // An edit starts with the caret behind the last character, so a lone Left in "abc" puts it at
    // 2. Inserting normally moves the caret on: "x" at 1 leaves it at 2. In the full box "Z" at 1
    // pushes out the final "w" and the caret stays at 1.
    const std::vector<Case> cases = {
        {"an empty field shows only the caret", "", {}, "", 0},
        {"Backspace, Del and Left at the start of an empty field", "", {kBackspace, kDel, kLeftKey}, "", 0},
        {"Home, then Backspace and Left at the start", "abc", {kHome, kBackspace, kLeftKey}, "abc", 0},
        {"Del at the start", "abc", {kHome, kDel}, "bc", 0},
        {"Del at the end", "abc", {kDel}, "abc", 3},
        {"Backspace in the middle", "abc", {kLeftKey, kBackspace}, "ac", 1},
        {"insertion in the middle", "abc", {kLeftKey, kLeftKey, key('x')}, "axbc", 2},
        {"Right stops at the end", "abc", {kHome, kRightKey, kRightKey, kRightKey, kRightKey}, "abc", 3},
        {"End", "abc", {kHome, kEnd}, "abc", 3},
        {"other extended keys do nothing", "abc", {ext(72), ext(59), ext(82)}, "abc", 3},
        {"control codes are inserted", "", {key(1), key(2), key('q')}, "\x01\x02q", 3},
        {"typing to the limit", "", typed(full), full, 23},
        {"a 24th character at the end is dropped", full, {key('Z')}, full, 23},
        {"in the middle it stays and the last falls off", full, {kHome, kRightKey, key('Z')},
         "aZbcdefghijklmnopqrstuv", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(c.text, c.keys + InputSequence{kCtrlZ});
        EXPECT_EQ(shown(field_), c.copy);
        EXPECT_EQ(caret(field_), c.caret);
        EXPECT_EQ(field_.Text.view(), c.text);
    }
}

TEST_F(EditFieldTest, CtrlWToCtrlZLeaveWithTheOldTextAndValue) {
    // The codes 23 to 26 are Ctrl+W, Ctrl+X, Ctrl+Y and Ctrl+Z.
    for (uint8_t code = 23; code <= 26; ++code) {
        SCOPED_TRACE(code);
        // A value other than 9, so that the 9 checked below must come from the commit.
        field_.Value = 12;
        qox::widgets::reset_state();
        script(typed("9", {kEnter}));
        field_.Edit();  // "9" committed
        ASSERT_EQ(field_.Value, 9);
        script(typed("x", {key(code)}));
        field_.Edit();
        EXPECT_EQ(field_.Text.view(), "9");
        EXPECT_EQ(field_.Value, 9);
        // The commit above ended with Enter and set this flag, so finding it false shows that a
        // new edit clears it on its way.
        EXPECT_FALSE(edit_field_state().EditEndedByEnter);
        EXPECT_FALSE(edit_field_state().EditEndedByTab);
        EXPECT_EQ(shown(field_), "9x");  // nothing redrawn: the copy and its caret stay
        EXPECT_EQ(caret(field_), 2);
        field_.Draw();
        EXPECT_EQ(shown(field_), "9");
        EXPECT_EQ(caret(field_), -1);
        // The field is not set up again in this loop; without this the next round would type its
        // "9" behind the old one and commit 99.
        field_.Text = "";
    }
}

TEST_F(EditFieldTest, TabEnterEscAndAClickOutsideCommit) {
    struct Case {
        const char* what;
        InputSequence ending;
        bool tab, enter;
    };
    // The edge lines count as outside: a press at x = 120 or 320 commits, while one at (121, 141)
    // leaves the edit running and needs Enter to end it.
    const std::vector<Case> cases = {
        {"Tab", {kTab}, true, false},
        {"Enter", {kEnter}, false, true},
        {"Esc keeps the edited text", {kEsc}, false, false},
        {"a press far outside", {InputStep::move_to(400, 300), InputStep::button_down()}, false, false},
        {"a press on the left edge", {InputStep::move_to(kLeft, kTop + 10), InputStep::button_down()}, false, false},
        {"a press on the right edge", {InputStep::move_to(kLeft + kW, kTop + 10), InputStep::button_down()}, false,
         false},
        {"a press on the top edge", {InputStep::move_to(kLeft + 50, kTop), InputStep::button_down()}, false, false},
        {"a press on the bottom edge", {InputStep::move_to(kLeft + 50, kTop + kH), InputStep::button_down()}, false,
         false},
        {"a press inside goes on editing",
         {InputStep::move_to(kLeft + 1, kTop + 1), InputStep::button_down(), InputStep::button_up(), kEnter},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags of an earlier edit do not survive the next one.
        qox::widgets::reset_state();
        // One edit ended by Enter and one by Tab come before each case, so a flag left standing
        // would show in the checks below.
        script({key('1'), kEnter});
        field_.Edit();
        ASSERT_TRUE(edit_field_state().EditEndedByEnter);
        script({kTab});
        field_.Edit();
        ASSERT_TRUE(edit_field_state().EditEndedByTab);

        // Backspace makes "12" into "1" and the 5 makes it "15". Each ending must commit this
        // edited copy and convert it, not keep the old text.
        edit("12", InputSequence{kBackspace, key('5')} + c.ending);
        EXPECT_EQ(field_.Text.view(), "15");
        EXPECT_EQ(field_.Value, 15);
        EXPECT_EQ(edit_field_state().ValueErrorPos, 0);
        EXPECT_EQ(edit_field_state().EditEndedByTab, c.tab);
        EXPECT_EQ(edit_field_state().EditEndedByEnter, c.enter);
        EXPECT_TRUE(qox::mousei::MouseShownFlag());
        EXPECT_EQ(shown(field_), "15");
        EXPECT_EQ(caret(field_), -1);  // the commit draws the text without the caret
        // The presses outside leave the button down and the pointer off the box, which would end
        // the next case's edit at once.
        platform::mouse_driver().set_buttons(0);
        point_at(kLeft + 50, kTop + 10);
    }
}

TEST_F(EditFieldTest, CommittedTextIsConvertedToAValue) {
    struct Case {
        const char* text;
        int32_t value;
        int16_t error_pos;
        int16_t low16;
    };
    // error_pos counts from 1 and names the character where the conversion stopped, leading blanks
    // included; 0 means success. "12a" stops at 3, and "$" at 2, one past its end. A number too
    // large stops at the digit that overflows: the tenth of 2147483648, but the eleventh character
    // of -2147483649. Every failure leaves the value 0.
    const Case cases[] = {
        {"42", 42, 0, 42},
        {" 42", 42, 0, 42},
        {"   +42", 42, 0, 42},
        {"12a", 0, 3, 0},
        {"42 ", 0, 3, 0},  // trailing blanks stop it too
        {"4 2", 0, 2, 0},
        {"- 4", 0, 2, 0},
        {"$1F", 31, 0, 31},
        {"$1f", 31, 0, 31},
        {"-$1f", -31, 0, -31},
        {"$", 0, 2, 0},
        {"$G", 0, 2, 0},
        {"1F", 0, 2, 0},
        {"-7", -7, 0, -7},
        {"-", 0, 2, 0},
        {"--1", 0, 2, 0},
        {"   ", 0, 4, 0},
        {"2147483647", 2147483647, 0, -1},
        {"2147483648", 0, 10, 0},
        {"-2147483648", INT32_MIN, 0, 0},
        {"-2147483649", 0, 11, 0},
        {"99999999999999999999", 0, 10, 0},
        {"$7FFFFFFF", 2147483647, 0, -1},
        {"$80000000", 0, 9, 0},
        {"-$80000000", INT32_MIN, 0, 0},
        {"70000", 70000, 0, 4464},
        {"65535", 65535, 0, -1},
        {"-32769", -32769, 0, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit("", typed(c.text, {kEnter}));
        EXPECT_EQ(field_.Text.view(), c.text);
        EXPECT_EQ(field_.Value, c.value);
        EXPECT_EQ(edit_field_state().ValueErrorPos, c.error_pos);
        // GetValue gives the low 16 bits as a signed number: 70000 - 65536 = 4464, 65535 becomes
        // -1, and -32769 wraps to 32767.
        EXPECT_EQ(field_.GetValue(), c.low16);
    }
    // An empty text fails at position 1.
    edit("5", {kBackspace, kEnter});
    EXPECT_EQ(field_.Value, 0);
    EXPECT_EQ(edit_field_state().ValueErrorPos, 1);
}

TEST_F(EditFieldTest, PasswordModeShowsStarsAfterEveryKey) {
    // The typed "c" makes three stars, and Left moves the caret from 3 to 2.
    edit("ab", {key('c'), kLeftKey, kCtrlZ}, true);
    EXPECT_EQ(shown(field_), "***");
    EXPECT_EQ(caret(field_), 2);  // in 8-pixel steps over the stars
    edit("ab", {key('c'), kEnter}, true);
    // The commit stores the real characters, though the box goes on showing stars.
    EXPECT_EQ(field_.Text.view(), "abc");
    EXPECT_EQ(shown(field_), "***");
}

TEST_F(EditFieldTest, PollEditStartsAnEditOnlyStrictlyInsideTheInnerBox) {
    struct Case {
        int x, y;
        bool edits;
    };
    // The inner box: (Left + 2, Top + 2) to (Left + Width - 2, Top + Height - 2).
    const Case cases[] = {{kLeft + 3, kTop + 3, true},           {kLeft + kW - 3, kTop + kH - 3, true},
                          {kLeft + 2, kTop + 10, false},         {kLeft + 50, kTop + 2, false},
                          {kLeft + kW - 2, kTop + 10, false},    {kLeft + 50, kTop + kH - 2, false}};
    // With these sizes a press starts an edit for x from 123 to 317 and y from 143 to 162. That is
    // narrower than the area in which a press keeps a running edit going, which reaches out to
    // (121, 141).
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        field_.Init(20, 40, kW, kH, parent_);
        field_.Draw();
        field_.Text = "77";  // set directly: Value is still 0
        point_at(c.x, c.y);
        platform::mouse_driver().set_buttons(platform::kButtonLeft);
        // PollEdit runs the whole edit before it returns, so its ending must be queued first. The
        // other cases read no keys, and steps queued for them would be left for a later case.
        if (c.edits) script({InputStep::button_up(), kCtrlZ});
        EXPECT_EQ(field_.PollEdit(), c.edits);
        // The edit left without a commit, yet PollEdit converts Text again.
        EXPECT_EQ(field_.Value, c.edits ? 77 : 0);
        platform::mouse_driver().set_buttons(0);
        // With the button up, PollEdit returns without waiting for anything.
        EXPECT_FALSE(field_.PollEdit());
    }
}

TEST_F(EditFieldTest, FollowParentKeepsTheOffsetAfterAMove) {
    field_.Text = "Hi";
    field_.Draw();
    parent_.X = 150;
    parent_.Y = 130;
    // The pointer is moved away from the pixels checked below.
    point_at(600, 450);
    // The new place is the parent's plus the stored offset: 150 + 20 across and 130 + 40 down. The
    // call also draws the box there, as no Draw follows, and renews the copy of the parent.
    field_.FollowParent(parent_);
    EXPECT_EQ(field_.Left, 170);
    EXPECT_EQ(field_.Top, 170);
    EXPECT_EQ(field_.ParentCopy.X, 150);
    EXPECT_EQ(field_.ParentCopy.Y, 130);
    EXPECT_EQ(pixel(170 + 10, 170), kDark);
    EXPECT_EQ(pixel(170 + kW, 180), kLight);
    EXPECT_EQ(shown(field_), "Hi");
}

TEST_F(EditFieldTest, NarrowBoxesDropEveryCharacter) {
    // (Width - 12) / 8 characters: none below 20 pixels, even a negative width.
    for (int16_t width : {int16_t{19}, int16_t{0}, int16_t{-40}}) {
        // Width 19 gives 7 / 8 = 0 characters and -40 gives -52 / 8 = -6; a negative count has to
        // act like none. Enter must still end the edit.
        SCOPED_TRACE(width);
        field_.Init(20, 40, width, kH, parent_);
        script(typed("abc", {kEnter}));
        field_.Edit();
        EXPECT_TRUE(field_.Text.empty());
    }
    field_.Init(20, 40, 20, kH, parent_);
    script(typed("abc", {kEnter}));
    field_.Edit();
    // Width 20 gives 8 / 8 = 1, so "a" fits and the other two are dropped.
    EXPECT_EQ(field_.Text.view(), "a");
}

TEST_F(EditFieldTest, TextNeverGrowsPast255CharactersInAWideBox) {
    parent_.Init(0, 0, 600, 200, "Wide", 150, 100);
    field_.Init(0, 40, 3000, kH, parent_);  // room for 373 characters by width
    // 260 digits lie within the 373 that the width allows, so only the length limit of the text
    // itself can drop the last five.
    script(typed(std::string(260, '7'), {kEnter}));
    field_.Edit();
    EXPECT_EQ(field_.Text.size(), 255u);
}

#if defined(__x86_64__)
// Window's virtual methods hold the slots 0 to 7 and an override such as Draw keeps its slot; the
// field's own follow from 8 in order of declaration. Adding or reordering virtual methods in
// either class shifts these numbers. GetValue gives -1 because it is not virtual.
TEST(EditFieldSlots, WindowsEightThenTheFieldsFour) {
    EXPECT_EQ(slot_of(&EditField::Draw), 0);
    EXPECT_EQ(slot_of(&EditField::MoveWindow), 1);
    EXPECT_EQ(slot_of(&EditField::PollClose), 7);
    EXPECT_EQ(slot_of(&EditField::Edit), 8);
    EXPECT_EQ(slot_of(&EditField::FollowParent), 9);
    EXPECT_EQ(slot_of(&EditField::ClearText), 10);
    EXPECT_EQ(slot_of(&EditField::PollEdit), 11);
    EXPECT_EQ(slot_of(&EditField::GetValue), -1);
}
#endif
