// SPDX-License-Identifier: MIT
#pragma once
// Image blocks: rectangles of 8-bit pixels in one heap block, a 10-byte
// header followed by the rows. They carry every bitmap that reaches the
// screen: text strips, PCX rows and pictures, the cursor and its save-under.
//
// Safety rules, which hold for any header and any arguments:
// - A block's capacity is Size less the header (and never more than the heap
//   gave it). A block is read and written only as its whole rows of Width
//   pixels that fit in that capacity; rows beyond it (a corrupt header) are
//   ignored. Width or Height 0 or below is an empty block.
// - ImageSize of a negative width or height is 0, like a size too large:
//   no block is made.
// - Screen rectangles are cut to the viewport while clipping is on and to the
//   mode's screen (0..LastColumn, 0..LastRow) always, so with clipping off an
//   off-screen part is neither read nor written. ClipX and ClipY record what
//   was cut on the left and at the top, whichever edge cut it, so PutImage at
//   the capture's position puts the visible part back where it was taken.
// - CaptureImage checks the block against the size of the sorted rectangle
//   (before any cut); a block too small gets Width = Height = 0.
// - BlitImage and CropImage never reach outside either block: CropImage
//   keeps only the whole rows that dest's capacity holds, cutting Height.
// - WriteScreenSpan and ReadScreenSpan touch only the bytes of the mode's
//   screen; bytes outside it are skipped (write) or read as 0.
// - Modes above ModeTransparent change nothing.

#include <cstdint>

namespace vesa256 {

// The 10-byte header of an image block; the pixels follow it, row by row,
// Width bytes a row, top row first. A block comes from NewImage or
// GetImage and goes back with FreeImage.
struct ImageBlock {
    uint16_t Size;  // bytes allocated, header included
    int16_t ClipX;  // columns cut away on the left at capture
    int16_t ClipY;  // rows cut away at the top at capture
    int16_t Width;  // pixels per row
    int16_t Height;  // rows

    // The first pixel, right after the header.
    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    // The first pixel, right after the header.
    const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }
    static constexpr uint16_t kHeaderSize = 10;  // bytes of the header
};
static_assert(sizeof(ImageBlock) == ImageBlock::kHeaderSize);

// How an image's pixel (source) meets the pixel already there (old); the
// same numbers as the drawing write modes.
enum ImageMode : uint8_t {
    ModeCopy = 0,  // source
    ModeXor = 1,  // old XOR source
    ModeOr = 2,  // old OR source
    ModeAnd = 3,  // old AND source
    ModeNot = 4,  // NOT source
    ModeXorNot = 5,  // old XOR (NOT source)
    ModeOrNot = 6,  // old OR (NOT source)
    ModeAndNot = 7,  // old AND (NOT source)
    ModeTransparent = 8,  // source, except that source pixels of 0 leave old
};

// The largest image block the heap can give, header included, in bytes.
constexpr int32_t kMaxImageBlock = 65520;

// Bytes of a block of width x height pixels, header included, rounded up
// to 16; 0 for a negative width or height or a size above 65535 (such a
// block cannot be made).
int32_t ImageSize(int32_t width, int32_t height);
// A new zero-filled block of width x height pixels; nil when ImageSize is 0.
// A heap that cannot supply it stops the program with run-time error 203.
ImageBlock* NewImage(int16_t width, int16_t height);
// NewImage for a caller that writes all width x height pixels next (a
// capture, a decoder): only the bytes after them are zero-filled here.
ImageBlock* new_image_to_fill(int16_t width, int16_t height);
// Returns the block to the heap and nulls the pointer; nil is ignored.
void FreeImage(ImageBlock*& image);
// A new block holding the screen rectangle with top-left (x, y), viewport-
// relative, and the size given (negative: extending left or up), captured
// as CaptureImage does; what was cut away reads as 0. Nil when ImageSize
// of the size is 0.
ImageBlock* GetImage(int16_t x, int16_t y, int16_t width, int16_t height);
// Copies the screen rectangle with corners (x1, y1) and (x2, y2), in any
// order, viewport-relative and inclusive, into image, cut as the rules
// above say. A block too small for the whole rectangle gets Width = Height
// = 0 and nothing is read; nil is ignored.
void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* image);
// Draws image with its top-left corner at (x, y) (offset by its ClipX and
// ClipY), viewport-relative, each pixel combined with the screen by mode;
// cut to the viewport when clipping is on and to the screen always. Nil,
// an empty block or a mode above ModeTransparent draws nothing.
void PutImage(int16_t x, int16_t y, const ImageBlock* image, ImageMode mode);
// PutImage of rows held outside any block, pitch bytes apart (pitch at
// least width): a picture larger than a block can be. The same pixels and
// bank switches as PutImage of the same rows.
void put_pixels(int16_t x, int16_t y, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t rows,
                ImageMode mode);
// PutImage, then FreeImage: the pointer is nil afterwards.
void PutImageAndFree(ImageBlock*& image, int16_t x, int16_t y, ImageMode mode);
// Combines source into dest by mode, source's top-left pixel landing at
// (x, y) of dest (both offset by their ClipX and ClipY); whatever falls
// outside dest is left out. Nil blocks or a mode above ModeTransparent do
// nothing.
void BlitImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, ImageMode mode);
// Makes dest the width x height part of source at (x, y) (in source's
// coordinates, offset by its ClipX and ClipY), cut to source and to the
// rows dest has room for; dest's Width and Height become what was kept,
// and dest may be source. Nil blocks do nothing.
void CropImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, int16_t width, int16_t height);

// Span level: one run of bytes, split only at 64 KB bank boundaries.

// Combines n bytes from source into dest (ordinary memory) by mode.
void SpanOp(const uint8_t* source, uint8_t* dest, uint32_t n, ImageMode mode);
// Combines n bytes from source into video memory from linear byte address
// (row * BytesPerLine + column) on, by mode, switching banks as it crosses
// them; bytes outside the screen are skipped.
void WriteScreenSpan(const uint8_t* source, uint32_t n, int32_t address, ImageMode mode);
// Copies n bytes of video memory from linear byte address on into dest;
// bytes outside the screen read as 0.
void ReadScreenSpan(int32_t address, uint32_t n, uint8_t* dest);

}  // namespace vesa256
