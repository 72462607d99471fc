// SPDX-License-Identifier: MIT
// Image blocks with any header (Size, ClipX, ClipY, Width, Height) and any
// heap size, through every image operation: PutImage in every mode,
// BlitImage and CropImage between two such blocks, CaptureImage into one,
// GetImage, PutImageAndFree and FreeImage, and the span routines at any
// address.
//
// Input: 2 x 14 bytes of block descriptions (heap size, header fields),
// 12 bytes of positions and sizes, a mode, flags, then pixel bytes.

#include <algorithm>
#include <cstring>

#include "fuzz_support.h"

using namespace vesa256;
using namespace qox_fuzz;

namespace {

ImageBlock* corrupt_block(Input& in, std::span<const uint8_t> pixels, std::size_t& bytes) {
    bytes = std::max<std::size_t>(ImageBlock::kHeaderSize, in.u16() % 4200);
    auto* block = static_cast<ImageBlock*>(platform::heap::get_mem(bytes));
    block->Size = in.u16();
    block->ClipX = in.i16();
    block->ClipY = in.i16();
    // Mostly small sizes, now and then anything.
    const uint8_t w = in.u8(), h = in.u8();
    block->Width = w & 0x80 ? in.i16() : static_cast<int16_t>(w % 80);
    block->Height = h & 0x80 ? in.i16() : static_cast<int16_t>(h % 60);
    std::memcpy(block->Pixels(), pixels.data(), std::min(pixels.size(), bytes - ImageBlock::kHeaderSize));
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("image");
    Input header(data, size);
    Input params(data + std::min<std::size_t>(size, 28), size - std::min<std::size_t>(size, 28));
    const int16_t x = params.i16() % 700, y = params.i16() % 520;
    const int16_t x2 = params.i16() % 700, y2 = params.i16() % 520;
    const int16_t w = params.i16() % 300, h = params.i16() % 300;
    const auto mode = static_cast<ImageMode>(params.u8() % 10);
    const uint8_t flags = params.u8();
    const std::span<const uint8_t> pixels = params.rest();

    power_on<vesa256::reset_state>();
    run([&] {
        if (!OpenGraphics(0, 0)) fail("640 x 480");
        if (flags & 1) SetViewport(50, 40, 500, 400, flags & 2);
        std::size_t bytes_a = 0, bytes_b = 0;
        ImageBlock* a = corrupt_block(header, pixels, bytes_a);
        ImageBlock* b = corrupt_block(header, pixels.size() > 64 ? pixels.subspan(64) : pixels, bytes_b);
        PutImage(x, y, a, mode);
        PutImage(x2, y2, b, static_cast<ImageMode>(flags >> 4));
        BlitImage(a, b, w, h, mode);
        BlitImage(b, a, static_cast<int16_t>(-w), y, mode);
        CropImage(a, b, x, y, w, h);
        CropImage(b, a, static_cast<int16_t>(w / 3), static_cast<int16_t>(h / 3), w, h);
        CaptureImage(x, y, x2, y2, a);
        PutImage(static_cast<int16_t>(x - 40), static_cast<int16_t>(y - 30), a, mode);
        ImageBlock* got = GetImage(x, y, w, h);
        if (got != nullptr) PutImageAndFree(got, x2, y2, mode);
        const int32_t address = static_cast<int32_t>(uint32_t{uint16_t(x)} << 9 | uint16_t(y));
        WriteScreenSpan(pixels.data(), static_cast<uint32_t>(std::min<std::size_t>(pixels.size(), 70000)), address,
                        mode);
        std::vector<uint8_t> read_back(std::min<std::size_t>(pixels.size(), 70000));
        ReadScreenSpan(address, static_cast<uint32_t>(read_back.size()), read_back.data());
        // Blocks are given back with the size the heap gave them, or by
        // FreeImage, which trusts their Size (a lie stops the program with
        // run-time error 204).
        platform::heap::free_mem(b, bytes_b);
        if (flags & 4) {
            FreeImage(a);
        } else {
            platform::heap::free_mem(a, bytes_a);
        }
        CloseGraphics();
    });
    power_off<vesa256::reset_state>();
    return 0;
}
