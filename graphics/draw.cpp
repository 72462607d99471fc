// SPDX-License-Identifier: MIT
#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/raster.h"
#include "graphics/video_mode.h"
#include "platform/hardware/machine.h"

namespace vesa256 {
namespace {

// The zero defaults matter: Bar tests only for kDrawOutline, so a kind of 0 fills, and style 0
// selects the solid entry of either table.
struct DrawFields {
    uint8_t DrawKind = 0;
    uint8_t DrawStyle = 0;
    uint8_t DrawThickness = 0;
    int16_t CurrentX = 0;
    int16_t CurrentY = 0;
};

DrawFields ds;

uint16_t line_style() { return LineStyles[ds.DrawStyle % LineStyles.size()]; }
const std::array<uint8_t, 8>& fill_pattern() { return FillPatterns[ds.DrawStyle % FillPatterns.size()]; }

// Rotates left, so bit 15, the next pixel's bit, re-enters at the bottom: 0x8610 by 4 gives
// 0x6108. The largest shift, 0xFFFF << 15, still fits the promoted int.
inline uint16_t rotl(uint16_t v, unsigned n) {
    n &= 15;
    return n ? static_cast<uint16_t>((v << n) | (v >> (16 - n))) : v;
}

inline int iabs(int v) { return v < 0 ? -v : v; }

// Per-pixel colour and whether to write it, by pattern bit, as PlotPixel
// decides them for the current write mode.
struct LinePen {
    uint8_t value[2];
    bool write[2];
};

// Works out both possible pixels once per line, index 0 for a clear pattern bit and 1 for a set
// one. In base mode 8 a pixel is skipped when its value equals BackColor, and that test comes
// after inversion: with BackColor 0 and inversion on, clear bits become 0xFF and are written.
LinePen line_pen() {
    const RasterState& rs = raster_state();
    LinePen pen{};
    const uint8_t colors[2] = {rs.BackColor, rs.DrawColor};
    for (int bit = 0; bit < 2; ++bit) {
        pen.value[bit] = rs.InvertColors ? static_cast<uint8_t>(~colors[bit]) : colors[bit];
        pen.write[bit] = rs.BaseMode != 8 || pen.value[bit] != rs.BackColor;
    }
    return pen;
}

// A Bresenham walk wholly on the screen, by linear offset: its constants,
// and where it stands.
struct LineWalk {
    int32_t major_step, minor_step;
    int major, d_minor, d_major;
    LinePen pen;
};
struct WalkPoint {
    int32_t offset;
    int d, i;
    uint16_t pattern;
};

// Walks the line on from `at` while the pixels it draws lie in `bank`, the
// bank selected. Returns true at the line's end, false at a pixel to draw in
// another bank, with `at` on that pixel. Out of line and without calls, so
// that the walk's state stays in registers: kept in the caller's loop beside
// the bank switch's call, it was read back from the stack at every pixel,
// at a cost that hung on where the code happened to lie.
template <uint8_t Base, bool Solid>
[[gnu::noinline]] bool walk_in_bank(const LineWalk& line, WalkPoint& at, uint32_t bank) {
    const int32_t major_step = line.major_step, minor_step = line.minor_step;
    const int major = line.major, d_minor = line.d_minor, d_major = line.d_major;
    const bool write0 = line.pen.write[0], write1 = line.pen.write[1];
    const uint8_t value0 = line.pen.value[0], value1 = line.pen.value[1];
    const uint8_t* in = platform::video_window().read;
    uint8_t* out = platform::video_window().write;
    int32_t offset = at.offset;
    int d = at.d;
    uint16_t pattern = at.pattern;
    for (int i = at.i;; ++i) {
        // A solid pattern's bit is always 1.
        const bool bit = Solid || (pattern & 0x8000);
        if (bit ? write1 : write0) {
            const auto here = static_cast<uint32_t>(offset);
            if ((here >> 16) != bank) {
                at = {offset, d, i, pattern};
                return false;
            }
            const uint32_t w = here & 0xFFFF;
            const uint8_t c = bit ? value1 : value0;
            if constexpr (Base == 0 || Base == 8) out[w] = c;
            else if constexpr (Base == 1) out[w] = in[w] ^ c;
            else if constexpr (Base == 2) out[w] = in[w] | c;
            else out[w] = in[w] & c;
        }
        if constexpr (!Solid) pattern = rotl(pattern, 1);
        if (i == major) {
            at.pattern = pattern;
            return true;
        }
        if (d > 0) {
            offset += minor_step;
            d += d_minor;
        } else {
            d += d_major;
        }
        offset += major_step;
    }
}

// The whole walk, the bank selected where it starts and wherever a pixel to
// draw lies in another one. Returns the pattern as the walk leaves it.
template <uint8_t Base>
uint16_t walk_on_screen(int32_t offset, int32_t major_step, int32_t minor_step, int major, int minor,
                        uint16_t pattern, const LinePen& pen) {
    const LineWalk line{major_step, minor_step, major, 2 * (minor - major), 2 * minor, pen};
    WalkPoint at{offset, 2 * minor - major, 0, pattern};
    const bool solid = pattern == kSolidPattern;
    for (;;) {
        const uint32_t bank = static_cast<uint32_t>(at.offset) >> 16;
        SelectBank(static_cast<uint8_t>(bank));
        if (solid ? walk_in_bank<Base, true>(line, at, bank) : walk_in_bank<Base, false>(line, at, bank))
            return at.pattern;
    }
}

}  // namespace

void reset_draw_state() { ds = DrawFields{}; }

void SetLineStyle(uint8_t color, uint8_t style, uint8_t thickness, uint8_t write_mode) {
    ds.DrawKind = kDrawOutline;
    ds.DrawStyle = style;
    ds.DrawThickness = thickness;
    SetRasterColors(color, 0);
    SetRasterWriteMode(write_mode);
}

void SetFillStyle(uint8_t color, uint8_t pattern, uint8_t write_mode) {
    ds.DrawKind = kDrawFill;
    ds.DrawStyle = pattern;
    SetRasterColors(color, 0);
    SetRasterWriteMode(write_mode);
}

// The current position and PatternWord are not part of the record, so a save and restore leaves
// them as the drawing in between set them.
void SaveDrawState(DrawState& rec) {
    const RasterState& rs = raster_state();
    rec = {ds.DrawKind, rs.DrawColor, rs.BackColor, ds.DrawStyle, ds.DrawThickness, rs.WriteMode};
}

void RestoreDrawState(const DrawState& rec) {
    ds.DrawKind = rec.kind;
    ds.DrawStyle = rec.style;
    ds.DrawThickness = rec.thickness;
    SetRasterColors(rec.color, rec.backColor);
    SetRasterWriteMode(rec.writeMode);
}

void MoveTo(int16_t x, int16_t y) {
    ds.CurrentX = x;
    ds.CurrentY = y;
}

int16_t GetX() { return ds.CurrentX; }
int16_t GetY() { return ds.CurrentY; }

void HLine(int16_t x1, int16_t x2, int16_t y) {
    const RasterState& rs = raster_state();
    // Sums are kept in int, so a far-off coordinate plus the viewport origin cannot wrap before it
    // has been compared with the edges.
    int a = x1 + rs.ViewLeft, b = x2 + rs.ViewLeft;
    const int row = y + rs.ViewTop;
    if (row < rs.ViewTop || row > rs.ViewBottom || b < rs.ViewLeft) return;
    // With ViewLeft 10 and x1 = -5, a is 5, so the pattern turns by 5 before the span starts at
    // column 10.
    if (a < rs.ViewLeft) {
        // The pattern stays where it would have been without the cut.
        SetPatternWord(rotl(rs.PatternWord, static_cast<unsigned>(rs.ViewLeft - a) % 16));
        a = rs.ViewLeft;
    }
    if (a > rs.ViewRight) return;
    b = std::min<int>(b, rs.ViewRight);
    HSpan(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(row));
}

void VLine(int16_t x, int16_t y1, int16_t y2) {
    const RasterState& rs = raster_state();
    const int column = x + rs.ViewLeft;
    int a = y1 + rs.ViewTop, b = y2 + rs.ViewTop;
    // The test on b has to precede the clamp: a span wholly above the viewport would otherwise
    // have its top raised past its bottom and reach VSpan reversed.
    if (column < rs.ViewLeft || column > rs.ViewRight || b < rs.ViewTop) return;
    a = std::max<int>(a, rs.ViewTop);
    if (a > rs.ViewBottom) return;
    b = std::min<int>(b, rs.ViewBottom);
    VSpan(static_cast<int16_t>(column), static_cast<int16_t>(a), static_cast<int16_t>(b));
}

// Only solid lines may take the shortcuts; HLine and VLine need ordered ends, hence the min and
// max. Everything else goes through ClipLine, which leaves absolute points for BresenhamLine, or
// returns false when there is nothing to draw.
void ThinLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (line_style() == kSolidPattern) {
        if (x1 == x2 && y1 == y2) {
            PutPixel(x1, y1, raster_state().DrawColor);
            return;
        }
        if (x1 == x2) {
            VLine(x1, std::min(y1, y2), std::max(y1, y2));
            return;
        }
        if (y1 == y2) {
            HLine(std::min(x1, x2), std::max(x1, x2), y1);
            return;
        }
    }
    if (ClipLine(x1, y1, x2, y2)) BresenhamLine(x1, y1, x2, y2);
}

void BresenhamLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const RasterState& rs = raster_state();
    const VideoModeState& vm = video_mode_state();
    const int dx = iabs(x2 - x1), dy = iabs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool x_major = dx >= dy;
    const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
    const auto on_screen = [&](int x, int y) { return x >= 0 && x <= vm.LastColumn && y >= 0 && y <= vm.LastRow; };
    uint16_t pattern = rs.PatternWord;
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
        // Both ends on the screen, so every pixel between them is too.
        const int32_t pitch = vm.BytesPerLine;
        // A step is a change of linear offset: one byte across, one pitch down or up. At pitch
        // 640, the point (10, 100) starts at 64010.
        const int32_t step_x = sx, step_y = sy * pitch;
        const int32_t major_step = x_major ? step_x : step_y, minor_step = x_major ? step_y : step_x;
        const int32_t start = int32_t{y1} * pitch + x1;
        const LinePen pen = line_pen();
        switch (rs.BaseMode) {
            case 0: pattern = walk_on_screen<0>(start, major_step, minor_step, major, minor, pattern, pen); break;
            case 1: pattern = walk_on_screen<1>(start, major_step, minor_step, major, minor, pattern, pen); break;
            case 2: pattern = walk_on_screen<2>(start, major_step, minor_step, major, minor, pattern, pen); break;
            case 8: pattern = walk_on_screen<8>(start, major_step, minor_step, major, minor, pattern, pen); break;
            default: pattern = walk_on_screen<3>(start, major_step, minor_step, major, minor, pattern, pen); break;
        }
        SetPatternWord(pattern);
        return;
    }
    // Partly or wholly off the screen: PlotPixel drops what lies outside.
    const bool solid = pattern == kSolidPattern;
    // Makes the same decisions as walk_on_screen, but with coordinates. They stay between the two
    // end points, so the casts to int16_t lose nothing.
    int x = x1, y = y1;
    int d = 2 * minor - major;
    for (int i = 0;; ++i) {
        const bool bit = pattern & 0x8000;
        if (!solid) pattern = rotl(pattern, 1);
        PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), bit ? rs.DrawColor : rs.BackColor);
        if (i == major) break;
        if (d > 0) {
            if (x_major) y += sy;
            else x += sx;
            d += 2 * (minor - major);
        } else {
            d += 2 * minor;
        }
        if (x_major) x += sx;
        else y += sy;
    }
    SetPatternWord(pattern);
}

