// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "probe_fixture.h"
#include "qox/vtable_slot.h"
#include "widgets/menu.h"

namespace qox::widgets {
namespace {

using platform::InputStep;

// The editor's File menu on a window at (20, 20): title box (30, 50) to
// (78, 65), list from x 31, rows from y 65, 15 high, 100 wide.
constexpr int kBoxX = 30, kBoxY = 50, kListX = 31, kListY = 65;
// Strictly inside the title box, which runs from 30 to 78 and from 50 to 65; a press on an edge
// would not open the list.
constexpr int kTitleX = 40, kTitleY = 57;
// The two "ID1015" entries, at 2 and 5, are expected as etched separators, not as text.
const char* const kFileItems[] = {"New", "Open", "ID1015", "Save", "Screen Shot", "ID1015", "Exit"};

// Row 6 starts at 65 + 90 = 155 and has its middle at 162. Index 7 gives 170, the lower end of the
// seven rows.
int row_y(int i) { return kListY + 15 * i; }
int row_middle(int i) { return row_y(i) + 7; }

// A row drawn again after a highlight does not return to kPlain: it has kMenuRowColor where the
// face was and its text sits higher, so it needs a look of its own.
enum class Look { kPlain, kHighlighted, kRestored, kSeparator, kOther };

// Lets a failed comparison print the look as a word; a scoped enum has no text of its own.
const char* name(Look l) {
    switch (l) {
        case Look::kPlain: return "plain";
        case Look::kHighlighted: return "highlighted";
        case Look::kRestored: return "restored";
        case Look::kSeparator: return "separator";
        default: return "other";
    }
}

class MenuTest : public ProbeTest {
protected:
    // The window must be placed before the menu is made, because the menu's box is placed from it:
    // left 20 + 10 = 30, top 20 + 30 = 50.
    void SetUp() override {
        ProbeTest::SetUp();
        parent_.Init(20, 20, 400, 300, "WOB Edit", 300, 200);
        file_ = make_file_menu();
    }

    // Returned by value, so that a test can run each of its cases on a fresh menu and leave file_
    // alone.
    Menu make_file_menu() const {
        Menu m;
        m.Init(10, 100, "File", parent_);
        for (int i = 0; i < 7; ++i) m.AddItem(static_cast<int16_t>(i), kFileItems[i]);
        return m;
    }

    // The look of row i, told apart by its left column, its face, and where
    // the first character's ink lies (a 2 x 2 block 5 rows below the text
    // origin, which is 2 pixels above where the text is drawn).
    static Look look(int i) {
        const int y = row_y(i);
        if (pixel(60, y + 7) == kDark && pixel(60, y + 8) == kLight && pixel(60, y + 10) == kFace)
            return Look::kSeparator;
        // The ink tells position as well as colour: a plain row has it 7 below the row's top and
        // bare face at 5, while a highlighted row has it at 5 and none at 7.
        if (pixel(kListX + 1, y + 8) == kFace && pixel(60, y + 10) == kFace && pixel(35, y + 7) == kFont &&
            pixel(35, y + 5) == kFace)
            return Look::kPlain;
        if (pixel(kListX + 1, y + 8) == kDark && pixel(60, y + 10) == kMenuRowColor && pixel(35, y + 5) == kFont &&
            pixel(35, y + 7) == kMenuRowColor)
            return Look::kHighlighted;
        // Column 32 tells this look from a highlighted row: the highlight has a dark edge there,
        // while here the row colour runs through.
        if (pixel(kListX + 1, y + 8) == kMenuRowColor && pixel(60, y + 10) == kMenuRowColor &&
            pixel(34, y + 4) == kFont && pixel(36, y + 6) == kMenuRowColor)
            return Look::kRestored;
        return Look::kOther;
    }

