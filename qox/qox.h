#pragma once
// The theme that every GUI drawing routine reads, and the desktop: reading
// theme.ini, entering its screen mode, painting the desktop and leaving it.

#include <cstdint>
#include <string>

namespace qox {

// Named after their keys in theme.ini; colours are palette indices.
struct Theme {
    uint16_t InsetColors = 0;
    uint16_t BKColor = 0;
    uint16_t TBColor = 0;
    uint16_t WinColor = 0;
    uint16_t BTNFace = 0;
    uint16_t BTNFont = 0;
    uint16_t DarkShad = 0;
    uint16_t LightShad = 0;
    uint16_t FontColor = 0;
    uint16_t MenuOn = 0;
    uint16_t MenuOff = 0;
    std::string WallPaper;
    uint8_t Res = 0;
};

struct DesktopState {
    Theme theme;
    uint8_t start_mode = 3;  // the BIOS video mode at program start, back to it in CloseDesktop
};

const DesktopState& desktop_state();
const Theme& theme();
void set_theme(const Theme& theme);

class Desktop {
public:
    // Reads theme.ini; called in text mode, before StartDesktop.
    void LoadTheme();
    void StartDesktop();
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
