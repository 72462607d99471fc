// SPDX-License-Identifier: MIT
#include "graphics/font.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/raster.h"
#include "graphics/utility.h"
#include "platform/dos/files.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"

namespace vesa256 {
namespace {

constexpr const char* kFontFile = "BITMAPS.FNT";
constexpr int kCellWidth = 8;

FontState state;
// What GlyphData was allocated with.
uint16_t glyph_block_size = 0;

uint8_t clamp_font(uint8_t n) { return std::clamp(n, kFirstFont, kLastFont); }

// The glyph bytes a record of this height holds and LoadFont reads.
uint16_t glyph_bytes(uint16_t height) {
    return height <= kMaxRecordHeight ? static_cast<uint16_t>(height * 256) : uint16_t{0};
}

// The run-time error for a failed open or read: DOS errors 2 to 6 keep their
// numbers, anything else while reading is a disk read error.
[[noreturn]] void fail(platform::dos::Error error) {
    if (error >= platform::dos::kFileNotFound && error <= platform::dos::kInvalidHandle)
        platform::run_error(error);
    platform::run_error(platform::kErrDiskRead);
}

// Closes the font file also when a read error or the heap ends the program.
struct OpenFile {
    platform::dos::Handle handle;
    ~OpenFile() { (void)platform::dos::close(handle); }  // read only: nothing to lose

    void read_exactly(void* buffer, uint16_t count) {
        uint16_t done = 0;
        const platform::dos::Error error = platform::dos::read(handle, buffer, count, done);
        if (error != platform::dos::kOk) fail(error);
        if (done != count) platform::run_error(platform::kErrDiskRead);
    }
};

// Bit 7 of a glyph row is the leftmost pixel; on a little-endian host byte 0
// of the word is the leftmost pixel of a cell, so each row byte expands to a
// mask with 0xFF in the bytes of its ink pixels.
constexpr std::array<uint64_t, 256> kInkMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned column = 0; column < 8; ++column)
            if (bits & (0x80u >> column)) masks[bits] |= uint64_t{0xFF} << (8 * column);
    return masks;
}();

uint64_t cell_row(uint8_t bits, uint64_t ink, uint64_t paper) {
    const uint64_t mask = kInkMasks[bits];
    return (ink & mask) | (paper & ~mask);
}

// Renders one strip into TextStrip's pixels and returns its width. A
// proportional character writes a whole 8-byte cell row and advances by its
// column count; the bytes past the count are overwritten by what follows, and
// the last cell row's spill stays inside the block (at most 7 bytes past
// 40 * 8 * 16 pixels, which the 5190 pixel bytes hold).
int render_strip(const uint8_t* chars, int count, bool proportional, uint8_t foreground, uint8_t background) {
    const int height = state.GlyphHeight;
    const uint8_t* glyphs = state.GlyphData;
    const uint64_t ink = foreground * 0x0101010101010101ull;
    const uint64_t paper = background * 0x0101010101010101ull;
    uint8_t* out = state.TextStrip->Pixels();
    if (!proportional) {
        for (int r = 0; r < height; ++r)
            for (int i = 0; i < count; ++i, out += kCellWidth) {
                const uint64_t row = cell_row(glyphs[chars[i] * height + r], ink, paper);
                std::memcpy(out, &row, sizeof row);
            }
        return count * kCellWidth;
    }
    int width = 0;
    for (int i = 0; i < count; ++i) width += state.SpacingTable[chars[i]] & 0x0F;
    for (int r = 0; r < height; ++r)
        for (int i = 0; i < count; ++i) {
            const uint8_t spacing = state.SpacingTable[chars[i]];
            const uint64_t row = cell_row(glyphs[chars[i] * height + r], ink, paper) >> (8 * (spacing >> 4));
            std::memcpy(out, &row, sizeof row);
            out += spacing & 0x0F;
        }
    return width;
}

}  // namespace

const FontState& font_state() { return state; }

bool GlyphHeightHandled(uint16_t height) { return (height >= 6 && height <= 14) || height == 16; }

