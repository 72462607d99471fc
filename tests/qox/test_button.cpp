// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/bios/mouse_driver.h"
#include "qox/button.h"
#include "vtable_slot.h"

using qox::Button;
using qox::Label;
using qox::Window;

namespace {

// Tests the button and label controls by moving the emulated mouse and reading pixels back from
// the screen. ButtonTest sets up a window with a button, and its play() runs lists of pointer
// polls through Clicked; LabelTest builds on it and adds a label to the same window. Expected
// colours come from the theme that GuiTest sets, and text is found by the 2 x 2 block that its
// font draws for every character. Several tests first park the pointer at (600, 450), away from
// the pixels they read. The tests at the end cover number formatting and virtual table slots.
constexpr uint8_t kMark = 99;
constexpr int kRaised = 15, kSunken = 8;  // a button's top edge: LightShad or DarkShad

class ButtonTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        open(0);
        // The window comes before the button, whose Init adds its offset to the window's position:
        // 200 + 5 and 200 + 70.
        parent_.Init(200, 200, 300, 150, "Parent", 150, 100);
        ok_.Init(5, 70, 100, 25, "Ok", parent_);  // (205, 270) to (305, 295)
    }

    static void hold(bool down) { platform::mouse_driver().set_buttons(down ? platform::kButtonLeft : 0); }
    // Five pixels in from the left, because the corner pixel itself is rounded off and keeps the
    // face colour in either state.
    static int look(const Button& b) { return pixel(b.BtnX + 5, b.BtnY); }

    // One poll of Clicked: where the pointer is, whether the button is held,
    // and what the poll must report and leave.
    struct Poll {
        bool inside, down;
        bool result, pressed;
    };
    struct Sequence {
        const char* what;
        std::vector<Poll> polls;
    };

    // The shared case loop: a fresh button in hold_mode, then every poll
    // of the sequence checked for its result, Pressed and the face drawn.
    void play(const Sequence& s, uint8_t hold_mode) {
        // HoldMode is set after Init, which starts the button afresh for each sequence.
        ok_.Init(5, 70, 100, 25, "Ok", parent_);
        ok_.HoldMode = hold_mode;
        ok_.Draw();
        for (std::size_t i = 0; i < s.polls.size(); ++i) {
            const Poll& p = s.polls[i];
            // (280, 285) lies within the button and (350, 350) beyond it on both axes. The inside
            // point is also well to the right of and below the pixel that look() reads.
            point_at(p.inside ? 280 : 350, p.inside ? 285 : 350);
            hold(p.down);
            // Clicked comes first: it is the poll that updates Pressed and redraws the face, which
            // the next two checks read.
            EXPECT_EQ(ok_.Clicked(), p.result) << s.what << ", poll " << i + 1;
            EXPECT_EQ(ok_.Pressed, p.pressed) << s.what << ", poll " << i + 1;
            EXPECT_EQ(look(ok_), p.pressed ? kSunken : kRaised) << s.what << ", poll " << i + 1;
        }
        hold(false);
    }

    Window parent_;
    Button ok_;
};

}  // namespace

TEST_F(ButtonTest, InitAndDrawPlaceFaceFrameAndCaption) {
    EXPECT_EQ(ok_.BtnX, 205);
    EXPECT_EQ(ok_.BtnY, 270);
    EXPECT_FALSE(ok_.Pressed);
    EXPECT_EQ(ok_.HoldMode, 0);
    point_at(600, 450);
    ok_.Draw();
    // The face's middle is 205 + 50 = 255, and two characters of 8 pixels are 16 wide, so the text
    // starts 8 to the left, at 247.
    EXPECT_EQ(ok_.TextX, 247);
    EXPECT_EQ(ok_.TextY, 278);

    EXPECT_EQ(pixel(210, 270), kRaised);  // top edge
    EXPECT_EQ(pixel(205, 282), kRaised);  // left edge
    EXPECT_EQ(pixel(305, 282), kSunken);  // right edge
    EXPECT_EQ(pixel(250, 295), kSunken);  // bottom edge
    EXPECT_EQ(pixel(205, 270), 7);        // the rounded corner keeps the face
    EXPECT_EQ(pixel(230, 290), 7);
    // "Ok" in BTNFont, text origin 2 pixels above TextY.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(pixel(247 + 8 * k + kInkColumn, 276 + kInkRow), 16) << k;
    // The cell after the second character holds no ink, so exactly the two glyphs were drawn.
    EXPECT_EQ(pixel(247 + 16 + kInkColumn, 276 + kInkRow), 7);

    // Pressing swaps the two shades: the top edge turns dark and the right edge light.
    ok_.Pressed = true;
    ok_.Draw();
    EXPECT_EQ(pixel(210, 270), kSunken);
    EXPECT_EQ(pixel(305, 282), kRaised);
    EXPECT_TRUE(qox::mousei::MouseShownFlag());
}

