// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "platform/dos/console.h"

using namespace qox::video;

TEST_F(GuiTest, SelectThemeModeByRes) {
    struct Case {
        uint8_t res;
        uint16_t mode;
    };
    // These are the VESA 256-colour modes 640 x 480, 800 x 600, 1024 x 768 and 1280 x 1024. Their
    // numbers go up in twos, so the mode is 0xFF + 2 * Res: Res 3 gives 0x105.
    const Case cases[] = {{1, 0x101}, {2, 0x103}, {3, 0x105}, {4, 0x107}};
    for (const Case& c : cases) {
        qox::Theme t = qox::theme();
        t.Res = c.res;
        qox::set_theme(t);
        SelectThemeMode();
        EXPECT_EQ(platform::adapter().current_mode(), c.mode) << "Res " << int(c.res);
    }
}

TEST_F(GuiTest, UnusableResStopsInTextModeNamingTheFile) {
    struct Case {
        uint8_t res;
        bool adapter_refuses;
        const char* message;
    };
    const Case cases[] = {
        {5, false, "theme.ini: Res=5 names no screen mode; use 1 to 4.\n"},
        {0, false, "theme.ini: Res=0 names no screen mode; use 1 to 4.\n"},
        {3, true, "theme.ini: Res=3 (1024 x 768): the display adapter cannot show this mode.\n"},
    };
    for (const Case& c : cases) {
        platform::MachineConfig config;
        // Drops the third entry of the mode list, the one Res=3 asks for. The Res itself stays
        // valid, so the stop can only come from the adapter. The list has to be changed before
        // reset builds the machine from it.
        if (c.adapter_refuses) config.adapter.modes.erase(config.adapter.modes.begin() + 2);
        reset(config);
        qox::Theme t = qox::theme();
        t.Res = c.res;
        qox::set_theme(t);
        platform::console::begin_capture();
        // SelectThemeMode ends the program on an unusable Res. run_program turns that end into an
        // exit code, so the test can go on and look at the text and the mode left behind.
        const int code = platform::run_program([] {
            vesa256::initialize();
            SelectThemeMode();
        });
        const std::string out = platform::console::end_capture();
        EXPECT_EQ(code, kExitBadTheme);
        EXPECT_EQ(out, c.message);
        EXPECT_EQ(platform::adapter().current_mode(), 0x003);
    }
}

TEST_F(GuiTest, LoadThemeReadsEveryKeyAndKeepsResLow8Bits) {
    // Res=257 is 0x101, whose low byte is 1, so the value kept is a usable one although the
    // written one is not.
    write_theme("InsetColors=1\r\nBKColor=2\r\nTBColor=3\r\nWinColor=4\r\nBTNFace=5\r\nBTNFont=6\r\n"
                "DarkShad=7\r\nLightShad=8\r\nFontColor=9\r\nMenuOn=10\r\nMenuOff=11\r\n"
                "WallPaper=paper.pcx\r\nRes=257\r\n");
    platform::console::begin_capture();
    qox::Desktop desktop;
    desktop.LoadTheme();
    EXPECT_EQ(platform::console::end_capture(), "Reading Theme Data \n");
    const qox::Theme& t = qox::theme();
    EXPECT_EQ(t.InsetColors, 1);
    EXPECT_EQ(t.TBColor, 3);
    EXPECT_EQ(t.MenuOff, 11);
    EXPECT_EQ(t.WallPaper, "paper.pcx");
    EXPECT_EQ(t.Res, 1);
    EXPECT_EQ(DesktopClearMode(), kClearAlways);
}

TEST_F(GuiTest, MissingThemeStopsWithError2) {
    platform::console::begin_capture();
    // No theme is written first, so LoadTheme finds no file and ends the program with 2, the DOS
    // code for a file not found.
    const int code = platform::run_program([] {
        qox::Desktop desktop;
        desktop.LoadTheme();
    });
    platform::console::end_capture();
    EXPECT_EQ(code, 2);
}

