#include "graphics/draw.h"

#include <algorithm>
#include <cstring>

#include "graphics/raster.h"
#include "graphics/video_mode.h"
#include "platform/machine.h"

namespace vesa256 {
namespace {

struct DrawFields {
    uint8_t DrawKind = 0;
    uint8_t DrawStyle = 0;
    uint8_t DrawThickness = 0;
};

DrawFields ds;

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
        for (uint32_t at = 0; at < total;) {
            const uint32_t w = at & 0xFFFF;
            SelectBank(static_cast<uint8_t>(at >> 16));
            const uint32_t n = std::min(0x10000 - w, total - at);
            std::memset(platform::video_window().write + w, color, n);
            at += n;
        }
    } else {
        for (int y = 0; y <= vm.LastRow; ++y) HSpan(0, vm.LastColumn, static_cast<int16_t>(y));
    }
    RestoreDrawState(saved);
}

}  // namespace vesa256
