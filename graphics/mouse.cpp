// SPDX-License-Identifier: MIT
#include "graphics/mouse.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw.h"
#include "graphics/pcx.h"
#include "graphics/raster.h"
#include "graphics/utility.h"
#include "graphics/video_mode.h"
#include "platform/bios/mouse_driver.h"
#include "platform/hardware/machine.h"

namespace vesa256 {
namespace {

// The event handler writes the raw base, the deltas and MotionPending here, and the drawing code
// consumes them, so ApplyMouseMotion takes them over with interrupts off.
MouseState ms;

// Driver functions.
constexpr uint16_t kReset = 0x00;
constexpr uint16_t kShowCursor = 0x01;
constexpr uint16_t kHideCursor = 0x02;
constexpr uint16_t kPositionAndButtons = 0x03;
constexpr uint16_t kSetPosition = 0x04;
constexpr uint16_t kHorizontalLimits = 0x07;
constexpr uint16_t kVerticalLimits = 0x08;
constexpr uint16_t kExchangeHandler = 0x14;
constexpr uint16_t kSoftwareReset = 0x21;
constexpr uint16_t kEventMoved = 0x0001;

// Text-mode driver coordinates: the top-left corner of the last cell.
constexpr int16_t kTextMaxX = 632;
constexpr int16_t kTextMaxY = 192;

// The registers come back as the driver left them, so a caller picks its result out of ax, bx, cx
// or dx.
platform::Registers driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    platform::Registers regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    platform::intr(0x33, regs);
    return regs;
}

// A swap: the driver gets the saved mask and handler, and the ones it held take their place. The
// first call therefore installs our handler and the second puts the earlier one back.
void exchange_handler() {
    platform::Registers regs;
    regs.ax = kExchangeHandler;
    regs.cx = ms.SavedEventMask;
    regs.es = ms.SavedEventHandler.segment;
    regs.dx = ms.SavedEventHandler.offset;
    platform::intr(0x33, regs);
    ms.SavedEventMask = regs.cx;
    ms.SavedEventHandler = {regs.es, regs.dx};
}

bool graphics_mode() { return video_mode_state().GraphicsOpen; }

// Raising hi to at least lo keeps std::clamp defined when the range is empty: lo 0 with hi -1
// gives 0.
int16_t clamp16(int v, int lo, int hi) { return static_cast<int16_t>(std::clamp(v, lo, std::max(lo, hi))); }

// Where the image goes for the current position (see the hotspot rule).
int16_t image_x() { return static_cast<int16_t>(ms.CursorX - ms.HotX); }
int16_t image_y() { return static_cast<int16_t>(ms.CursorY - ms.HotY); }

// Makes the drawing inside it independent of the caller's viewport, then puts the viewport and the
// draw state back in reverse order of saving.
struct CursorDrawScope {
    DrawState draw;
    ViewportRec view;
    CursorDrawScope() {
        SaveDrawState(draw);
        GetViewport(view);
        ResetViewport();
    }
    ~CursorDrawScope() {
        SetViewportRec(view);
        RestoreDrawState(draw);
    }
};

// The corners are inclusive, hence the -1: a 16-pixel image at x = 100 reads columns 100 to 115.
// CursorImage must not be nil here.
void capture_under(int16_t x, int16_t y) {
    const ImageBlock* img = ms.CursorImage;
    CaptureImage(x, y, static_cast<int16_t>(x + img->Width - 1), static_cast<int16_t>(y + img->Height - 1), ms.SaveUnder);
}

}  // namespace

const MouseState& mouse_state() { return ms; }

void MarkCursorReloadPending() { ms.CursorReloadPending = true; }

// The first event after HaveRawBase is cleared only sets the base and moves nothing. Later ones
// store the 16-bit difference from it, which survives counter wrap: base 65534 and counter 3 give
// 5.
void MouseEventHandler(platform::Registers& regs) {
    if (!ms.HaveRawBase) {
        ms.RawBaseX = regs.si;
        ms.RawBaseY = regs.di;
        ms.HaveRawBase = true;
        return;
    }
    const auto dx = static_cast<int16_t>(regs.si - ms.RawBaseX);
    const auto dy = static_cast<int16_t>(regs.di - ms.RawBaseY);
    // Replacing, not adding: the counters are running totals, so the
    // difference already covers every event since the base.
    ms.DeltaX = dx;
    ms.DeltaY = dy;
    ms.MotionPending = true;
}