TEST_F(ButtonTest, CaptionIsTheCallersTextAndReadsAtMost255Characters) {
    char caption[8] = "Ok";
    Button b;
    b.Init(5, 70, 100, 25, caption, parent_);
    // Changing the buffer after Init changes what is drawn, so the button keeps the caller's
    // pointer and the text must live as long as the button draws it. Four characters are 32 wide,
    // hence 16 left of the middle.
    std::strcpy(caption, "Okay");
    b.Draw();
    EXPECT_EQ(b.TextX, 205 + 50 - 16);

    // No terminator within its 255 bytes: nothing past them is read.
    std::array<char, 255> unterminated;
    unterminated.fill('x');
    b.Init(5, 70, 100, 25, unterminated.data(), parent_);
    b.Draw();
    // Half of 255 * 8 is 1020, so the text starts at 255 - 1020 = -765 and drawing has to cope
    // with a start left of the screen.
    EXPECT_EQ(b.TextX, 205 + 50 - 4 * 255);

    // A null caption counts as no text: its width is 0 and TextX is the middle itself.
    b.Init(5, 70, 100, 25, nullptr, parent_);
    b.Draw();
    EXPECT_EQ(b.TextX, 255);
}

TEST_F(ButtonTest, ClickModeReportsAReleaseInsideAfterAPressInside) {
    // Each poll reads inside, down, result, pressed. The press only sinks the button; the release
    // reports the click. What counts is that the last poll saw it held inside, so a press begun
    // outside that slides in is reported as well.
    const Sequence sequences[] = {
        {"press and release inside", {{true, true, false, true}, {true, false, true, false}}},
        {"slide out and release outside",
         {{true, true, false, true}, {false, true, false, false}, {false, false, false, false}}},
        {"press outside, slide in, release inside",
         {{false, true, false, false}, {true, true, false, true}, {true, false, true, false}}},
        {"slide out and back",
         {{true, true, false, true}, {false, true, false, false}, {true, true, false, true}, {true, false, true, false}}},
    };
    for (const Sequence& s : sequences) play(s, 0);
}

TEST_F(ButtonTest, HoldModeIsTrueOnEveryPollWhileHeldInside) {
    // In this mode result and pressed agree in every row, and the release reports nothing.
    const Sequence sequences[] = {
        {"held three polls, then released",
         {{true, true, true, true}, {true, true, true, true}, {true, true, true, true}, {true, false, false, false}}},
        {"up and not pressed", {{true, false, false, false}}},
        {"slide out and back",
         {{true, true, true, true}, {false, true, false, false}, {true, true, true, true}, {false, false, false, false}}},
        {"press outside", {{false, true, false, false}, {false, false, false, false}}},
    };
    for (const Sequence& s : sequences) play(s, qox::kHoldWhileDown);
}

TEST_F(ButtonTest, ShowHeldStaysSunkenOnlyWhileTheButtonIsDown) {
    // The pointer is far from the button, so ShowHeld is seen to follow the mouse button alone and
    // not the position.
    point_at(600, 450);
    hold(true);
    ok_.ShowHeld();
    EXPECT_TRUE(ok_.Pressed);
    EXPECT_EQ(look(ok_), kSunken);
    hold(false);
    ok_.ShowHeld();
    EXPECT_FALSE(ok_.Pressed);
    EXPECT_EQ(look(ok_), kRaised);
    ok_.Pressed = true;
    ok_.Release();
    EXPECT_FALSE(ok_.Pressed);
    EXPECT_EQ(look(ok_), kRaised);
}

