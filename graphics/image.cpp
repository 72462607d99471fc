// SPDX-License-Identifier: MIT
#include "graphics/image.h"

#include <algorithm>
#include <cstring>

#include "graphics/bank_switch.h"
#include "graphics/raster.h"
#include "graphics/utility.h"
#include "graphics/video_mode.h"
#include "platform/dos/heap.h"
#include "platform/hardware/machine.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace vesa256 {
namespace {

constexpr uint32_t kBankSize = 0x10000;

// Bytes of pixels a block can hold: its Size less the header, and never more
// than the heap actually gave it when the heap knows the block.
uint32_t pixel_capacity(const ImageBlock* block) {
    uint32_t size = block->Size;
    if (const std::size_t allocated = platform::heap::block_size(block); allocated > 0)
        size = std::min<uint32_t>(size, static_cast<uint32_t>(allocated));
    return size > ImageBlock::kHeaderSize ? size - ImageBlock::kHeaderSize : 0;
}

// Whole rows of Width pixels that lie inside the block; 0 for an empty one.
int rows_held(const ImageBlock* block) {
    if (block->Width <= 0 || block->Height <= 0) return 0;
    const uint32_t rows = pixel_capacity(block) / static_cast<uint32_t>(block->Width);
    return static_cast<int>(std::min<uint32_t>(rows, static_cast<uint32_t>(block->Height)));
}

// Bytes of video memory that the mode's screen covers; nothing outside it
// is read or written.
uint32_t screen_bytes() {
    const VideoModeState& vm = video_mode_state();
    if (vm.LastRow < 0) return 0;
    return uint32_t{vm.BytesPerLine} * static_cast<uint32_t>(vm.LastRow + 1);
}

// A rectangle in absolute screen pixels, corners inclusive, in int so that
// positions past the 16-bit range cannot wrap around.
struct Rect {
    int x1, y1, x2, y2;
    bool empty() const { return x1 > x2 || y1 > y2; }
};

// The viewport-relative rectangle moved to the screen and cut to what may be
// touched: the viewport when clipping is on, and the mode's screen always.
Rect visible_part(int x1, int y1, int x2, int y2) {
    const RasterState& rs = raster_state();
    const VideoModeState& vm = video_mode_state();
    Rect r{x1 + rs.ViewLeft, y1 + rs.ViewTop, x2 + rs.ViewLeft, y2 + rs.ViewTop};
    if (rs.ViewClip) {
        r.x1 = std::max<int>(r.x1, rs.ViewLeft);
        r.y1 = std::max<int>(r.y1, rs.ViewTop);
        r.x2 = std::min<int>(r.x2, rs.ViewRight);
        r.y2 = std::min<int>(r.y2, rs.ViewBottom);
    }
    r.x1 = std::max(r.x1, 0);
    r.y1 = std::max(r.y1, 0);
    r.x2 = std::min<int>(r.x2, vm.LastColumn);
    r.y2 = std::min<int>(r.y2, vm.LastRow);
    return r;
}

int32_t linear(int x, int y) { return static_cast<int32_t>(y) * video_mode_state().BytesPerLine + x; }

// move_bytes for fewer than 16 bytes.
[[gnu::always_inline]] inline void move_short(uint8_t* to, const uint8_t* from, std::size_t n) {
    if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        const uint8_t a = from[0], b = from[n / 2], c = from[n - 1];
        to[0] = a;
        to[n / 2] = b;
        to[n - 1] = c;
    }
}

