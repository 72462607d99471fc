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

struct ImageBlock {
    uint16_t Size;  // bytes allocated, header included
    int16_t ClipX;  // columns cut away on the left at capture
    int16_t ClipY;  // rows cut away at the top at capture
    int16_t Width;
    int16_t Height;

    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderSize; }
    static constexpr uint16_t kHeaderSize = 10;
};
static_assert(sizeof(ImageBlock) == ImageBlock::kHeaderSize);

enum ImageMode : uint8_t {
    ModeCopy = 0,
    ModeXor = 1,
    ModeOr = 2,
    ModeAnd = 3,
    ModeNot = 4,
    ModeXorNot = 5,
    ModeOrNot = 6,
    ModeAndNot = 7,
    ModeTransparent = 8,
};

constexpr int32_t kMaxImageBlock = 65520;

int32_t ImageSize(int32_t width, int32_t height);
ImageBlock* NewImage(int16_t width, int16_t height);
// NewImage for a caller that writes all width x height pixels next (a
// capture, a decoder): only the bytes after them are zero-filled here.
ImageBlock* new_image_to_fill(int16_t width, int16_t height);
void FreeImage(ImageBlock*& image);
ImageBlock* GetImage(int16_t x, int16_t y, int16_t width, int16_t height);
void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* image);
void PutImage(int16_t x, int16_t y, const ImageBlock* image, ImageMode mode);
// PutImage of rows held outside any block, pitch bytes apart (pitch at
// least width): a picture larger than a block can be. The same pixels and
// bank switches as PutImage of the same rows.
void put_pixels(int16_t x, int16_t y, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t rows,
                ImageMode mode);
void PutImageAndFree(ImageBlock*& image, int16_t x, int16_t y, ImageMode mode);
void BlitImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, ImageMode mode);
void CropImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, int16_t width, int16_t height);

// Span level: one run of bytes, split only at 64 KB bank boundaries.
void SpanOp(const uint8_t* source, uint8_t* dest, uint32_t n, ImageMode mode);
void WriteScreenSpan(const uint8_t* source, uint32_t n, int32_t address, ImageMode mode);
void ReadScreenSpan(int32_t address, uint32_t n, uint8_t* dest);

}  // namespace vesa256