// A Res that names no mode is told from theme.ini as the reader saw it:
// what was written and what was kept, or why there was no Res at all.
TEST_F(GuiTest, UnusableResFromThemeSaysWhatTheFileHolds) {
    using namespace std::string_literals;
    // A std::string and not a C string, because two of the files hold zero bytes. With the s
    // suffix they keep their full length; the one that starts with a zero byte would otherwise be
    // empty.
    struct Case {
        std::string file;
        const char* message;
    };
    const char* const kGeneric7 = "theme.ini: Res=7 names no screen mode; use 1 to 4.";
    const char* const kNoKey = "theme.ini has no Res key, so Res=0 names no screen mode; add a line Res=1 to 4.";
    const char* const kBinary =
        "theme.ini is not a text file: there is no Res key, so Res=0 names no screen mode; use 1 to 4.";
    // Both key orders are tried against this text: even with Res=2 at the very start of the file
    // the Res read is 0, because no CR LF ends its line.
    const char* const kLf = "theme.ini: the file's line ends are LF only, so it reads as one line and Res=0 names no "
                            "screen mode; save it with CR LF.";
    // When the value kept differs from the one written, the message gives both. -1 keeps 0xFF =
    // 255, while 65536 = 0x10000 keeps 0. A text that is no number also ends as 0, so the words in
    // brackets tell the two kinds of 0 apart. Res=7 fits in a byte and needs only the short
    // message.
    const Case cases[] = {
        {"Res=7\r\n", kGeneric7},
        {"BKColor=2\r\nWallPaper=\r\n", kNoKey},
        {"BKColor=2\r\n\x1aRes=2\r\n", kNoKey},  // after Ctrl-Z nothing counts
        {"#Res=2\r\n", kNoKey},
        {"", "theme.ini is empty: there is no Res key, so Res=0 names no screen mode; use 1 to 4."},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, kBinary},
        {"\x00\x01\xfe\xff\x00\x10garbage"s, kBinary},
        {"BKColor=2\nRes=2\n", kLf},
        {"Res=2\nBKColor=2\n", kLf},
        {"Res=-1\r\n",
         "theme.ini: Res=-1 was written, kept as Res=255 (its low byte), which names no screen mode; use 1 to 4."},
        {"Res=65536\r\n",
         "theme.ini: Res=65536 was written, kept as Res=0 (its low byte), which names no screen mode; use 1 to 4."},
        {"Res=two\r\n",
         "theme.ini: Res=two was written, kept as Res=0 (not a number), which names no screen mode; use 1 to 4."},
        {"Res=4294967296\r\n",  // beyond the 32-bit range: ReadInt takes it for no number
         "theme.ini: Res=4294967296 was written, kept as Res=0 (not a number), which names no screen mode; use 1 to 4."},
        {"BKColor=2\r\nRes=\r\n",
         "theme.ini: Res= was written, kept as Res=0 (not a number), which names no screen mode; use 1 to 4."},
    };
    for (const Case& c : cases) {
        // Each file gets a fresh machine, since the pass before ended its program part-way.
        reset(platform::MachineConfig{});
        write_theme(c.file);
        platform::console::begin_capture();
        const int code = platform::run_program([] {
            vesa256::initialize();
            qox::Desktop desktop;
            desktop.LoadTheme();
            SelectThemeMode();
        });
        const std::string out = platform::console::end_capture();
        EXPECT_EQ(code, kExitBadTheme) << c.file;
        EXPECT_EQ(out, "Reading Theme Data \n"s + c.message + "\n") << c.file;
    }
}

TEST_F(GuiTest, TextIsLiftedTwoPixelsAndNumbersAreNot) {
    open(0);
    SetTextColor(12);
    OutTextXY(10, 20, "A");
    EXPECT_EQ(pixel(10 + kInkColumn, 18 + kInkRow), 12);
    // This is three rows below the lifted letter's ink row and has to be blank, so the letter was
    // not drawn lower down.
    EXPECT_EQ(pixel(10 + kInkColumn, 20 + kInkRow + 1), 0);
    // OutText starts at the current position that MoveTo sets and is lifted as well, from 40 to
    // 38.
    vesa256::MoveTo(100, 40);
    OutText("B");
    EXPECT_EQ(pixel(100 + kInkColumn, 38 + kInkRow), 12);
    // The first cell, at x = 200, holds the minus sign, so its ink shows the row the whole number
    // is drawn on.
    OutIntXY(200, 20, -5);
    EXPECT_EQ(pixel(200 + kInkColumn, 20 + kInkRow), 12);  // no lift
    EXPECT_EQ(pixel(200 + kInkColumn, 18 + kInkRow), 0);
}

// Screen texts are strings of bytes: a 0 byte is a character (glyph 0),
// not the end of the text.
TEST_F(GuiTest, ZeroBytesAreDrawnLikeAnyCharacter) {
    using namespace std::string_view_literals;
    open(0);
    SetTextColor(12);
    OutTextXY(10, 20, "A\0B"sv);
    vesa256::MoveTo(10, 60);
    OutText("\0\0\0\0"sv);
    // Cells are 8 pixels wide. The upper text fills cells 0 to 2 and leaves cell 3, at x = 34,
    // blank; the lower one inks all four cells though it holds nothing but zero bytes.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pixel(10 + 8 * k + kInkColumn, 18 + kInkRow), k < 3 ? 12 : 0) << k;
        EXPECT_EQ(pixel(10 + 8 * k + kInkColumn, 58 + kInkRow), 12) << k;
    }
    // DrawText puts the text at the y it is given: the ink is looked for at 100 + kInkRow, without
    // the two-pixel lift of OutText and OutTextXY.
    vesa256::DrawText(300, 100, "\0x"sv, false, 1, 9, 0, vesa256::ModeTransparent);
    EXPECT_EQ(pixel(300 + kInkColumn, 100 + kInkRow), 9);
    EXPECT_EQ(pixel(308 + kInkColumn, 100 + kInkRow), 9);
    vesa256::DrawText(300, 130, "\0x", false, 1, 9, 0, vesa256::ModeTransparent);  // a C string ends there
    EXPECT_EQ(pixel(300 + kInkColumn, 130 + kInkRow), 0);
}