// memmove for the short rows of cursors, text and small blocks, where the
// call into the C library costs more than the bytes: every load happens
// before any store, so overlapping ranges are safe as with memmove.
[[gnu::always_inline]] inline void move_bytes(uint8_t* to, const uint8_t* from, std::size_t n) {
    if (n > 32) {
        std::memmove(to, from, n);
    } else if (n >= 16) {
        uint8_t head[16], tail[16];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else {
        move_short(to, from, n);
    }
}

// The span loops are compiled for AVX2 as well as for the baseline; the
// loader picks the one the host runs (GNU indirect functions).
#if defined(__x86_64__) || defined(__i386__)
#define QOX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QOX_VECTOR_CLONES  // one build for hosts without AVX2 (WebAssembly)
#endif

// out[i] = op(source[i], out[i]) for i < n, source and out apart: in fixed
// blocks of 32, which the compiler vectorises at every optimisation level,
// and the last bytes as two blocks of 16, 8 or 4 that may overlap, both
// computed before either is stored (as move_bytes does), so that a short
// row (a cursor is 12 or 16 wide) takes no byte loop. Indices are size_t:
// 32-bit ones would wrap, which stops the vectoriser.
template <std::size_t Size, class Op>
[[gnu::always_inline]] inline void block_in_place(const uint8_t* __restrict from, uint8_t* __restrict to, Op op) {
    for (std::size_t j = 0; j < Size; ++j) to[j] = op(from[j], to[j]);
}

template <std::size_t Size, class Op>
[[gnu::always_inline]] inline void two_blocks(const uint8_t* source, uint8_t* out, std::size_t first,
                                              std::size_t second, Op op) {
    uint8_t a[Size], b[Size];
    for (std::size_t j = 0; j < Size; ++j) a[j] = op(source[first + j], out[first + j]);
    for (std::size_t j = 0; j < Size; ++j) b[j] = op(source[second + j], out[second + j]);
    std::memcpy(out + first, a, Size);
    std::memcpy(out + second, b, Size);
}

template <class Op>
[[gnu::always_inline]] inline void in_place(const uint8_t* __restrict source, uint8_t* __restrict out, std::size_t n,
                                            Op op) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) block_in_place<32>(source + i, out + i, op);
    const std::size_t rest = n - i;
    if (rest >= 16) two_blocks<16>(source, out, i, n - 16, op);
    else if (rest >= 8) two_blocks<8>(source, out, i, n - 8, op);
    else if (rest >= 4) two_blocks<4>(source, out, i, n - 4, op);
    else
        for (; i < n; ++i) out[i] = op(source[i], out[i]);
}

// Any other case: old bytes read elsewhere (read and write windows apart),
// or a source overlapping the destination (a block drawn into itself).
template <class Op>
[[gnu::always_inline]] inline void in_order(const uint8_t* source, const uint8_t* old, uint8_t* out, std::size_t n,
                                            Op op) {
    for (std::size_t i = 0; i < n; ++i) out[i] = op(source[i], old[i]);
}

template <class Op>
[[gnu::always_inline]] inline void combine(const uint8_t* source, const uint8_t* old, uint8_t* out, uint32_t n, Op op) {
    const bool overlap = source < out + n && out < source + n;
    if (old == out && !overlap) in_place(source, out, n, op);
    else in_order(source, old, out, n, op);
}

