// SPDX-License-Identifier: MIT
// qox-pcxtool: PCX pictures and screen shots of the system, looked at and made
// with today's tools. It works on host files with the graphics core's own
// codec, so it reads and writes exactly what the programs do.
//
//   pcxtool info FILE.PCX             header facts; exit 0 when the file is
//                                     accepted, 2 when it is not
//   pcxtool topng IN.PCX OUT.PNG      8-bit indexed PNG with the picture's
//                                     palette (the default palette when the
//                                     file has none)
//   pcxtool frompng IN.PNG OUT.PCX    indexed PNGs keep their indices and
//                                     palette; others are mapped to the
//                                     default palette, nearest colour, and
//                                     mostly transparent pixels become
//                                     colour 0, the transparent colour
//   pcxtool wobtopng [--size N] IN.WOB OUT.PNG [PALETTE.PCX]
//                                     the icon as a 32 x 32 indexed PNG, in
//                                     the default palette or the palette of
//                                     the PCX picture given; with --size, at
//                                     the largest whole-pixel scale no larger
//                                     than N x N (the thumbnailer's command);
//                                     with --exact-size, at N x N, each pixel
//                                     the icon's nearest (a menu icon of a
//                                     size whole pixels do not reach, 48)
//   pcxtool wobfrompng IN.PNG OUT.WOB a 32 x 32 PNG as an icon file: indexed
//                                     pictures keep their indices, others
//                                     are mapped to the default palette as
//                                     frompng maps them
//   pcxtool font FONTFILE N TEXT OUT.PNG, pfont (proportional) and
//   fontsheet FONTFILE N OUT.PNG      text or all glyphs of font N of a
//                                     BITMAPS.FNT file, as DrawText draws
//                                     them (tools/font_sample.h)
//
// Every failure prints a message and exits 1; an input file above 16 MB is
// such a failure. Output files are replaced as a whole (atomic_file.h): a
// failed write leaves what stood at the path as it was, and a directory,
// device or FIFO there is refused. Anything unforeseen (no memory left) ends
// with a message and exit code 70 (tools/tool_main.h). New commands are one
// row of kCommands.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "demos/wob.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "platform/dos/files.h"
#include "platform/formats/pcx_codec.h"
#include "platform/host/atomic_file.h"
#include "platform/host/png_io.h"
#include "platform/host/regular_file.h"
#include "platform/machine.h"
#include "tools/font_sample.h"
#include "tools/tool_main.h"
#include "tools/tool_options.h"

namespace {

namespace pcx = platform::pcx;

constexpr int kExitFailure = 1;
constexpr int kExitNotAccepted = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, QOX_TOOL_NAME ": %s\n", message.c_str());
    return kExitFailure;
}