    Window parent_;
    Menu file_;
};

TEST_F(MenuTest, FileTitleBoxIs48By15At30BelowTheWindowsTop) {
    point_at(600, 450);
    const std::vector<uint8_t> before = screen();
    EXPECT_EQ(file_.Left, kBoxX);
    EXPECT_EQ(file_.Top, kBoxY);
    EXPECT_EQ(file_.Width, 48);
    EXPECT_EQ(file_.Height, 15);
    EXPECT_EQ(file_.RelativeX, 10);
    EXPECT_EQ(file_.ListWidth, 100);
    EXPECT_FALSE(file_.Pressed);
    EXPECT_TRUE(screen() == before) << "Init and AddItem draw nothing";

    file_.Draw();  // raised in MenuOff
    EXPECT_EQ(pixel(kBoxX, kBoxY), kLight);
    EXPECT_EQ(pixel(kBoxX, kBoxY + 10), kLight);
    EXPECT_EQ(pixel(kBoxX + 48, kBoxY + 10), kDark);
    EXPECT_EQ(pixel(kBoxX + 20, kBoxY + 15), kDark);
    // Both edges are drawn, so a width of 48 covers 49 columns, 30 to 78, and a height of 15
    // covers 16 rows; the first untouched pixels are at x 79 and y 66.
    EXPECT_EQ(pixel(kBoxX + 49, kBoxY + 10), 0);
    EXPECT_EQ(pixel(kBoxX + 20, kBoxY + 16), 0);
    EXPECT_EQ(pixel(kBoxX + 45, kBoxY + 12), kMenuOff);
    // "File" from 8 in and 3 down: text origin (38, 51).
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pixel(kBoxX + 8 + 8 * k + kInkColumn, kBoxY + 1 + kInkRow), kFont) << k;
    // The column just left of the first ink still has the background, which fixes where the text
    // starts.
    EXPECT_EQ(pixel(kBoxX + 8 + kInkColumn - 1, kBoxY + 1 + kInkRow), kMenuOff);
    EXPECT_TRUE(mousei::MouseShownFlag());