TEST_F(ButtonTest, FollowParentAndMoveWindowKeepTheOffsets) {
    qox::Theme t = qox::theme();
    t.BKColor = 3;  // unlike the face, so the erase shows
    qox::set_theme(t);
    point_at(600, 450);
    ok_.Draw();

    // The window moves by +10 and -5, and the kept offsets give 210 + 5 = 215 and 195 + 70 = 265.
    parent_.X = 210;
    parent_.Y = 195;
    ok_.FollowParent(parent_);
    EXPECT_EQ(ok_.BtnX, 215);
    EXPECT_EQ(ok_.BtnY, 265);
    EXPECT_EQ(look(ok_), kRaised);

    // MoveWindow takes a screen position, not an offset, and leaves OffsetX and OffsetY as they
    // were.
    ok_.MoveWindow(50, 60);
    // Both ends are included, since the edges at +100 and +25 belong to the button. ASSERT stops
    // at the first wrong pixel instead of reporting up to 101 * 26 of them.
    for (int y = 265; y <= 290; ++y)
        for (int x = 215; x <= 315; ++x) ASSERT_EQ(pixel(x, y), 3) << x << "," << y;
    EXPECT_EQ(ok_.BtnX, 50);
    EXPECT_EQ(ok_.BtnY, 60);
    EXPECT_EQ(look(ok_), kRaised);
    EXPECT_EQ(ok_.OffsetX, 5);
    EXPECT_EQ(ok_.OffsetY, 70);
}

namespace {

class LabelTest : public ButtonTest {
protected:
    void SetUp() override {
        ButtonTest::SetUp();
        label_.Init(10, 40, 14, 7, "1000Hz", parent_);  // text line at (210, 240)
    }
    // Ink of character k of a label text: the font's block, origin 2 above.
    static int ink(const Label& l, int k) { return pixel(l.LabelX + 8 * k + kInkColumn, l.LabelY - 2 + kInkRow); }

    Label label_;
};

}  // namespace

TEST_F(LabelTest, DrawFillsTheTextsExtentAndWritesIt) {
    EXPECT_EQ(label_.LabelX, 210);
    EXPECT_EQ(label_.LabelY, 240);
    EXPECT_EQ(label_.TextWidth, 48);
    EXPECT_EQ(label_.Tag, 7);
    point_at(600, 450);
    // Colour 3 is neither the label's background nor its ink, so the pixels just inside and just
    // outside the erased box show its exact limits.
    qox::video::FillBox(200, 230, 280, 260, 3);
    label_.Draw();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ink(label_, k), 14) << k;
    // The erase: (LabelX, LabelY - 1) to (LabelX + 48, LabelY + 13).
    EXPECT_EQ(pixel(210, 239), 7);
    EXPECT_EQ(pixel(258, 253), 7);
    EXPECT_EQ(pixel(210, 238), 3);
    EXPECT_EQ(pixel(259, 245), 3);
    EXPECT_EQ(pixel(258, 254), 3);
    EXPECT_TRUE(qox::mousei::MouseShownFlag());
}

TEST_F(LabelTest, ShorterTextAfterEraseLeavesNoTrace) {
    point_at(600, 450);
    label_.Draw();
    const std::vector<uint8_t> blank = [&] {
        label_.Erase();
        return screen();
    }();
    label_.Draw();
    // The erase has to come before the new text: "42" is 16 pixels wide and would not cover the 48
    // of "1000Hz".
    label_.Erase();
    label_.Text = "42";
    label_.Draw();
    EXPECT_EQ(ink(label_, 0), 14);
    EXPECT_EQ(ink(label_, 1), 14);
    for (int k = 2; k < 6; ++k) EXPECT_EQ(ink(label_, k), 7) << k;
    label_.Erase();
    EXPECT_TRUE(screen() == blank);
}