// Input files are read whole, up to this size; a larger one (or an endless
// one such as a device) is refused before it can use up memory. 16 MB is
// far above any picture of the modes: a screen shot of 1600 x 1200 is at
// most 3.9 MB even where no run is longer than one pixel.
constexpr std::size_t kMaxInputBytes = std::size_t{16} << 20;

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string why;
    std::FILE* file = platform::host::open_regular_file(path, why);
    if (!file) {
        error = path + ": " + why;
        return false;
    }
    bytes.clear();
    std::vector<uint8_t> block(65536);
    std::size_t n;
    bool too_large = false;
    while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) {
        if (bytes.size() + n > kMaxInputBytes) {
            too_large = true;
            break;
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    const int read_errno = std::ferror(file) != 0 ? errno : 0;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (too_large) {
        error = path + ": larger than " + std::to_string(kMaxInputBytes >> 20) + " MB, the most a file may have here";
        bytes.clear();
        return false;
    }
    if (failed) error = path + ": read error" + (read_errno != 0 ? std::string(" (") + std::strerror(read_errno) + ")" : "");
    return !failed;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    if (platform::host::replace_file(path, bytes, error)) return true;
    error = path + ": " + error;
    return false;
}

// The palette every mode starts with, as the graphics core computes it.
pcx::PaletteBytes default_palette() {
    platform::reset_machine();
    vesa256::DefaultPalette();
    return vesa256::PaletteBuffer();
}

const char* status_text(pcx::DecodeStatus status) {
    switch (status) {
        case pcx::DecodeStatus::kOk: return "accepted";
        case pcx::DecodeStatus::kTooShort: return "not accepted: shorter than the 128-byte header";
        case pcx::DecodeStatus::kNotAccepted:
            return "not accepted: only version 5, run-length encoded, 8 bits per pixel in 1 plane is read";
        case pcx::DecodeStatus::kNoPicture: return "not accepted: width or height outside 1 to 32767";
        case pcx::DecodeStatus::kTooLarge: return "too large to decode here";
    }
    return "";
}

int run_info(std::span<char* const> args) {
    const std::string path = args[0];
    std::vector<uint8_t> file;
    std::string error;
    if (!read_file(path, file, error)) return fail(error);
    pcx::Picture picture;
    const pcx::DecodeStatus status = pcx::decode_file(file, picture);
    std::printf("file:            %s, %zu bytes\n", path.c_str(), file.size());
    if (status != pcx::DecodeStatus::kTooShort) {
        const pcx::HeaderFields& h = picture.header;
        std::printf("manufacturer:    %u\n", h.manufacturer);
        std::printf("version:         %u\n", h.version);
        std::printf("encoding:        %u%s\n", h.encoding, h.encoding == 1 ? " (run-length)" : "");
        std::printf("bits per pixel:  %u\n", h.bits_per_pixel);
        std::printf("planes:          %u\n", h.planes);
        std::printf("window:          (%d, %d) to (%d, %d)\n", h.xmin, h.ymin, h.xmax, h.ymax);
        std::printf("size:            %d x %d\n", int{h.xmax} - h.xmin + 1, int{h.ymax} - h.ymin + 1);
        std::printf("bytes per line:  %u\n", h.bytes_per_line);
        std::printf("resolution:      %u x %u dpi\n", h.horizontal_dpi, h.vertical_dpi);
        std::printf("palette info:    %u\n", h.palette_info);
        std::printf("screen size:     %u x %u\n", h.screen_width, h.screen_height);
    }
    std::printf("status:          %s\n", status_text(status));
    if (status != pcx::DecodeStatus::kOk) return kExitNotAccepted;
    std::printf("palette trailer: %s\n", picture.has_palette ? "present" : "absent (drawn in the screen's palette)");
    std::printf("pixel data:      %s\n", picture.truncated ? "truncated (the missing pixels are colour 0)" : "complete");
    return 0;
}

int run_topng(std::span<char* const> args) {
    std::vector<uint8_t> file;
    std::string error;
    if (!read_file(args[0], file, error)) return fail(error);
    pcx::Picture picture;
    const pcx::DecodeStatus status = pcx::decode_file(file, picture);
    if (status != pcx::DecodeStatus::kOk) return fail(std::string(args[0]) + ": " + status_text(status));
    if (picture.truncated) std::fprintf(stderr, QOX_TOOL_NAME ": %s: pixel data truncated, the rest is colour 0\n", args[0]);
    const pcx::PaletteBytes palette = picture.has_palette ? picture.palette : default_palette();
    if (!platform::png::write_indexed_png(args[1], static_cast<uint32_t>(picture.width),
                                     static_cast<uint32_t>(picture.height), picture.pixels.data(), palette.data(), 256,
                                     error))
        return fail(error);
    return 0;
}

// Nearest entry by the graphics core's own colour distance, first of equals.
class Quantiser {
public:
    explicit Quantiser(const pcx::PaletteBytes& palette) : palette_(palette) {}
    uint8_t index_of(uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t key = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        const auto found = cache_.find(key);
        if (found != cache_.end()) return found->second;
        uint16_t best = UINT16_MAX;
        uint8_t index = 0;
        for (int i = 0; i < 256; ++i) {
            const vesa256::Rgb entry{palette_[3 * i], palette_[3 * i + 1], palette_[3 * i + 2]};
            const uint16_t d = vesa256::ColourDistance(entry, {r, g, b});
            if (d < best) {
                best = d;
                index = static_cast<uint8_t>(i);
            }
        }
        cache_.emplace(key, index);
        return index;
    }

private:
    const pcx::PaletteBytes& palette_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

// A PNG's pixels as palette indices: an indexed picture's own, with its
// palette; anything else mapped to the default palette, nearest colour,
// mostly transparent pixels to colour 0.
void indices_of(const platform::png::Image& image, std::vector<uint8_t>& pixels, pcx::PaletteBytes& palette) {
    const std::size_t count = std::size_t{image.width} * image.height;
    pixels.assign(count, 0);
    palette = {};
    if (image.indexed) {
        pixels = image.pixels;
        std::copy(image.palette.begin(), image.palette.end(), palette.begin());
        return;
    }
    palette = default_palette();
    Quantiser quantiser(palette);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = &image.pixels[4 * i];
        pixels[i] = p[3] < 128 ? 0 : quantiser.index_of(p[0], p[1], p[2]);
    }
}

int run_frompng(std::span<char* const> args) {
    platform::png::Image image;
    std::string error;
    if (!platform::png::read_png(args[0], image, error)) return fail(error);
    if (image.width > uint32_t{pcx::kMaxDimension} || image.height > uint32_t{pcx::kMaxDimension})
        return fail(std::string(args[0]) + ": larger than 32767 pixels across");
    std::vector<uint8_t> pixels;
    pcx::PaletteBytes palette{};
    indices_of(image, pixels, palette);
    const std::vector<uint8_t> file = pcx::encode_file(pixels, static_cast<int16_t>(image.width),
                                                       static_cast<int16_t>(image.height), palette,
                                                       vesa256::save_pcx_options());
    if (!write_file(args[1], file, error)) return fail(error);
    return 0;
}

// The largest side --size may ask for: 128 times the icon, 16 MB of pixels.
constexpr int kMaxIconSide = 4096;

// The icon's rows, top first, at the largest whole-pixel scale whose side
// is at most side: each pixel a k x k block from 32 on, below that every
// d-th pixel of each row and column, from the first. Exact: side x side,
// each pixel the nearest of the icon's (k = side, d = 32).
std::vector<uint8_t> scaled_icon(const qox::wob::Icon& icon, int side, bool exact, int& scaled_side) {
    constexpr int n = qox::wob::kIconSize;
    const int k = exact ? side : side >= n ? side / n : 1;
    const int d = exact ? n : side >= n ? 1 : n / (side + 1) + 1;
    scaled_side = n * k / d;
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(scaled_side) * static_cast<std::size_t>(scaled_side));
    for (int y = 0; y < scaled_side; ++y)
        for (int x = 0; x < scaled_side; ++x) pixels.push_back(icon.at(x * d / k + 1, y * d / k + 1));
    return pixels;
}

