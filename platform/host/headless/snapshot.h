// SPDX-License-Identifier: MIT
#pragma once
// Pictures of the visible screen for scripted runs: the mode's width x
// height pixels of video memory as they are (palette indices), with the DAC
// scaled to 8 bits, written as an indexed PNG or as a PCX file (through the
// one PCX codec, platform/formats/pcx_codec.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

struct ScreenPicture {
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> pixels;         // width x height indices, rows from the top
    std::array<uint8_t, 768> palette{};  // 256 RGB triples, 0..255
};

// A 6-bit DAC component in 8 bits, so that 0 stays 0 and 63 gives 255.
constexpr uint8_t dac_to_8bit(uint8_t component) {
    const auto d = static_cast<uint8_t>(component & 0x3F);
    return static_cast<uint8_t>((d << 2) | (d >> 4));
}

// The screen as the program sees it now: the adapter's mode area from the
// start of video memory, pitch = width, and the DAC. In text mode, whose
// characters are not in video memory, a 1 x 1 picture of colour 0 with an
// all-black palette.
ScreenPicture capture_screen();

enum class PictureFormat : uint8_t { kUnknown, kPng, kPcx };
// By the name's extension, in any case: ".png" or ".pcx".
PictureFormat picture_format(std::string_view path);

// Create or replace path as a whole (atomic_file.h). On failure: false, why
// in error, and whatever stood at path left as it was.
[[nodiscard]] bool write_png(const ScreenPicture& picture, const std::string& path, std::string& error);
// PCX version 5, 8 bits, 1 plane, run-length encoded rows, the 256-colour
// palette trailer.
[[nodiscard]] bool write_pcx(const ScreenPicture& picture, const std::string& path, std::string& error);
// Either of the two, by picture_format; an unknown extension is an error.
[[nodiscard]] bool write_picture(const ScreenPicture& picture, const std::string& path, std::string& error);

}  // namespace platform::host
