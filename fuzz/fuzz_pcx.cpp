// SPDX-License-Identifier: MIT
// The PCX codec and the graphics core's PCX file operations.
//
// Input: 10 parameter bytes (flags, position, mode, the saved rectangle),
// then the file. Checks beyond the sanitizers:
// - a file the codec decodes re-encodes to a file that decodes to the same
//   pixels, and GetPcxSize gives the codec's size;
// - LoadPcxImage's block has the picture's size;
// - SavePcx of a screen rectangle read back with LoadPcx (file palette
//   installed) gives the same pixels, and LoadPcxImage of it without merge
//   gives pixels of the same colours.

#include <algorithm>
#include <cstring>

#include "fuzz_support.h"

using namespace vesa256;
namespace pcx = platform::pcx;
using namespace qox_fuzz;

namespace {

void codec_round_trip(std::span<const uint8_t> file, pcx::Picture& picture, pcx::DecodeStatus& status) {
    status = pcx::decode_file(file, picture, std::size_t{1} << 22);
    if (status != pcx::DecodeStatus::kOk) return;
    check(picture.pixels.size() == std::size_t(picture.width) * std::size_t(picture.height), "decoded pixel count");
    const std::vector<uint8_t> again = pcx::encode_file(picture.pixels, picture.width, picture.height, picture.palette,
                                                          save_pcx_options());
    pcx::Picture back;
    check(pcx::decode_file(again, back, std::size_t{1} << 22) == pcx::DecodeStatus::kOk, "re-encoded file decodes");
    check(back.width == picture.width && back.height == picture.height, "re-encoded size");
    check(back.pixels == picture.pixels, "re-encoded pixels");
    check(back.has_palette && back.palette == picture.palette, "re-encoded palette");
    check(!back.truncated, "re-encoded file complete");
}

std::vector<uint8_t> rect_pixels(int x, int y, int w, int h) {
    const auto& vm = video_mode_state();
    const auto memory = platform::adapter().video_memory();
    std::vector<uint8_t> out;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) out.push_back(memory[std::size_t(row) * vm.BytesPerLine + col]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("pcx");
    Input in(data, size);
    const uint8_t flags = in.u8();
    const auto x = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 4);
    const auto y = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 4);
    const auto mode = static_cast<ImageMode>(in.u8() % 10);  // 9: above the last mode
    const auto sx = static_cast<int16_t>(in.u8() + (flags & 0x80 ? 128 : 0));
    const auto sy = static_cast<int16_t>(in.u8() % 224);
    const auto sw = static_cast<int16_t>(1 + in.u8());
    const auto sh = static_cast<int16_t>(1 + in.u8());
    const auto vx = static_cast<int16_t>(in.u8());
    const auto vy = static_cast<int16_t>(in.u8());
    const std::span<const uint8_t> file = in.rest();

    pcx::Picture picture;
    pcx::DecodeStatus status;
    codec_round_trip(file, picture, status);

    power_on<vesa256::reset_state>();
    write_file("IN.PCX", file);
    const bool set_palette = flags & 1, apply = flags & 2, merge = flags & 4, keep_zero = flags & 8;
    run([&] {
        check(OpenGraphics(0, 0), "640 x 480");
        if (flags & 0x40) SetViewport(vx, vy, static_cast<int16_t>(vx + 300), static_cast<int16_t>(vy + 200), flags & 0x20);
        int16_t w = -1, h = -1;
        GetPcxSize("IN.PCX", w, h);
        if (status == pcx::DecodeStatus::kOk) check(w == picture.width && h == picture.height, "GetPcxSize");
        LoadPcx("IN.PCX", x, y, mode, {.set_palette = set_palette, .apply_palette = apply, .merge = merge});
        ImageBlock* image = LoadPcxImage("IN.PCX", merge, keep_zero);
        if (image != nullptr) {
            check(status == pcx::DecodeStatus::kOk, "an image from a file the codec refuses");
            check(image->Width == picture.width && image->Height == picture.height, "LoadPcxImage size");
            PutImage(x, y, image, mode);
            FreeImage(image);
        }

        // Round trip through a saved rectangle, wholly on the screen.
        ResetViewport();
        SavePcx("OUT.PCX", sx, sy, sw, sh);
        const std::vector<uint8_t> saved = rect_pixels(sx, sy, sw, sh);
        GetPcxSize("OUT.PCX", w, h);
        check(w == sw && h == sh, "saved size");
        ClearScreen(0);
        LoadPcx("OUT.PCX", sx, sy, ModeCopy, {.set_palette = true});
        check(rect_pixels(sx, sy, sw, sh) == saved, "saved pixels come back");
        ImageBlock* back = LoadPcxImage("OUT.PCX", merge, keep_zero);
        if (back == nullptr) {
            check(int32_t{sw} * sh > 65510, "a saved rectangle that fits a block loads");
        } else {
            check(back->Width == sw && back->Height == sh, "saved rectangle as a block");
            if (!merge) {
                const Palette& p = PaletteBuffer();
                for (std::size_t i = 0; i < saved.size(); ++i) {
                    const uint8_t v = saved[i], got = back->Pixels()[i];
                    if (keep_zero && v == 0) {
                        check(got == 0, "colour 0 kept");
                    } else {
                        check(std::memcmp(&p[3 * v], &p[3 * got], 3) == 0, "remapped to the same colour");
                    }
                }
            }
            FreeImage(back);
        }
        CloseGraphics();
    });
    power_off<vesa256::reset_state>();
    return 0;
}
