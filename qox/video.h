// SPDX-License-Identifier: MIT
#pragma once
// Screen helpers of the GUI: the text colour, text output in font 1, the
// filled box, the theme's screen mode and the desktop painter that erases
// windows.

#include <array>
#include <cstdint>
#include <string_view>

namespace qox::video {

// DesktopClearMode values: when PaintDesktop clears the screen to colour 0
// before the wallpaper. Any value above kClearAlways acts as it does.
inline constexpr uint8_t kClearWithoutWallpaper = 0;  // only when there is no wallpaper (program start)
inline constexpr uint8_t kClearNever = 1;  // never: the wallpaper is drawn over what is there
inline constexpr uint8_t kClearAlways = 2;  // what LoadTheme sets

// The screen helpers' state, for reading.
struct VideoState {
    uint8_t CurrentTextColor = 0;  // the colour OutTextXY, OutText and OutIntXY draw in
    uint8_t DesktopClearMode = kClearWithoutWallpaper;  // when PaintDesktop clears (the values above)
    // The wallpaper's name as the PCX reader takes it, zero-terminated.
    std::array<char, 256> wallpaper_name{};
};

// The screen helpers' state.
const VideoState& video_state();

// The palette index the text routines draw in from now on.
void SetTextColor(uint8_t color);
// The palette index the text routines draw in.
uint8_t CurrentTextColor();
// The text with its cell top two pixels above (x, y), fixed spacing (8
// pixels a character), ink in the text colour and the rest of each cell
// left alone; at most 255 characters. Texts are strings of bytes: every
// byte is drawn, 0 included (its glyph).
void OutTextXY(int16_t x, int16_t y, std::string_view text);
// The same at the current drawing position.
void OutText(std::string_view text);
// The decimal number at (x, y), proportional, without the lift.
void OutIntXY(int16_t x, int16_t y, int16_t n);
// A solid rectangle covering both corners; only the low 8 bits of the colour count.
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t color);
// Enters the graphics mode that the theme's Res names. A Res outside 1..4,
// or a mode the adapter refuses, stops the program in text mode with a
// message naming theme.ini and the value (exit code kExitBadTheme).
void SelectThemeMode();
// Paints the desktop, which erases every window: clears the screen to
// colour 0 as DesktopClearMode says, then draws the theme's WallPaper
// centred. The wallpaper's own palette replaces the whole palette and is
// applied (a colour the program set is lost; set it again afterwards).
// Without a wallpaper the palette stays. A named wallpaper file that does
// not exist stops the program with run-time error 2; one that is no
// accepted PCX is skipped. Leaves the pointer to the caller.
void PaintDesktop();

// When PaintDesktop clears the screen (kClearWithoutWallpaper, kClearNever,
// kClearAlways).
uint8_t DesktopClearMode();
// Sets when PaintDesktop clears the screen (see the values above).
void SetDesktopClearMode(uint8_t mode);

// Exit code of a program whose theme names no usable screen mode.
constexpr int kExitBadTheme = 78;

// Part of qox::reset_state.
void reset_video_state();

}  // namespace qox::video