void ApplyMouseMotion() {
    // An event between reading the deltas and zeroing them would be lost, so the whole handover
    // runs with interrupts off.
    platform::disable_interrupts();
    const int16_t dx = ms.DeltaX, dy = ms.DeltaY;
    ms.CursorX = static_cast<int16_t>(ms.CursorX + dx);
    ms.CursorY = static_cast<int16_t>(ms.CursorY + dy);
    // The base advances by exactly the motion consumed. With base 100 and delta 7 it becomes 107,
    // and an event at 110 then yields 3 instead of counting the 7 again.
    ms.RawBaseX = static_cast<uint16_t>(ms.RawBaseX + dx);
    ms.RawBaseY = static_cast<uint16_t>(ms.RawBaseY + dy);
    ms.DeltaX = 0;
    ms.DeltaY = 0;
    ms.MotionPending = false;
    platform::enable_interrupts();
    const int16_t x = clamp16(ms.CursorX, ms.LimitMinX, ms.LimitMaxX);
    const int16_t y = clamp16(ms.CursorY, ms.LimitMinY, ms.LimitMaxY);
    // Motion past a limit is lost: the host pointer comes back with the
    // cursor, so that hand and cursor stay together.
    const bool clamped = x != ms.CursorX || y != ms.CursorY;
    ms.CursorX = x;
    ms.CursorY = y;
    if (clamped) driver(platform::kFollowPointer, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

// The screen is captured before the cursor is drawn, or the save-under would hold cursor pixels.
// DrawnX and DrawnY remember the place, since CursorX and CursorY can change before the erase.
void DrawCursor() {
    ApplyMouseMotion();
    if (!ms.CursorImage || !ms.SaveUnder) return;
    const int16_t x = image_x(), y = image_y();
    capture_under(x, y);
    PutImage(x, y, ms.CursorImage, ModeTransparent);
    ms.DrawnX = x;
    ms.DrawnY = y;
}

void EraseCursor() {
    if (ms.SaveUnder) PutImage(ms.DrawnX, ms.DrawnY, ms.SaveUnder, ModeCopy);
    ms.CursorDrawn = false;
}

// Pending motion is applied even while the cursor is hidden, so the position stays current; only
// the redraw is skipped.
void UpdateCursor() {
    if (!ms.MotionPending) return;
    ApplyMouseMotion();
    if (!ms.CursorDrawn || !ms.CursorImage || !ms.SaveUnder) return;

    const int w = ms.CursorImage->Width, h = ms.CursorImage->Height;
    const int16_t old_x = ms.DrawnX, old_y = ms.DrawnY;
    const int16_t new_x = image_x(), new_y = image_y();
    // The smallest rectangle covering both places. With w = 16, old_x = 100 and new_x = 105, ux is
    // 100, uw is 21 and the offsets within it are 0 and 5.
    const int16_t ux = std::min(old_x, new_x), uy = std::min(old_y, new_y);
    const int uw = std::max(old_x, new_x) + w - ux, uh = std::max(old_y, new_y) + h - uy;
    const auto old_off_x = static_cast<int16_t>(old_x - ux), old_off_y = static_cast<int16_t>(old_y - uy);
    const auto new_off_x = static_cast<int16_t>(new_x - ux), new_off_y = static_cast<int16_t>(new_y - uy);

    {
        CursorDrawScope scope;
        // uw is w plus the distance moved, so this holds when the move is shorter than the image
        // on both axes: 15 columns at w = 16 gives 32 > 31, while 16 gives 32 > 32 and fails.
        if (2 * w > uw && 2 * h > uh) {
            // The places overlap: one screen read and one write of the union.
            ++ms.CombinedRedraws;
            ImageBlock* u = ms.UnionImage;
            if (u) {
                CaptureImage(ux, uy, static_cast<int16_t>(ux + uw - 1), static_cast<int16_t>(uy + uh - 1), u);
                // Covers the old cursor in the union with the background saved under it. Only then
                // can the new save-under be cut out, and that must happen before the new cursor is
                // blended in.
                BlitImage(u, ms.SaveUnder, old_off_x, old_off_y, ModeCopy);
                CropImage(ms.SaveUnder, u, new_off_x, new_off_y, static_cast<int16_t>(w), static_cast<int16_t>(h));
                // A place starting at row 0 or below has nothing cut at the top. PutImage offsets
                // by ClipY, so a leftover value would put the background back too low; ClipX
                // likewise on the left.
                if (new_y >= 0 && old_y < 0) ms.SaveUnder->ClipY = 0;
                if (new_x >= 0 && old_x < 0) ms.SaveUnder->ClipX = 0;
                BlitImage(u, ms.CursorImage, new_off_x, new_off_y, ModeTransparent);
                PutImage(ux, uy, u, ModeCopy);
            }
        } else {
            ++ms.SeparateRedraws;
            // SaveUnder serves both places, so the old background must go back before
            // capture_under overwrites it.
            PutImage(old_x, old_y, ms.SaveUnder, ModeCopy);
            capture_under(new_x, new_y);
            PutImage(new_x, new_y, ms.CursorImage, ModeTransparent);
        }
    }
    ms.DrawnX = new_x;
    ms.DrawnY = new_y;
}

// Graphics mode needs this call to move the cursor, because the handler only records motion.
void PollMouse() {
    if (!ms.MouseInstalled) return;
    if (graphics_mode()) UpdateCursor();
}

void ShowCursor() {
    if (!ms.MouseInstalled) return;
    if (graphics_mode()) {
        if (ms.CursorReloadPending) ReloadCursorShapes();
        DrawCursor();
    } else {
        driver(kShowCursor);
    }
    ms.CursorDrawn = true;
}

void HideCursor() {
    if (!ms.MouseInstalled) return;
    if (graphics_mode()) {
        EraseCursor();
    } else {
        driver(kHideCursor);
    }
    ms.CursorDrawn = false;
}

// Without a mouse x and y are left untouched, so the caller should preset them. In graphics mode
// the result excludes motion not yet applied.
void GetMousePos(int16_t& x, int16_t& y) {
    if (!ms.MouseInstalled) return;
    if (graphics_mode()) {
        x = ms.CursorX;
        y = ms.CursorY;
    } else {
        const platform::Registers regs = driver(kPositionAndButtons);
        x = static_cast<int16_t>(regs.cx);
        y = static_cast<int16_t>(regs.dx);
    }
}

void SetMousePos(int16_t x, int16_t y) {
    if (!ms.MouseInstalled) return;
    // Dropping the base makes the next event set a new one, so counts from before the jump are not
    // added to the new position.
    ms.HaveRawBase = false;
    ms.DeltaX = 0;
    ms.DeltaY = 0;
    if (graphics_mode()) {
        ms.CursorX = x;
        ms.CursorY = y;
        // With zero deltas this only gets UpdateCursor past its first test, so that the position
        // is clamped and the cursor redrawn before the driver is told the result.
        ms.MotionPending = true;
        UpdateCursor();
        driver(platform::kFollowPointer, static_cast<uint16_t>(ms.CursorX), static_cast<uint16_t>(ms.CursorY));
    } else {
        driver(kSetPosition, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
}

// With several bits in mask, one pressed button among them is enough.
bool ButtonPressed(uint16_t mask) {
    if (!ms.MouseInstalled) return false;
    return (driver(kPositionAndButtons).bx & mask) != 0;
}

bool MouseButtons() { return ButtonPressed(1); }

// Corners may come in either order. In graphics mode they are also cut to the screen: 700 and -5
// with GetMaxX() of 639 become 0 to 639. The cursor itself is clamped at the next
// ApplyMouseMotion.
void SetMouseLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!ms.MouseInstalled) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (graphics_mode()) {
        ms.LimitMinX = clamp16(x1, 0, GetMaxX());
        ms.LimitMaxX = clamp16(x2, 0, GetMaxX());
        ms.LimitMinY = clamp16(y1, 0, GetMaxY());
        ms.LimitMaxY = clamp16(y2, 0, GetMaxY());
    } else {
        driver(kHorizontalLimits, static_cast<uint16_t>(x1), static_cast<uint16_t>(x2));
        driver(kVerticalLimits, static_cast<uint16_t>(y1), static_cast<uint16_t>(y2));
    }
}

void ResetMouseLimits() {
    if (graphics_mode()) {
        SetMouseLimits(0, 0, GetMaxX(), GetMaxY());
    } else {
        SetMouseLimits(0, 0, kTextMaxX, kTextMaxY);
    }
}

// The dimensions are checked before LoadPcxImage is called, so an oversized picture is refused
// early. A nil result leaves the slot empty.
ImageBlock* LoadCursorImage(const char* name) {
    if (!name || name[0] == 0) return nullptr;
    int16_t width = 0, height = 0;
    GetPcxSize(name, width, height);
    const int32_t size = ImageSize(width, height);
    if (size == 0 || size > kMaxCursorImage) return nullptr;
    return LoadPcxImage(name, false, true);
}

// An out-of-range shape or an empty slot falls back to slot 0. CursorImage only borrows the slot's
// block, whereas SaveUnder and UnionImage are owned and rebuilt to fit the chosen image.
void SelectCursorShape() {
    const uint8_t slot = ms.CursorShape < kCursorSlots ? ms.CursorShape : 0;
    ms.CursorImage = ms.ShapeSlot[slot] ? ms.ShapeSlot[slot] : ms.ShapeSlot[0];
    FreeImage(ms.SaveUnder);
    FreeImage(ms.UnionImage);
    if (!ms.CursorImage) return;
    const int16_t w = ms.CursorImage->Width, h = ms.CursorImage->Height;
    ms.SaveUnder = NewImage(w, h);
    // The largest union of two overlapping places: 16 x 16 images need at most 31 x 31.
    ms.UnionImage = NewImage(static_cast<int16_t>(2 * w - 1), static_cast<int16_t>(2 * h - 1));
}

void SetCursorShapes(int16_t hot_x, int16_t hot_y, const char* name0, const char* name1, const char* name2) {
    if (!graphics_mode()) return;
    const bool was_installed = ms.MouseInstalled;
    // While this is false, PollMouse, ShowCursor and HideCursor return at once and cannot use
    // images being replaced.
    ms.MouseInstalled = false;
    ms.HotX = hot_x;
    ms.HotY = hot_y;
    const char* names[kCursorSlots] = {name0 ? name0 : "", name1 ? name1 : "", name2 ? name2 : ""};
    for (int k = 0; k < kCursorSlots; ++k) {
        char* stored = ms.ShapeName[k].data();
        // An unchanged name keeps its loaded image, unless a reload is pending.
        if (!ms.CursorReloadPending && StrCompare(stored, names[k]) == 0) continue;
        // CursorImage may alias this slot and would dangle once the block is freed.
        if (ms.ShapeSlot[k] == ms.CursorImage) ms.CursorImage = nullptr;
        FreeImage(ms.ShapeSlot[k]);
        // The name may be the stored one itself (a reload): copy via a temporary.
        std::array<char, kCursorNameMax + 1> name{};
        StrCopyMax(name.data(), names[k], kCursorNameMax);
        ms.ShapeName[k] = name;
        ms.ShapeSlot[k] = LoadCursorImage(stored);
    }
    SelectCursorShape();
    ms.CursorReloadPending = false;
    // Only what was installed comes back: without a driver the shapes are
    // loaded but the mouse stays off.
    ms.MouseInstalled = was_installed;
}

void SetDefaultCursorShapes() { SetCursorShapes(0, 0, "NORMAL.PCX", "BUSY.PCX", "QUESTION.PCX"); }

void ReloadCursorShapes() {
    // A copy, so the names passed on stay intact while SetCursorShapes rewrites ShapeName. Images
    // are loaded again only if CursorReloadPending is set.
    const auto names = ms.ShapeName;
    SetCursorShapes(ms.HotX, ms.HotY, names[0].data(), names[1].data(), names[2].data());
}

// CursorImage is just cleared, as its block was already freed through its slot.
void FreeCursorImages() {
    for (ImageBlock*& slot : ms.ShapeSlot) FreeImage(slot);
    FreeImage(ms.SaveUnder);
    FreeImage(ms.UnionImage);
    ms.CursorImage = nullptr;
}

void InstallMouse() {
    if (ms.MouseInstalled) return;
    if (driver(kReset).ax == 0) return;
    // Set before the setup below, because SetMouseLimits and SetMousePos do nothing without it.
    ms.MouseInstalled = true;
    int16_t x, y;
    if (graphics_mode()) {
        ms.CursorReloadPending = true;
        SetDefaultCursorShapes();
        ResetMouseLimits();
        // The stored position is a fraction of the screen: 0.5 with GetMaxX() of 639 gives 319.
        x = static_cast<int16_t>(std::trunc(GetMaxX() * ms.MouseRelX));
        y = static_cast<int16_t>(std::trunc(GetMaxY() * ms.MouseRelY));
    } else {
        x = static_cast<int16_t>(std::trunc(8 * ms.MouseRelX * 80));
        y = static_cast<int16_t>(std::trunc(8 * ms.MouseRelY * 25));
    }
    SetMousePos(x, y);
    ms.SavedEventMask = kEventMoved;
    ms.SavedEventHandler = platform::register_far_proc(MouseEventHandler);
    exchange_handler();
}

void RemoveMouse() {
    if (!ms.MouseInstalled) return;
    // The earlier handler goes back first, so no event reaches ours during the teardown.
    exchange_handler();
    int16_t x = 0, y = 0;
    GetMousePos(x, y);
    if (graphics_mode()) {
        // Kept as a fraction so that InstallMouse can restore the place in another mode; a zero
        // extent falls back to the middle.
        ms.MouseRelX = GetMaxX() > 0 ? double(x) / GetMaxX() : 0.5;
        ms.MouseRelY = GetMaxY() > 0 ? double(y) / GetMaxY() : 0.5;
    } else {
        ms.MouseRelX = x / 640.0;
        ms.MouseRelY = y / 200.0;
    }
    driver(kSoftwareReset);
    if (graphics_mode()) FreeCursorImages();
    ms.MouseInstalled = false;
}

void reset_mouse_state() {
    // The images go first, since the assignment below overwrites the pointers to them.
    FreeCursorImages();
    ms = MouseState{};
}

}  // namespace vesa256
