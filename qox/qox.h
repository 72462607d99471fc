// SPDX-License-Identifier: MIT
#pragma once
// The theme that every GUI drawing routine reads, and the desktop: reading
// theme.ini, entering its screen mode, painting the desktop and leaving it.

#include <cstdint>
#include <string>

namespace qox {

// The GUI's colours, wallpaper and screen mode, named after their keys in
// theme.ini. Colours are palette indices; the drawing routines use their
// low 8 bits. A key missing from the file reads as 0 (an empty WallPaper).
struct Theme {
    uint16_t InsetColors = 0;  // read from theme.ini for programs; no library routine draws with it
    uint16_t BKColor = 0;  // the desktop behind a moved button
    uint16_t TBColor = 0;  // title bars and the close box's face
    uint16_t WinColor = 0;  // a window's client area, behind labels and fields
    uint16_t BTNFace = 0;  // button faces and the rounded frames' inner corners
    uint16_t BTNFont = 0;  // button captions
    uint16_t DarkShad = 0;  // the dark side of bevels and frames
    uint16_t LightShad = 0;  // the light side of bevels and frames
    uint16_t FontColor = 0;  // window titles
    uint16_t MenuOn = 0;  // the highlighted menu entry
    uint16_t MenuOff = 0;  // the menu bar and the other entries
    std::string WallPaper;  // the PCX picture centred on the desktop; empty: none
    uint8_t Res = 0;  // screen mode: 1 640 x 480, 2 800 x 600, 3 1024 x 768, 4 1280 x 1024
};

// The desktop's state, for reading.
struct DesktopState {
    Theme theme;  // the theme in force
    uint8_t start_mode = 3;  // the BIOS video mode at program start, back to it in CloseDesktop
};

// The desktop's state: the theme and the start-up text mode.
const DesktopState& desktop_state();
// The theme in force, as LoadTheme read it or set_theme set it.
const Theme& theme();
// Makes theme the theme in force (a program's own colours, or a test's);
// the screen changes at the next drawing.
void set_theme(const Theme& theme);

// The desktop: the theme, the screen mode and the wallpaper behind the
// windows.
class Desktop {
public:
    // Reads theme.ini (current directory) into the theme and makes
    // PaintDesktop clear the screen before the wallpaper (kClearAlways).
    // Changes no palette entry. Called in text mode, before StartDesktop.
    void LoadTheme();
    // Enters the theme's screen mode (which loads the default palette),
    // paints the desktop (the wallpaper's palette replaces it) and loads the
    // GUI's cursor shapes. A Res that names no mode stops the program (see
    // video::SelectThemeMode). The pointer stays hidden until MouseShow.
    void StartDesktop();
    // Hides the pointer.
    void HideDesktopCursor();
    // Back to the text mode the program started in.
    void CloseDesktop();
};

// Start-up of the GUI core: records the text mode of program start.
void initialize();

// The GUI core's one reset: every module of it (the desktop and theme,
// video, mousei) back to program start. For tests; the graphics core and
// the platform have resets of their own.
void reset_state();

}  // namespace qox