// Draws three thin lines side by side, shifted across the longer direction; equal extents count as
// steep and shift sideways. The pattern is reloaded for each, so that the dashes start level.
void ThickLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const auto shifted = [&](int ox, int oy) {
        SetPatternWord(line_style());
        ThinLine(static_cast<int16_t>(x1 + ox), static_cast<int16_t>(y1 + oy), static_cast<int16_t>(x2 + ox),
                 static_cast<int16_t>(y2 + oy));
    };
    if (iabs(x2 - x1) > iabs(y2 - y1)) {
        shifted(0, 1);
        shifted(0, 0);
        shifted(0, -1);
    } else {
        shifted(1, 0);
        shifted(0, 0);
        shifted(-1, 0);
    }
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    SetPatternWord(line_style());
    // Any thickness above 1 gives the same three-pixel line.
    if (ds.DrawThickness > 1) ThickLine(x1, y1, x2, y2);
    else ThinLine(x1, y1, x2, y2);
    MoveTo(x1, y1);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (ds.DrawKind == kDrawOutline) {
        SetPatternWord(line_style());
        SortRect(x1, y1, x2, y2);
        const auto at = [](int v) { return static_cast<int16_t>(v); };
        if (ds.DrawThickness == 1) {
            // Each pixel once, so that XOR twice restores the screen.
            HLine(x1, x2, y1);
            if (y2 - y1 > 1) {
                // For corners (0,0) and (3,3) the top takes 4 pixels, the right side 3, the left
                // side 2 and the bottom 3: the 12 pixels of the border, with no corner drawn
                // twice.
                VLine(x2, at(y1 + 1), y2);
                if (x2 - x1 > 1) {
                    VLine(x1, at(y1 + 1), at(y2 - 1));
                    HLine(x1, at(x2 - 1), y2);
                }
            }
        } else {
            // The horizontal edges reach past the corners to meet the
            // three-pixel vertical ones.
            ThickLine(at(x1 - 1), y1, at(x2 + 1), y1);
            // With y1 = 0 and y2 = 10 the top edge covers rows -1 to 1, the sides rows 2 to 8 and
            // the bottom edge rows 9 to 11, so the edges meet without overlapping.
            if (y2 - y1 > 4) {
                ThickLine(x2, at(y1 + 2), x2, at(y2 - 2));
                if (x2 - x1 > 4) {
                    ThickLine(x1, at(y1 + 2), x1, at(y2 - 2));
                    ThickLine(at(x1 - 1), y2, at(x2 + 1), y2);
                }
            }
        }
        return;
    }
    // One HSpan per row, each row's pattern taken from its screen row.
    if (ClipRect(x1, y1, x2, y2)) fill_rows(x1, x2, y1, y2, fill_pattern().data());
}