#ifdef __wasm_simd128__
// A transparent row of 8 to 15 bytes (a cursor's), source and out apart, as
// two 8-byte halves that may overlap in one 16-byte vector, both computed
// before either is stored. WebAssembly has no 8-byte vectors, and the
// compiler makes the generic two 8-byte blocks into a byte at a time,
// several times slower than the desktop. False for any other length.
[[gnu::always_inline]] inline bool transparent_short(const uint8_t* source, uint8_t* out, uint32_t n) {
    if (n < 8 || n >= 16) return false;
    const auto half = [](const uint8_t* p) {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const v128_t s = wasm_i64x2_make(half(source), half(source + n - 8));
    const v128_t d = wasm_i64x2_make(half(out), half(out + n - 8));
    // The old byte where the source's is 0, else the source's.
    const v128_t r = wasm_v128_bitselect(d, s, wasm_i8x16_eq(s, wasm_i8x16_splat(0)));
    const int64_t low = wasm_i64x2_extract_lane(r, 0), high = wasm_i64x2_extract_lane(r, 1);
    std::memcpy(out, &low, 8);
    std::memcpy(out + n - 8, &high, 8);
    return true;
}
#endif

// One piece of a span: old bytes are read through `old` and the result
// stored through `out`, which are the same memory except on adapters whose
// read and write windows are apart. No branches per byte.
[[gnu::always_inline]] inline void combine_span_body(const uint8_t* source, const uint8_t* old, uint8_t* out,
                                                     uint32_t n, ImageMode mode) {
    using B = uint8_t;
    switch (mode) {
        case ModeCopy: move_bytes(out, source, n); return;
        case ModeXor: combine(source, old, out, n, [](B s, B d) { return B(d ^ s); }); return;
        case ModeOr: combine(source, old, out, n, [](B s, B d) { return B(d | s); }); return;
        case ModeAnd: combine(source, old, out, n, [](B s, B d) { return B(d & s); }); return;
        case ModeNot: combine(source, old, out, n, [](B s, B) { return B(~s); }); return;
        case ModeXorNot: combine(source, old, out, n, [](B s, B d) { return B(d ^ ~s); }); return;
        case ModeOrNot: combine(source, old, out, n, [](B s, B d) { return B(d | ~s); }); return;
        case ModeAndNot: combine(source, old, out, n, [](B s, B d) { return B(d & ~s); }); return;
        case ModeTransparent:
#ifdef __wasm_simd128__
            if (old == out && !(source < out + n && out < source + n) && transparent_short(source, out, n)) return;
#endif
            // All ones where the source is 0: keep the old byte there.
            combine(source, old, out, n, [](B s, B d) { return B((d & B(-B(s == 0))) | s); });
            return;
        default: return;
    }
}

QOX_VECTOR_CLONES void combine_span(const uint8_t* source, const uint8_t* old, uint8_t* out, uint32_t n, ImageMode mode) {
    combine_span_body(source, old, out, n, mode);
}

// rows spans of n bytes, row by row in order as combine_span would do them,
// in one call: the mode and the host's vector unit chosen once per block.
QOX_VECTOR_CLONES void combine_rows(const uint8_t* source, std::size_t source_pitch, const uint8_t* old, uint8_t* out,
                                    std::size_t out_pitch, uint32_t n, int rows, ImageMode mode) {
    for (int r = 0; r < rows; ++r, source += source_pitch, old += out_pitch, out += out_pitch)
        combine_span_body(source, old, out, n, mode);
}

// The rows of a rectangle that lies on the screen, top to bottom: the rows
// that lie wholly inside one bank go straight to the window, bank by bank;
// a row across a boundary goes through the span routines.
void put_rows(const uint8_t* source, int source_pitch, uint32_t width, int x, int y, int rows, ImageMode mode) {
    const uint32_t pitch = video_mode_state().BytesPerLine;
    auto at = static_cast<uint32_t>(linear(x, y));
    while (rows > 0) {
        const uint32_t w = at & 0xFFFF;
        if (w + width > kBankSize) {
            WriteScreenSpan(source, width, static_cast<int32_t>(at), mode);
            --rows;
            at += pitch;
            source += source_pitch;
            continue;
        }
        const int here = std::min<int>(rows, pitch ? static_cast<int>((kBankSize - width - w) / pitch) + 1 : rows);
        internal::select_bank(static_cast<uint8_t>(at >> 16));
        const platform::VideoWindow& window = platform::video_window();
        uint8_t* out = window.write + w;
        const uint8_t* old = window.read + w;
        // A block never lies in video memory: its rows and the window's are apart.
        if (mode == ModeCopy && width > 32) {
            for (int r = 0; r < here; ++r, out += pitch, source += source_pitch) std::memcpy(out, source, width);
        } else if (mode == ModeCopy) {
            for (int r = 0; r < here; ++r, out += pitch, source += source_pitch) move_bytes(out, source, width);
        } else {
            combine_rows(source, static_cast<std::size_t>(source_pitch), old, out, pitch, width, here, mode);
            source += static_cast<std::ptrdiff_t>(here) * source_pitch;
        }
        rows -= here;
        at += static_cast<uint32_t>(here) * pitch;
    }
}

void get_rows(uint8_t* dest, uint32_t width, int x, int y, int rows) {
    const uint32_t pitch = video_mode_state().BytesPerLine;
    auto at = static_cast<uint32_t>(linear(x, y));
    while (rows > 0) {
        const uint32_t w = at & 0xFFFF;
        if (w + width > kBankSize) {
            ReadScreenSpan(static_cast<int32_t>(at), width, dest);
            --rows;
            at += pitch;
            dest += width;
            continue;
        }
        const int here = std::min<int>(rows, pitch ? static_cast<int>((kBankSize - width - w) / pitch) + 1 : rows);
        internal::select_bank(static_cast<uint8_t>(at >> 16));
        const uint8_t* in = platform::video_window().read + w;
        if (width > 32) {
            for (int r = 0; r < here; ++r, in += pitch, dest += width) std::memcpy(dest, in, width);
        } else {
            for (int r = 0; r < here; ++r, in += pitch, dest += width) move_bytes(dest, in, width);
        }
        rows -= here;
        at += static_cast<uint32_t>(here) * pitch;
    }
}

}  // namespace

int32_t ImageSize(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return 0;
    const int64_t bytes = int64_t{width} * height + ImageBlock::kHeaderSize;
    const int64_t rounded = (bytes + 15) & ~int64_t{15};
    return rounded > 0xFFFF ? 0 : static_cast<int32_t>(rounded);
}

ImageBlock* NewImage(int16_t width, int16_t height) {
    const int32_t size = ImageSize(width, height);
    if (size == 0) return nullptr;
    // The heap hands out zero-filled blocks.
    auto* image = static_cast<ImageBlock*>(platform::heap::get_mem(static_cast<std::size_t>(size)));
    *image = ImageBlock{static_cast<uint16_t>(size), 0, 0, width, height};
    return image;
}

