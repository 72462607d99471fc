#pragma once
// VBE modes and bank switching: detection, mode entry with its window
// layouts, the bank routines, video state save and restore, opening and
// closing graphics, and the exit handler that always returns the display to
// text mode 3.
//
// No graphics mode open (before the first OpenGraphics that succeeds, after
// one that fails, and after CloseGraphics): the screen has no pixels
// (LastColumn = LastRow = -1, BytesPerLine = 0) and no bank routine, so
// every drawing operation, ClearScreen included, draws nothing, reads of the
// screen give colour 0, and SelectBank and NextBank do nothing.

#include <array>
#include <cstdint>

#include "platform/hardware/registers.h"
#include "platform/hardware/vbe_blocks.h"

namespace vesa256 {

struct ModeTableRow {
    uint8_t vbe_mode_low;  // the VBE mode number is 0100h OR this
    int16_t width;
    int16_t height;
    uint16_t bytes_per_line;
};

inline constexpr std::array<ModeTableRow, 6> ModeTable{{
    {0x01, 640, 480, 640},
    {0x03, 800, 600, 800},
    {0x05, 1024, 768, 1024},
    {0x24, 1152, 864, 1152},
    {0x07, 1280, 1024, 1280},
    {0x20, 1600, 1200, 1600},
}};

using platform::kVbeSuccess;
constexpr uint8_t kNoBank = 255;

using BankRoutine = void (*)(uint8_t bank);

// Module state of the mode switch; read-only outside this file, but for
// CurrentBank, which the inline bank switch (bank_switch.h) also sets.
struct VideoModeState {
    bool GraphicsOpen = false;
    uint16_t VbeStatus = 0;
    int16_t LastColumn = -1;  // -1: no graphics mode open
    int16_t LastRow = -1;
    uint16_t BytesPerLine = 0;
    uint8_t CurrentBank = kNoBank;
    BankRoutine BankSwitch = nullptr;  // null: no graphics mode open
    platform::FarPtr WindowFunction{};
    uint8_t GranularityShift = 0;
    uint8_t PrimaryWindow = 0;
    uint8_t SecondaryWindow = 0;
    uint8_t* StateBuffer = nullptr;
    uint16_t StateSize = 0;
    bool StateSaved = false;
};

const VideoModeState& video_mode_state();

bool OpenGraphics(int8_t index, uint8_t background);
void CloseGraphics();

int16_t GetMaxX();
int16_t GetMaxY();
int16_t GetScreenWidth();
int16_t GetScreenHeight();

void WaitRetrace();

void SelectBank(uint8_t bank);
void NextBank();
void InvalidateBank();

bool VbePresent();
bool EnterVesaMode(uint8_t mode_low);
void SetWindowPosition(uint8_t window, uint16_t position);
void SaveVideoState();
void RestoreVideoState();

// The bank routines that EnterVesaMode chooses from, by window layout.
void SwitchBothWindows(uint8_t bank);
void SwitchPrimaryWindow(uint8_t bank);
void SwitchHalfWindows(uint8_t bank);
// For tests that check a layout against a deliberately wrong routine.
void set_bank_routine(BankRoutine routine);

// Start-up of the graphics core: hooks the exit chain and installs the
// mouse in its text-mode form. Called once, before any other operation.
void initialize();
// The exit handler hooked by initialize().
void ExitHandler();

// Back to program-start state, for tests. Releases the state buffer.
void reset_video_mode_state();

}  // namespace vesa256