// "--size N" or "--exact-size N" before the files: N from 1 to
// kMaxIconSide, digits only.
bool take_size_option(std::span<char* const>& args, int& side, bool& exact, std::string& error) {
    side = qox::wob::kIconSize;
    exact = !args.empty() && std::strcmp(args[0], "--exact-size") == 0;
    if (args.empty() || (!exact && std::strcmp(args[0], "--size") != 0)) return true;
    const std::string option = args[0];
    if (args.size() < 2) {
        error = option + " needs a number of pixels";
        return false;
    }
    const std::string text = args[1];
    const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    side = digits ? std::stoi(text) : 0;
    if (side < 1 || side > kMaxIconSide) {
        error = option + " " + text + ": the side is a number of pixels from 1 to " + std::to_string(kMaxIconSide);
        return false;
    }
    args = args.subspan(2);
    return true;
}

int usage();

int run_wobtopng(std::span<char* const> args) {
    int side = 0;
    bool exact = false;
    std::string error;
    if (!take_size_option(args, side, exact, error)) return fail(error);
    if (args.size() < 2 || args.size() > 3) return usage();
    std::vector<uint8_t> file;
    if (!read_file(args[0], file, error)) return fail(error);
    if (file.size() < qox::wob::kFileBytes)
        std::fprintf(stderr, QOX_TOOL_NAME ": %s: %zu bytes, not %zu: the missing pixels are colour 26\n", args[0],
                     file.size(), qox::wob::kFileBytes);
    const qox::wob::Icon icon = qox::wob::decode_file(file);
    pcx::PaletteBytes palette = default_palette();
    if (args.size() > 2) {
        std::vector<uint8_t> picture_file;
        if (!read_file(args[2], picture_file, error)) return fail(error);
        pcx::Picture picture;
        const pcx::DecodeStatus status = pcx::decode_file(picture_file, picture);
        if (status != pcx::DecodeStatus::kOk) return fail(std::string(args[2]) + ": " + status_text(status));
        if (!picture.has_palette) return fail(std::string(args[2]) + ": has no palette trailer");
        palette = picture.palette;
    }
    int scaled_side = 0;
    const std::vector<uint8_t> pixels = scaled_icon(icon, side, exact, scaled_side);
    const auto png_side = static_cast<uint32_t>(scaled_side);
    if (!platform::png::write_indexed_png(args[1], png_side, png_side, pixels.data(), palette.data(), 256, error))
        return fail(error);
    return 0;
}