void ClearScreen(uint8_t color) {
    // The same bytes and bank switches as a solid HSpan per row, but one
    // fill per bank: rows are contiguous because the pitch is the width.
    DrawState saved;
    SaveDrawState(saved);
    SetFillStyle(color, 0, 0);
    SetPatternWord(kSolidPattern);
    const VideoModeState& vm = video_mode_state();
    const uint32_t total = uint32_t{vm.BytesPerLine} * static_cast<uint32_t>(vm.LastRow + 1);
    if (vm.BytesPerLine == static_cast<uint32_t>(vm.LastColumn + 1)) {
        // Each fill ends at a bank boundary or at the end of the screen. A 640 by 480 mode has
        // 307200 bytes: four fills of 65536 and a last one of 45056 in bank 4.
        for (uint32_t at = 0; at < total;) {
            const uint32_t w = at & 0xFFFF;
            SelectBank(static_cast<uint8_t>(at >> 16));
            const uint32_t n = std::min(0x10000 - w, total - at);
            std::memset(platform::video_window().write + w, color, n);
            at += n;
        }
    } else {
        // With a pitch wider than the visible row, going row by row limits each span to the
        // visible columns.
        for (int y = 0; y <= vm.LastRow; ++y) HSpan(0, vm.LastColumn, static_cast<int16_t>(y));
    }
    RestoreDrawState(saved);
}

}  // namespace vesa256