TEST_F(LabelTest, ZeroBytesOfTheTextAreDrawnAndErased) {
    using namespace std::string_literals;
    point_at(600, 450);
    // The s suffix keeps all three characters; a plain literal would end at the zero byte. The
    // font has ink for character 0 too, so the middle cell can be checked.
    label_.Text = "A\0B"s;
    label_.Draw();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ink(label_, k), 14) << k;
    label_.Erase();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ink(label_, k), 7) << k;
}

TEST_F(LabelTest, TextIsCutToFiftyCharacters) {
    const std::string long_text(60, 'z');
    label_.Init(10, 40, 14, 0, long_text, parent_);
    EXPECT_EQ(label_.Text.size(), 50u);
    // TextWidth comes from the text as passed, 60 * 8 = 480, although Text keeps only 50
    // characters.
    EXPECT_EQ(label_.TextWidth, 480);
    // Assigning to Text directly cuts it as well, so the limit does not depend on Init.
    label_.Text = std::string(70, 'y');
    EXPECT_EQ(label_.Text.view(), std::string(50, 'y'));
}

TEST_F(LabelTest, PointerIsHiddenOnlyWhenItCouldCoverTheText) {
    struct Case {
        int left_of_label;
        bool hidden;
    };
    // The limit fits a pointer 16 pixels wide: placed 16 to the left it ends just before the
    // label, and at 15 its last column touches the first column of the text.
    const Case cases[] = {{20, false}, {16, false}, {15, true}, {10, true}};
    for (const Case& c : cases) {
        const int x = label_.LabelX - c.left_of_label, y = label_.LabelY;
        point_at(x, y);
        qox::mousei::MouseShow();
        // Paint over the pointer's top-left pixel: hiding and showing it
        // would draw it back.
        vesa256::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), kMark);
        label_.Draw();
        // A mark that survives means that the pointer was never taken off and put back during
        // Draw.
        EXPECT_EQ(pixel(x, y) != kMark, c.hidden) << c.left_of_label << " pixels left";
        EXPECT_TRUE(qox::mousei::MouseShownFlag());
        // Undoes this turn's MouseShow before the next row moves the pointer.
        qox::mousei::MouseHide();
    }
}

TEST_F(LabelTest, FollowParentMovesAndDraws) {
    point_at(600, 450);
    parent_.X = 100;
    parent_.Y = 120;
    // No separate Draw follows: the ink checked below must come from FollowParent itself.
    label_.FollowParent(parent_);
    EXPECT_EQ(label_.LabelX, 110);
    EXPECT_EQ(label_.LabelY, 160);
    EXPECT_EQ(ink(label_, 0), 14);
}

TEST(IntToStr, DecimalWithLeadingMinus) {
    struct Case {
        int16_t n;
        const char* text;
    };
    // -32768 is the edge case: its positive value does not fit in int16_t, so the digits cannot
    // come from a plain 16-bit negation.
    const Case cases[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {1000, "1000"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const Case& c : cases) EXPECT_EQ(qox::IntToStr(c.n), c.text);
}

#if defined(__x86_64__)
// Window's eight first, then the button's own from slot 8 (Itanium ABI:
// a pointer to a virtual member holds 1 + its byte offset in the table).
TEST(ButtonSlots, WindowsEightThenTheButtonsFour) {
    // Slots follow the order of declaration, so a virtual method added or moved in Window or
    // Button shifts these numbers. With 8-byte entries, a pointer to FollowParent holds 1 + 8 * 8
    // = 65, which is slot 8.
    EXPECT_EQ(slot_of(&Button::Draw), 0);
    EXPECT_EQ(slot_of(&Button::MoveWindow), 1);
    EXPECT_EQ(slot_of(&Button::PollClose), 7);
    EXPECT_EQ(slot_of(&Button::FollowParent), 8);
    EXPECT_EQ(slot_of(&Button::Clicked), 9);
    EXPECT_EQ(slot_of(&Button::ShowHeld), 10);
    EXPECT_EQ(slot_of(&Button::Release), 11);
    EXPECT_EQ(slot_of(&Label::Draw), 0);
    EXPECT_EQ(slot_of(&Label::FollowParent), -1);  // not virtual: the label adds no slots
}
#endif