int run_wobfrompng(std::span<char* const> args) {
    platform::png::Image image;
    std::string error;
    if (!platform::png::read_png(args[0], image, error)) return fail(error);
    if (image.width != qox::wob::kIconSize || image.height != qox::wob::kIconSize)
        return fail(std::string(args[0]) + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                    ", an icon is 32 x 32");
    std::vector<uint8_t> pixels;
    pcx::PaletteBytes palette{};
    indices_of(image, pixels, palette);
    qox::wob::Icon icon;
    for (int y = 1; y <= qox::wob::kIconSize; ++y)
        for (int x = 1; x <= qox::wob::kIconSize; ++x)
            icon.at(x, y) = pixels[static_cast<std::size_t>((y - 1) * qox::wob::kIconSize + (x - 1))];
    if (!write_file(args[1], qox::wob::encode_file(icon), error)) return fail(error);
    return 0;
}

struct Command {
    const char* name;
    const char* arguments;
    std::size_t argument_count;
    int (*run)(std::span<char* const> args);
    // Trailing arguments that may be left out.
    std::size_t optional_count = 0;
};

constexpr Command kCommands[] = {
    {"info", "FILE.PCX", 1, run_info},
    {"topng", "IN.PCX OUT.PNG", 2, run_topng},
    {"frompng", "IN.PNG OUT.PCX", 2, run_frompng},
    // Up to five words with --size N, counted again by the command.
    {"wobtopng", "[--size N | --exact-size N] IN.WOB OUT.PNG [PALETTE.PCX]", 5, run_wobtopng, 3},
    {"wobfrompng", "IN.PNG OUT.WOB", 2, run_wobfrompng},
    {"font", "FONTFILE N TEXT OUT.PNG", 4, fonttools::run_font},
    {"pfont", "FONTFILE N TEXT OUT.PNG", 4, fonttools::run_pfont},
    {"fontsheet", "FONTFILE N OUT.PNG", 3, fonttools::run_fontsheet},
};

void print_usage(std::FILE* to) {
    std::fprintf(to, "usage:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  " QOX_TOOL_NAME " %s %s\n", c.name, c.arguments);
}

int usage() {
    print_usage(stderr);
    return kExitFailure;
}

}  // namespace

static int run(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_usage(stdout);
        std::puts("PCX files on the host through the graphics core's own codec: header facts and\n"
                  "whether the core accepts a file (info), PCX to and from indexed PNG (topng,\n"
                  "frompng), WOB icons to and from PNG (wobtopng, wobfrompng; --size N scales\n"
                  "by whole pixels to at most N x N, --exact-size N to N x N by the nearest\n"
                  "pixel), and text or a glyph sheet in a font of BITMAPS.FNT (font, pfont,\n"
                  "fontsheet).");
        return 0;
    }
    qox_tools::standard_options(argc, argv, "");
    if (argc < 2) return usage();
    // A host tool: the files it is given are host paths, so drive C: is
    // the host's whole tree, with the host's current directory current.
    platform::dos::map_drive('C', "/");
    const std::span<char* const> args(argv + 2, static_cast<std::size_t>(argc - 2));
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        if (args.size() > c.argument_count || args.size() + c.optional_count < c.argument_count) return usage();
        return c.run(args);
    }
    return usage();
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main(QOX_TOOL_NAME, [&] { return run(argc, argv); });
}