void LoadFont(uint8_t n) {
    n = clamp_font(n);
    if (n == state.CurrentFont) return;
    FreeFont();

    OpenFile file;
    if (const auto error = platform::dos::open(kFontFile, platform::dos::OpenMode::kRead, file.handle);
        error != platform::dos::kOk)
        platform::run_error(error);
    uint32_t position = 0;
    if (const auto error = platform::dos::seek(file.handle, (n - 1) * kFontRecordSize,
                                               platform::dos::SeekFrom::kStart, position);
        error != platform::dos::kOk)
        fail(error);
    uint8_t header[kFontHeaderSize];
    file.read_exactly(header, sizeof header);
    // A failed read leaves the glyph block to the next FreeFont, which the
    // exit handler's CloseGraphics calls at the latest.
    state.GlyphHeight = header[4];
    glyph_block_size = glyph_bytes(state.GlyphHeight);
    state.GlyphData = static_cast<uint8_t*>(platform::heap::get_mem(glyph_block_size));
    file.read_exactly(state.GlyphData, glyph_block_size);

    state.TextStrip = static_cast<ImageBlock*>(platform::heap::get_mem(kTextStripSize));
    std::memset(static_cast<void*>(state.TextStrip), 0, kTextStripSize);
    // The image routines never read a block past its Size.
    state.TextStrip->Size = kTextStripSize;
    state.FontLoaded = true;
    state.CurrentFont = n;
}

void FreeFont() {
    FreeBlock(state.GlyphData, glyph_block_size);
    FreeBlock(state.TextStrip, kTextStripSize);
    state.FontLoaded = false;
    state.GlyphHeight = 0;
    state.CurrentFont = 0;
}

uint8_t GlyphRow(uint8_t ch, uint16_t r) {
    if (!state.FontLoaded || !GlyphHeightHandled(state.GlyphHeight) || r >= state.GlyphHeight) return 0;
    return state.GlyphData[ch * state.GlyphHeight + r];
}

void BuildSpacingTable(uint8_t font) {
    font = clamp_font(font);
    LoadFont(font);
    for (int ch = 0; ch < 256; ++ch) {
        uint8_t bits = 0;
        for (uint16_t r = 0; r < state.GlyphHeight; ++r) bits |= GlyphRow(static_cast<uint8_t>(ch), r);
        int left = 1, right = 1;
        if (bits != 0) {
            left = std::countl_zero(bits);
            right = std::countr_zero(bits);
        }
        if (right > 0) --right;
        state.SpacingTable[ch] = static_cast<uint8_t>(left * 16 + (8 - left - right));
    }
    state.SpacingFont = font;
}

void DrawText(int16_t x, int16_t y, const char* text, bool proportional, uint8_t font, uint8_t foreground,
              uint8_t background, ImageMode mode) {
    std::size_t length = 0;
    if (text)
        while (length < kMaxTextCharacters && text[length] != 0) ++length;
    DrawText(x, y, std::string_view(text ? text : "", length), proportional, font, foreground, background, mode);
}

void DrawText(int16_t x, int16_t y, std::string_view text, bool proportional, uint8_t font, uint8_t foreground,
              uint8_t background, ImageMode mode) {
    font = clamp_font(font);
    if (font != state.CurrentFont) LoadFont(font);
    if (proportional && font != state.SpacingFont) BuildSpacingTable(font);

    const int height = state.GlyphHeight;
    if (!GlyphHeightHandled(static_cast<uint16_t>(height))) return;

    uint8_t chars[kMaxTextCharacters];
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxTextCharacters));
    for (int i = 0; i < length; ++i) chars[i] = static_cast<uint8_t>(text[static_cast<std::size_t>(i)]);

    ViewportRec view{};
    GetViewport(view);
    const int vw = view.right - view.left, vh = view.bottom - view.top;
    int left = x;
    const int top = y;
    if (-top >= height || top > vh || length == 0 || -left >= kCellWidth * length || left > vw) return;

    int first = 0;
    if (left < -(kCellWidth - 1)) {
        first = -left / kCellWidth;
        left += kCellWidth * first;
    }
    int remaining = length - first;
    if (!proportional) {
        const int starting_inside = (vw - left + kCellWidth) / kCellWidth;
        remaining = std::min(remaining, std::max(starting_inside, 0));
    }

    ImageBlock* strip = state.TextStrip;
    for (const uint8_t* next = chars + first; remaining > 0;) {
        const int count = std::min<int>(remaining, kStripCharacters);
        const int width = render_strip(next, count, proportional, foreground, background);
        strip->Width = static_cast<int16_t>(width);
        strip->Height = static_cast<int16_t>(height);
        PutImage(static_cast<int16_t>(left), static_cast<int16_t>(top), strip, mode);
        left += width;
        next += count;
        remaining -= count;
    }
}

void reset_font_state() {
    // A heap reset may already have taken the blocks back.
    if (!platform::heap::owns(state.GlyphData)) state.GlyphData = nullptr;
    if (!platform::heap::owns(state.TextStrip)) state.TextStrip = nullptr;
    FreeFont();
    state = FontState{};
    glyph_block_size = 0;
}

}  // namespace vesa256