    // Only Pressed changes between the two drawings, and the dark and light edges must change
    // places with it.
    file_.Pressed = true;  // sunken in MenuOn
    file_.Draw();
    EXPECT_EQ(pixel(kBoxX, kBoxY + 10), kDark);
    EXPECT_EQ(pixel(kBoxX + 48, kBoxY + 10), kLight);
    EXPECT_EQ(pixel(kBoxX + 45, kBoxY + 12), kMenuOn);
}

TEST_F(MenuTest, SevenItemsMakeA105PixelListWithEtchedSeparators) {
    EXPECT_EQ(file_.ItemCount, 7);
    EXPECT_EQ(file_.ListHeight, 105);
    point_at(600, 450);
    // DrawDropDown is called here without PollMenu, so the test gives the list its place itself.
    file_.ListLeft = kListX;
    file_.ListTop = kListY;
    file_.DrawDropDown();

    // Face and raised bevel from (31, 64) to (131, 171).
    EXPECT_EQ(pixel(60, 64), kLight);
    EXPECT_EQ(pixel(kListX, 120), kLight);
    EXPECT_EQ(pixel(131, 120), kDark);
    // The rows end at 65 + 105 = 170 and the bevel lies one pixel further, just as its top edge at
    // 64 lies one above the first row.
    EXPECT_EQ(pixel(60, 171), kDark);
    EXPECT_EQ(pixel(60, 172), 0);
    EXPECT_EQ(pixel(132, 120), 0);
    const Look looks[] = {Look::kPlain,     Look::kPlain, Look::kSeparator, Look::kPlain,
                          Look::kPlain,     Look::kSeparator, Look::kPlain};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(look(i), looks[i]) << i;
    // A separator: DarkShad over LightShad from x 32 to 130, no text.
    for (int x = 32; x <= 130; ++x) {
        // ASSERT ends the test at the first wrong column; a misplaced line would otherwise be
        // reported for all 99 of them.
        ASSERT_EQ(pixel(x, row_y(2) + 7), kDark) << x;
        ASSERT_EQ(pixel(x, row_y(2) + 8), kLight) << x;
    }
    EXPECT_EQ(pixel(35, row_y(2) + 6), kFace);
    // "Screen Shot": eleven characters from x 34, the blank among them.
    EXPECT_EQ(pixel(34 + 8 * 10 + kInkColumn, row_y(4) + 1 + kInkRow), kFont);
    // The twelfth character cell is bare, so nothing is drawn past the eleven characters.
    EXPECT_EQ(pixel(34 + 8 * 11 + kInkColumn, row_y(4) + 1 + kInkRow), kFace);
    EXPECT_TRUE(mousei::MouseShownFlag());
}

TEST_F(MenuTest, PollMenuIsFalseAndDrawsNothingUnlessPressedInsideTheTitleBox) {
    file_.Draw();
    struct Case {
        int x, y;
        bool down;
    };
    // Up inside; down on each edge of the box (the test is strict); down far off.
    const Case cases[] = {{kTitleX, kTitleY, false}, {kBoxX, kTitleY, true},      {kBoxX + 48, kTitleY, true},
                          {kTitleX, kBoxY, true},    {kTitleX, kBoxY + 15, true}, {300, 300, true}};
    for (const Case& c : cases) {
        point_at(c.x, c.y);
        platform::mouse_driver().set_buttons(c.down ? platform::kButtonLeft : 0);
        // Copied after the pointer and button are set, so that the comparison sees only what
        // PollMenu draws.
        const std::vector<uint8_t> before = screen();
        EXPECT_FALSE(file_.PollMenu()) << c.x << "," << c.y;
        EXPECT_TRUE(screen() == before) << c.x << "," << c.y;
    }
    release();
}

// Each case opens the list with a press on the title box, then plays its
// steps; the loop must end with the selection given, the list erased or
// still on the screen, and (when it is still there) the rows looking so.
TEST_F(MenuTest, PollMenuChoosesWithTheSecondPressAndClosesOtherwise) {
    const Look P = Look::kPlain, H = Look::kHighlighted, R = Look::kRestored, S = Look::kSeparator;
    struct Case {
        const char* what;
        platform::InputSequence steps;
        int selection;
        std::optional<bool> closed;  // none: whichever poll sees the press first decides
        std::vector<Look> looks;
    };
    // The opening press happens before the script starts, so the first "up" ends that press and
    // the "down" is the second press, the one that chooses or closes.
    const auto up = InputStep::button_up(), down = InputStep::button_down();
    const auto to_row = [](int i, int x = 80) { return InputStep::move_to(x, row_middle(i)); };
    // Row 1 is R whenever another row is the first to be highlighted, because that first highlight
    // restores row 1. Moving to row 3 and then row 4 therefore gives P, R, S, R, H, S, P: row 1
    // from the first highlight, row 3 from being left, row 4 still lit.
    const std::vector<Case> cases = {
        {"Exit chosen", {up, to_row(6), down}, 6, false, {P, R, S, P, P, S, H}},
        {"row 1 is the first highlight", {up, to_row(1), down}, 1, false, {P, H, S, P, P, S, P}},
        {"the first highlight of row 0 restores row 1", {up, to_row(0), down}, 0, false, {H, R, S, P, P, S, P}},
        {"moving on restores the row left", {up, to_row(3), to_row(4), down}, 4, false, {P, R, S, R, H, S, P}},
        {"a separator is drawn again, not filled", {up, to_row(2), down}, 2, false, {P, R, S, P, P, S, P}},
        {"the row's right end", {up, to_row(6, 130), down}, 6, false, {P, R, S, P, P, S, H}},
        {"released over a row, then pressed there", {to_row(3), up, InputStep::wait(10), down}, 3, false,
         {P, R, S, H, P, S, P}},
        {"released over a row, then pressed outside",
         {to_row(3), up, InputStep::wait(10), InputStep::move_to(300, 300), down}, -1, true, {}},
        {"pressed outside", {up, InputStep::move_to(300, 300), down}, -1, true, {}},
        {"the title box again", {up, to_row(3), InputStep::move_to(kTitleX, kTitleY), down}, -1, true, {}},
        {"the list's left edge", {up, to_row(3), InputStep::move_to(kListX, row_middle(3)), down}, -1, true, {}},
        {"below the last row", {up, to_row(6), InputStep::move_to(80, row_y(7) + 3), down}, -1, true, {}},
        {"between two rows", {up, to_row(4), InputStep::move_to(80, row_y(5)), down}, 4, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that chooses a row leaves its list on the screen, so the desktop is painted
        // before the next case.
        video::PaintDesktop();
        Menu m = make_file_menu();
        m.Draw();
        // No case expects 9, so a -1 or a row number found afterwards must have been written by
        // PollMenu.
        m.selection = 9;
        mark_desktop();
        press_at(kTitleX, kTitleY);
        script(settled(c.steps));
        EXPECT_TRUE(m.PollMenu());
        finish_script();
        EXPECT_EQ(m.selection, c.selection);
        // Unset only for the press at y 140, the border of rows 4 and 5: its selection is checked,
        // but not whether the list was erased.
        if (c.closed) {
            EXPECT_EQ(desktop_repainted(), *c.closed);
        }
        EXPECT_FALSE(m.Pressed);
        // An unset optional also differs from false, so only the cases that leave the list on the
        // screen go on to the row looks.
        if (c.closed != false) continue;
        EXPECT_EQ(pixel(kBoxX, kBoxY + 10), kDark) << "the title box stays sunken";
        for (int i = 0; i < 7; ++i) EXPECT_STREQ(name(look(i)), name(c.looks[static_cast<std::size_t>(i)])) << i;
        EXPECT_TRUE(mousei::MouseShownFlag());
    }
}

// A touch: the place and the press come together, with no hover first.
TEST_F(MenuTest, APressThatComesWithItsMoveChoosesTheRowUnderIt) {
    for (const int row : {0, 1, 3, 4, 6}) {
        SCOPED_TRACE(row);
        video::PaintDesktop();
        Menu m = make_file_menu();
        m.Draw();
        m.selection = 9;
        press_at(kTitleX, kTitleY);
        script({InputStep::button_up(), InputStep::wait(200), InputStep::move_to(80, row_middle(row)),
                InputStep::button_down(), InputStep::wait(200)});
        EXPECT_TRUE(m.PollMenu());
        finish_script();
        EXPECT_EQ(m.selection, row);
    }
}

// A touch straight onto the border between two rows, with no row
// highlighted in this call: nothing is chosen (not the selection an
// earlier call left, which would run that command again) and the list
// closes, as after a press beside it.
TEST_F(MenuTest, APressOnARowBorderWithNoRowHighlightedChoosesNothing) {
    for (const int border : {1, 4, 5, 6}) {
        SCOPED_TRACE(border);
        video::PaintDesktop();
        Menu m = make_file_menu();
        m.Draw();
        m.selection = 3;
        mark_desktop();
        press_at(kTitleX, kTitleY);
        script({InputStep::button_up(), InputStep::wait(200), InputStep::move_to(80, row_y(border)),
                InputStep::button_down(), InputStep::wait(200)});
        EXPECT_TRUE(m.PollMenu());
        finish_script();
        EXPECT_EQ(m.selection, -1);
        EXPECT_TRUE(desktop_repainted());
    }
}

TEST_F(MenuTest, RowsHighlightWhileTheOpeningPressIsHeldAndItsReleaseChoosesNothing) {
    file_.Draw();
    mark_desktop();
    press_at(kTitleX, kTitleY);
    // Held over rows 0, 1 and 3, released over row 3, then a press outside.
    script(settled({InputStep::move_to(80, row_middle(0)), InputStep::move_to(80, row_middle(1)),
            InputStep::move_to(80, row_middle(3)), InputStep::wait(6), InputStep::button_up(), InputStep::wait(20),
            InputStep::move_to(300, 300), InputStep::button_down()}));
    bool highlighted[7] = {};
    // The list is erased by the time PollMenu returns, so the looks are gathered at each poll, and
    // a row once seen highlighted stays marked.
    on_poll([&] {
        for (int i = 0; i < 7; ++i) highlighted[i] = highlighted[i] || look(i) == Look::kHighlighted;
    });
    EXPECT_TRUE(file_.PollMenu());
    finish_script();
    // Had the release over row 3 counted as a choice, this would be 3.
    EXPECT_EQ(file_.selection, -1);
    EXPECT_TRUE(desktop_repainted());
    const bool expected[7] = {true, true, false, true, false, false, false};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(highlighted[i], expected[i]) << i;
}

TEST_F(MenuTest, CloseMenuRepaintsTheDesktopAndFollowParentRedrawsTheBox) {
    file_.Draw();
    mark_desktop();
    file_.CloseMenu();
    EXPECT_TRUE(desktop_repainted());
    // The title box goes too, not just the list.
    EXPECT_EQ(pixel(kBoxX, kBoxY + 10), 0);
    EXPECT_TRUE(mousei::MouseShownFlag());

    parent_.X = 30;
    parent_.Y = 15;
    // The window moved by (+10, -5), which takes the box from (30, 50) to (40, 45). No Draw
    // follows, so the raised edges found below come from FollowParent itself.
    file_.FollowParent(parent_);
    EXPECT_EQ(file_.Left, kBoxX + 10);
    EXPECT_EQ(file_.Top, kBoxY - 5);
    EXPECT_EQ(pixel(kBoxX + 10, kBoxY + 5), kLight);
    EXPECT_EQ(pixel(kBoxX + 58, kBoxY + 5), kDark);
}

TEST_F(MenuTest, AddItemRefusesIndexesOutsideTheTableAndCountsAtMost26) {
    // Index 26 is the first one past the table's last, 25; the two extremes of int16_t cover both
    // ends of the range.
    for (const int16_t index : {int16_t{-1}, int16_t{26}, int16_t{27}, int16_t{-32768}, int16_t{32767}}) {
        file_.AddItem(index, "Bad");
        EXPECT_EQ(file_.ItemCount, 7) << index;
        EXPECT_EQ(file_.ListHeight, 105) << index;
    }
    for (const auto& item : file_.Items) EXPECT_NE(item.view(), "Bad");

    // The count goes up by one for an accepted call, whatever the index: filling slot 25 takes it
    // from 7 to 8, not to 26.
    file_.AddItem(25, "Last");
    EXPECT_EQ(file_.Items[25].view(), "Last");
    EXPECT_EQ(file_.ItemCount, 8);
    // Forty more calls on one slot would bring 8 to 48, but the count stops at 26. Of the 300
    // characters 255 are kept.
    for (int k = 0; k < 40; ++k) file_.AddItem(0, std::string(300, 'x'));
    EXPECT_EQ(file_.ItemCount, 26);
    EXPECT_EQ(file_.ListHeight, 26 * 15);
    EXPECT_EQ(file_.Items[0].size(), 255u);
}

TEST_F(MenuTest, ACountThatIsNoItemsShowsNoMoreThan26Rows) {
    struct Case {
        int16_t count;
        int press_row;  // -1: a press outside, -2: on the title box
        int selection;
        bool closed;
    };
    // A press in row 25 of a count too big chooses row 25; no row lies below.
    // A list without rows closes at the next press, wherever it lands, as
    // one outside any list does.
    const Case cases[] = {{1000, 25, 25, false}, {1000, 26, -1, true}, {-5, -1, -1, true},
                          {0, -1, -1, true},     {0, -2, -1, true},    {0, 0, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, press at " << c.press_row);
        video::PaintDesktop();
        Menu m = make_file_menu();
        m.ItemCount = c.count;
        m.selection = 9;
        m.Draw();
        mark_desktop();
        press_at(kTitleX, kTitleY);
        const InputStep to = c.press_row == -1   ? InputStep::move_to(600, 10)
                             : c.press_row == -2 ? InputStep::move_to(kTitleX, kTitleY)
                                                 : InputStep::move_to(80, row_middle(c.press_row));
        script(settled({InputStep::button_up(), to, InputStep::button_down()}));
        EXPECT_TRUE(m.PollMenu());
        finish_script();
        EXPECT_EQ(m.selection, c.selection);
        EXPECT_EQ(desktop_repainted(), c.closed) << "the list closed";
        EXPECT_LE(m.ListHeight, 26 * 15);
    }
}

#if defined(__x86_64__)
TEST(MenuSlots, DrawThenDrawDropDownAddItemPollMenuAndTheReservedSlot) {
    EXPECT_EQ(slot_of(&Menu::Draw), 0);
    EXPECT_EQ(slot_of(&Menu::PollClose), 7);
    EXPECT_EQ(slot_of(&Menu::DrawDropDown), 8);
    EXPECT_EQ(slot_of(&Menu::AddItem), 9);
    EXPECT_EQ(slot_of(&Menu::PollMenu), 10);
    EXPECT_EQ(slot_of(&Menu::Reserved), 11);
    EXPECT_EQ(slot_of(&Menu::FollowParent), -1);
    EXPECT_EQ(slot_of(&Menu::CloseMenu), -1);
    Menu m;
    EXPECT_EQ(m.Reserved(3, 4), 0);
}
#endif

}  // namespace
}  // namespace qox::widgets