TEST_F(GuiTest, FillBoxUsesTheLow8BitsAndEitherCornerOrder) {
    open(0);
    // The corners come bottom right first. Both belong to the box, so (30, 20) is filled and (31,
    // 20) is not, and colour 0x107 is drawn as 7.
    FillBox(30, 20, 10, 5, 0x107);
    EXPECT_EQ(pixel(10, 5), 7);
    EXPECT_EQ(pixel(30, 20), 7);
    EXPECT_EQ(pixel(31, 20), 0);
}

TEST_F(GuiTest, PaintDesktopCentresTheWallpaper) {
    std::vector<uint8_t> paper(640 * 480);
    // The values run from 1 to 200 and never give 0, so a cleared pixel cannot pass for the
    // picture. A shift by one row changes the value too, since 640 is no multiple of 200:
    // paper[641] is 1 + 41 = 42.
    for (std::size_t i = 0; i < paper.size(); ++i) paper[i] = static_cast<uint8_t>(1 + i % 200);
    test_pcx::write("paper.pcx", 640, 480, paper);
    qox::Theme t = qox::theme();
    // The file was written in lower case, so the lookup has to ignore case as DOS does.
    t.WallPaper = "PAPER.PCX";
    qox::set_theme(t);
    SetDesktopClearMode(kClearAlways);
    open(0);
    PaintDesktop();
    // GetMaxX div 2 - 320 = -1: the picture's (1, 1) lands at (0, 0).
    EXPECT_EQ(pixel(0, 0), paper[640 + 1]);
    EXPECT_EQ(pixel(100, 50), paper[51 * 640 + 101]);
    // Shifted by -1 both ways, the 640 x 480 picture ends at (638, 478) and leaves the last column
    // and row bare.
    EXPECT_EQ(pixel(639, 479), 0);  // uncovered: cleared
}

TEST_F(GuiTest, PaintDesktopBeforeLoadThemeClears) {
    // A default Theme stands for the state before LoadTheme; PaintDesktop must still clear the
    // screen.
    qox::set_theme({});
    open(0, 9);
    PaintDesktop();
    EXPECT_EQ(pixel(5, 5), 0);
}

TEST_F(GuiTest, CloseDesktopGoesBackToTheStartMode) {
    // initialize runs while the adapter is still in text mode, the mode CloseDesktop has to end
    // in, and only then is the graphics mode opened.
    qox::initialize();
    open(0);
    qox::Desktop desktop;
    desktop.CloseDesktop();
    EXPECT_FALSE(vesa256::video_mode_state().GraphicsOpen);
    EXPECT_EQ(platform::adapter().current_mode(), 0x003);
}

// Without a StartDesktop that succeeded (none at all, or one whose mode the
// adapter refused) closing the desktop draws nothing and still ends in the
// start mode.
TEST_F(GuiTest, CloseDesktopWithoutAStartedDesktop) {
    qox::initialize();
    // A copy of the display memory, not a view, so that the comparison after closing can notice a
    // single changed byte.
    const std::vector<uint8_t> blank(memory().begin(), memory().end());
    qox::Desktop desktop;
    desktop.CloseDesktop();
    EXPECT_EQ(platform::adapter().current_mode(), 0x003);
    EXPECT_TRUE(std::equal(blank.begin(), blank.end(), memory().begin()));

    platform::MachineConfig config;
    // An adapter without modes refuses whatever the theme asks for, so StartDesktop stops with
    // kExitBadTheme.
    config.adapter.modes.clear();
    reset(config);
    qox::initialize();
    platform::console::begin_capture();
    const int code = platform::run_program([&] {
        vesa256::initialize();
        desktop.StartDesktop();
    });
    platform::console::end_capture();
    EXPECT_EQ(code, kExitBadTheme);
    // The same object is closed after its failed start. No graphics mode was set on this machine
    // and BankSwitch is null, so closing must not try to draw.
    desktop.CloseDesktop();
    EXPECT_EQ(platform::adapter().current_mode(), 0x003);
    EXPECT_EQ(vesa256::video_mode_state().BankSwitch, nullptr);
}
