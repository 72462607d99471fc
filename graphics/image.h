#pragma once
// Image blocks: rectangles of 8-bit pixels in one heap block, a 10-byte
// header followed by the rows. They carry every bitmap that reaches the
// screen: text strips, PCX rows and pictures, the cursor and its save-under.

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
void FreeImage(ImageBlock*& image);
ImageBlock* GetImage(int16_t x, int16_t y, int16_t width, int16_t height);
void CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* image);
void PutImage(int16_t x, int16_t y, const ImageBlock* image, uint8_t mode);
void PutImageAndFree(ImageBlock*& image, int16_t x, int16_t y, uint8_t mode);
void BlitImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, uint8_t mode);
void CropImage(ImageBlock* dest, const ImageBlock* source, int16_t x, int16_t y, int16_t width, int16_t height);

void SpanOp(const uint8_t* source, uint8_t* dest, uint32_t n, uint8_t mode);
void WriteScreenSpan(const uint8_t* source, uint32_t n, int32_t address, uint8_t mode);
void ReadScreenSpan(int32_t address, uint32_t n, uint8_t* dest);

}  // namespace vesa256