ImageBlock* new_image_to_fill(int16_t width, int16_t height) {
    const int32_t size = ImageSize(width, height);
    if (size == 0) return nullptr;
    auto* image = static_cast<ImageBlock*>(platform::heap::get_mem_for_overwrite(static_cast<std::size_t>(size)));
    *image = ImageBlock{static_cast<uint16_t>(size), 0, 0, width, height};
    const std::size_t filled = width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
    std::memset(image->Pixels() + filled, 0, std::size_t(size) - ImageBlock::kHeaderSize - filled);
    return image;
}

void FreeImage(ImageBlock*& image) {
    if (image) FreeBlock(image, image->Size);
}

ImageBlock* GetImage(int16_t x, int16_t y, int16_t width, int16_t height) {
    NormalizeRect(x, y, width, height);
    ImageBlock* image = new_image_to_fill(width, height);
    if (!image || width <= 0 || height <= 0) return image;
    CaptureImage(x, y, static_cast<int16_t>(x + width - 1), static_cast<int16_t>(y + height - 1), image);
    // The capture wrote its first Width x Height pixels (fewer where it was
    // cut, none when refused): the rest is zero, as in a NewImage block.
    const std::size_t written = std::size_t(std::max<int>(image->Width, 0)) * std::size_t(std::max<int>(image->Height, 0));
    const std::size_t asked = std::size_t(width) * std::size_t(height);
    if (written < asked) std::memset(image->Pixels() + written, 0, asked - written);
    return image;
}

void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* image) {
    if (!image) return;
    SortRect(x1, y1, x2, y2);
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    const int32_t needed = ImageSize(width, height);
    if (needed == 0 || image->Size < needed ||
        uint32_t(width) * uint32_t(height) > pixel_capacity(image)) {
        image->Width = image->Height = 0;
        return;
    }
    const Rect r = visible_part(x1, y1, x2, y2);
    if (r.empty()) {
        image->ClipX = image->ClipY = image->Width = image->Height = 0;
        return;
    }
    const RasterState& rs = raster_state();
    // What was cut on the left and at the top, so that PutImage at the same
    // place puts the visible part back where it came from.
    image->ClipX = static_cast<int16_t>(r.x1 - (x1 + rs.ViewLeft));
    image->ClipY = static_cast<int16_t>(r.y1 - (y1 + rs.ViewTop));
    image->Width = static_cast<int16_t>(r.x2 - r.x1 + 1);
    image->Height = static_cast<int16_t>(r.y2 - r.y1 + 1);
    get_rows(image->Pixels(), static_cast<uint32_t>(image->Width), r.x1, r.y1, image->Height);
}

namespace {

// The rows of pixels whose top-left corner goes to (left, top),
// viewport-relative, cut to what may be touched.
void put_visible(int left, int top, const uint8_t* pixels, int pitch, int width, int rows, ImageMode mode) {
    const Rect r = visible_part(left, top, left + width - 1, top + rows - 1);
    if (r.empty()) return;
    const RasterState& rs = raster_state();
    const int skip_x = r.x1 - (left + rs.ViewLeft), skip_y = r.y1 - (top + rs.ViewTop);
    const uint8_t* source = pixels + static_cast<std::ptrdiff_t>(skip_y) * pitch + skip_x;
    put_rows(source, pitch, static_cast<uint32_t>(r.x2 - r.x1 + 1), r.x1, r.y1, r.y2 - r.y1 + 1, mode);
}

}  // namespace

void PutImage(int16_t x, int16_t y, const ImageBlock* image, ImageMode mode) {
    if (!image || mode > ModeTransparent) return;
    const int rows = rows_held(image);
    if (rows == 0) return;
    put_visible(x + image->ClipX, y + image->ClipY, image->Pixels(), image->Width, image->Width, rows, mode);
}

void put_pixels(int16_t x, int16_t y, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t rows,
                ImageMode mode) {
    if (!pixels || mode > ModeTransparent || width <= 0 || rows <= 0 || pitch < width) return;
    put_visible(x, y, pixels, pitch, width, rows, mode);
}

void PutImageAndFree(ImageBlock*& image, int16_t x, int16_t y, ImageMode mode) {
    PutImage(x, y, image, mode);
    FreeImage(image);
}

void BlitImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, ImageMode mode) {
    if (!dest || !source || mode > ModeTransparent) return;
    const int dest_rows = rows_held(dest), source_rows = rows_held(source);
    if (dest_rows == 0 || source_rows == 0) return;
    int at_x = x + source->ClipX - dest->ClipX, at_y = y + source->ClipY - dest->ClipY;
    int w = source->Width, h = source_rows, from_x = 0, from_y = 0;
    if (at_x < 0) {
        from_x = -at_x;
        w += at_x;
        at_x = 0;
    }
    if (at_y < 0) {
        from_y = -at_y;
        h += at_y;
        at_y = 0;
    }
    w = std::min(w, dest->Width - at_x);
    h = std::min(h, dest_rows - at_y);
    if (w <= 0 || h <= 0) return;
    const uint8_t* s = source->Pixels() + static_cast<std::ptrdiff_t>(from_y) * source->Width + from_x;
    uint8_t* d = dest->Pixels() + static_cast<std::ptrdiff_t>(at_y) * dest->Width + at_x;
    if (mode == ModeCopy) {
        for (int row = 0; row < h; ++row, s += source->Width, d += dest->Width)
            move_bytes(d, s, static_cast<std::size_t>(w));
        return;
    }
    combine_rows(s, static_cast<std::size_t>(source->Width), d, d, static_cast<std::size_t>(dest->Width),
                 static_cast<uint32_t>(w), h, mode);
}

void CropImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, int16_t width, int16_t height) {
    if (!dest || !source) return;
    // Read before dest's fields change: dest may be source.
    const int source_width = source->Width, source_rows = rows_held(source);
    const int source_clip_x = source->ClipX, source_clip_y = source->ClipY;
    int at_x = x - source_clip_x, at_y = y - source_clip_y;
    int w = width, h = height;
    if (at_x < 0) {
        dest->ClipX = static_cast<int16_t>(-at_x);
        w += at_x;
        at_x = 0;
    }
    if (at_y < 0) {
        dest->ClipY = static_cast<int16_t>(-at_y);
        h += at_y;
        at_y = 0;
    }
    w = std::min(w, source_width - at_x);
    h = std::min(h, source_rows - at_y);
    // The destination keeps only the whole rows its block has room for.
    if (w > 0 && h > 0) h = std::min<int>(h, static_cast<int>(pixel_capacity(dest) / static_cast<uint32_t>(w)));
    dest->Width = static_cast<int16_t>(w);
    dest->Height = static_cast<int16_t>(h);
    if (w <= 0 || h <= 0) return;
    const uint8_t* s = source->Pixels() + static_cast<std::ptrdiff_t>(at_y) * source_width + at_x;
    uint8_t* d = dest->Pixels();
    // Forward row moves are safe in place: each source row lies at or after
    // the packed row it becomes.
    for (int row = 0; row < h; ++row, s += source_width, d += w) move_bytes(d, s, static_cast<std::size_t>(w));
}

void SpanOp(const uint8_t* source, uint8_t* dest, uint32_t n, ImageMode mode) {
    combine_span(source, dest, dest, n, mode);
}

void WriteScreenSpan(const uint8_t* source, uint32_t n, int32_t address, ImageMode mode) {
    if (mode > ModeTransparent) return;
    int64_t at = address;
    const int64_t limit = screen_bytes(), end = std::min<int64_t>(at + n, limit);
    if (end <= 0) return;
    if (at < 0) {
        source += -at;
        at = 0;
    }
    while (at < end) {
        const auto offset = static_cast<uint32_t>(at & 0xFFFF);
        const auto piece = static_cast<uint32_t>(std::min<int64_t>(end - at, kBankSize - offset));
        internal::select_bank(static_cast<uint8_t>(at >> 16));
        const platform::VideoWindow& window = platform::video_window();
        if (mode == ModeCopy)
            move_bytes(window.write + offset, source, piece);
        else
            combine_span(source, window.read + offset, window.write + offset, piece, mode);
        source += piece;
        at += piece;
    }
}

void ReadScreenSpan(int32_t address, uint32_t n, uint8_t* dest) {
    int64_t at = address;
    const int64_t end = at + n, limit = screen_bytes();
    while (at < end) {
        if (at < 0 || at >= limit) {
            // Outside the screen there is nothing to read.
            const int64_t stop = at < 0 ? std::min<int64_t>(end, 0) : end;
            std::memset(dest, 0, static_cast<std::size_t>(stop - at));
            dest += stop - at;
            at = stop;
            continue;
        }
        const auto offset = static_cast<uint32_t>(at & 0xFFFF);
        const auto piece = static_cast<uint32_t>(std::min({end - at, limit - at, int64_t{kBankSize - offset}}));
        internal::select_bank(static_cast<uint8_t>(at >> 16));
        move_bytes(dest, platform::video_window().read + offset, piece);
        dest += piece;
        at += piece;
    }
}

}  // namespace vesa256
