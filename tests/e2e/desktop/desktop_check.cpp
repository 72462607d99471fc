// SPDX-License-Identifier: MIT
// What the desktop end-to-end run looks at on its X display.
//
//   e2e_desktop_check screen shot=ROOT.ppm assets=DIR snap=SNAP.pcx
//                     geometry=X,Y,W,H scale=S window=WX,WY pointer=PX,PY
//                     [program=keyboard label=TEXT field=TEXT]
//       The screen shot of the root window against the sinewave screen (or
//       the keyboard's, with these texts in its label and edit field) with
//       its window at (WX, WY) and the pointer at mode pixel (PX, PY), drawn
//       at scale S, the largest whole one that W x H holds, centred in the X
//       window at X, Y (W x H): every mode pixel as an S x S block of
//       exactly its DAC colour, every pixel around the picture black. The drawing rules give the
//       pixels; where they leave one open (the title bar's rounded corners,
//       the pointer's picture) the headless run's snap SNAP of the same
//       state gives it. The snap's palette is the DAC scaled to 8 bits.
//   e2e_desktop_check same A B
//       Whether two pictures of the mode (indexed PNG or 256-colour PCX:
//       snaps, F12 screen shots) show the same colour at every pixel.
//   e2e_desktop_check cursor
//       Whether the host pointer shows: "blank" (exit 0) or "visible"
//       (exit 1); exit 2 when that cannot be told.
//   e2e_desktop_check tones raw=FILE rate=HZ expect=F1,F2,... min=MS1,MS2,...
//       The tones in FILE, raw 32-bit float mono samples at HZ as SDL's
//       disk audio driver writes them, against the expected ones in order:
//       each within 1% of its frequency and at least its length long.
//   e2e_desktop_check wob FILE.WOB X,Y,COLOUR...
//       Whether the file is, byte for byte, the 1131-byte icon file of an
//       icon of colour 0 with the cells (X, Y) in the colours given.
//
// Exit 0 when it matches, 1 when it does not (the first differences
// spelt out), 2 for bad arguments or unreadable files.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demos/wob.h"
#include "platform/host/png_io.h"
#include "tests/e2e/keyboard_screen.h"
#include "tests/e2e/sinewave_screen.h"
#include "tests/e2e/tone_analysis.h"

#ifdef QOX_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace {

using namespace sinewave_screen;

constexpr int kExitDiffers = 1, kExitUsage = 2;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::string hex(Rgb c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r & 255, c.g & 255, c.b & 255);
    return s;
}

// A binary PPM (P6), 8 or 16 bits a sample as ImageMagick writes them.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

bool read_ppm(const std::string& path, Shot& shot, std::string& error) {
    const std::vector<uint8_t> bytes = file_bytes(path);
    std::size_t at = 0;
    // The next header number, after blanks and # comments.
    const auto number = [&](int& value) {
        for (;;) {
            while (at < bytes.size() && std::isspace(bytes[at])) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (at >= bytes.size() || !std::isdigit(bytes[at])) return false;
        value = 0;
        while (at < bytes.size() && std::isdigit(bytes[at]) && value < 1'000'000) value = value * 10 + (bytes[at++] - '0');
        return true;
    };
    int maxval = 0;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = path + " is not a binary PPM picture";
        return false;
    }
    at = 2;
    if (!number(shot.width) || !number(shot.height) || !number(maxval) || (maxval != 255 && maxval != 65535) ||
        at >= bytes.size()) {
        error = path + ": a PPM header with 8- or 16-bit samples was expected";
        return false;
    }
    ++at;  // the one blank after maxval
    const std::size_t samples = 3u * static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height);
    const std::size_t sample_bytes = maxval == 255 ? 1 : 2;
    if (bytes.size() - at < samples * sample_bytes) {
        error = path + " is shorter than its header says";
        return false;
    }
    shot.rgb.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (sample_bytes == 1) {
            shot.rgb[i] = bytes[at + i];
            continue;
        }
        // An 8-bit colour widened to 16 bits is v * 257; anything else was
        // never an 8-bit colour.
        const unsigned v = unsigned{bytes[at + 2 * i]} << 8 | bytes[at + 2 * i + 1];
        if (v % 257 != 0) {
            error = path + " has 16-bit colours that are not 8-bit ones";
            return false;
        }
        shot.rgb[i] = static_cast<uint8_t>(v / 257);
    }
    return true;
}

// key=value arguments; "a,b,c" values as numbers.
struct Arguments {
    std::map<std::string, std::string> values;
    std::string error;

    std::string text(const std::string& key) {
        if (!values.count(key)) error += " " + key + "= is missing;";
        return values.count(key) ? values[key] : "";
    }
    std::vector<int> numbers(const std::string& key, std::size_t count) {
        std::vector<int> out;
        std::stringstream in(text(key));
        for (std::string part; std::getline(in, part, ',');) out.push_back(std::atoi(part.c_str()));
        if (out.size() != count) {
            error += " " + key + "= takes " + std::to_string(count) + " numbers;";
            out.assign(count, 0);
        }
        return out;
    }
};

int check_screen(Arguments& args) {
    const std::string shot_path = args.text("shot"), asset_dir = args.text("assets"), snap_path = args.text("snap");
    const std::vector<int> geometry = args.numbers("geometry", 4), window = args.numbers("window", 2),
                           pointer = args.numbers("pointer", 2), scale_arg = args.numbers("scale", 1);
    if (!args.error.empty()) {
        std::fprintf(stderr, "e2e_desktop_check screen:%s\n", args.error.c_str());
        return kExitUsage;
    }
    const int gx = geometry[0], gy = geometry[1], gw = geometry[2], gh = geometry[3], scale = scale_arg[0];

    std::string error;
    Shot shot;
    Assets assets;
    platform::pcx::Picture snap;
    if (!read_ppm(shot_path, shot, error) || !assets.load(asset_dir, error) || !read_pcx(snap_path, snap, error)) {
        std::fprintf(stderr, "e2e_desktop_check: %s\n", error.c_str());
        return kExitUsage;
    }
    if (snap.width != kScreenW || snap.height != kScreenH || !snap.has_palette) {
        std::fprintf(stderr, "e2e_desktop_check: %s is not a 640 x 480 snap with a palette\n", snap_path.c_str());
        return kExitUsage;
    }

    // The picture is the mode at the largest whole scale the window holds,
    // centred, with black bars around it (none in a window opened at that
    // scale).
    if (std::min(gw / kScreenW, gh / kScreenH) != scale) {
        std::printf("the window is %d x %d, which holds 640 x 480 at %dx, not at %dx\n", gw, gh,
                    std::min(gw / kScreenW, gh / kScreenH), scale);
        return kExitDiffers;
    }
    if (gx < 0 || gy < 0 || gx + gw > shot.width || gy + gh > shot.height) {
        std::printf("the window at %d,%d (%d x %d) is not wholly on the %d x %d screen\n", gx, gy, gw, gh, shot.width,
                    shot.height);
        return kExitDiffers;
    }

    const bool keyboard = args.values.count("program") && args.values["program"] == "keyboard";
    if (args.values.count("program") && !keyboard) {
        std::fprintf(stderr, "e2e_desktop_check screen: program= takes keyboard\n");
        return kExitUsage;
    }
    keyboard_screen::State state;
    state.x = window[0];
    state.y = window[1];
    if (args.values.count("label")) state.label = args.values["label"];
    if (args.values.count("field")) state.field = args.values["field"];
    const ExpectedScreen want = keyboard ? keyboard_screen::expected_screen(assets, state, pointer[0], pointer[1])
                                         : expected_screen(assets, window[0], window[1], pointer[0], pointer[1]);
    const auto dac = [&](int index) {
        const auto* p = &snap.palette[static_cast<std::size_t>(3 * index)];
        return Rgb{p[0], p[1], p[2]};
    };
    std::ostringstream out;
    int wrong = 0, by_rules = 0, by_snap = 0;
    // Where the picture starts in the window; outside it every pixel is black.
    const int px = (gw - kScreenW * scale) / 2, py = (gh - kScreenH * scale) / 2;
    int bar_pixels = 0, lit_bar_pixels = 0;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            if (x >= px && x < px + kScreenW * scale && y >= py && y < py + kScreenH * scale) continue;
            ++bar_pixels;
            if (shot.at(gx + x, gy + y) != Rgb{} && ++lit_bar_pixels <= 4)
                out << "\n  bar pixel (" << x << "," << y << ") of the window is " << hex(shot.at(gx + x, gy + y))
                    << ", not black";
        }
    wrong += lit_bar_pixels;
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
            int index = want.at(x, y);
            const bool open = index < 0;
            if (open) index = snap.pixels[static_cast<std::size_t>(y * kScreenW + x)];
            ++(open ? by_snap : by_rules);
            const Rgb colour = dac(index);
            bool same = true;
            Rgb seen{};
            int sx = 0, sy = 0;
            for (int j = 0; j < scale && same; ++j)
                for (int i = 0; i < scale && same; ++i) {
                    sx = gx + px + scale * x + i;
                    sy = gy + py + scale * y + j;
                    seen = shot.at(sx, sy);
                    same = seen == colour;
                }
            if (same) continue;
            if (++wrong <= 12)
                out << "\n  mode (" << x << "," << y << ") at screen (" << sx << "," << sy << ") is " << hex(seen)
                    << ", not colour " << index << " " << hex(colour) << (open ? " (from the snap)" : "");
        }
    if (wrong == 0) {
        std::printf("matches: %d mode pixels from the drawing rules, %d from the snap, each a %d x %d block, "
                    "at %d,%d in the window, %d black bar pixels\n",
                    by_rules, by_snap, scale, scale, px, py, bar_pixels);
        return 0;
    }
    std::printf("%d of %d mode pixels differ:%s\n", wrong, kScreenW * kScreenH, out.str().c_str());
    return kExitDiffers;
}

// A mode picture as colours: width, height and RGB per pixel.
bool read_colours(const std::string& path, Shot& shot, std::string& error) {
    std::vector<uint8_t> indices, palette;
    if (path.ends_with(".png")) {
        platform::png::Image image;
        if (!platform::png::read_png(path, image, error)) return false;
        if (!image.indexed) {
            error = path + " is not an indexed PNG";
            return false;
        }
        shot.width = static_cast<int>(image.width);
        shot.height = static_cast<int>(image.height);
        indices = std::move(image.pixels);
        palette = std::move(image.palette);
    } else {
        platform::pcx::Picture picture;
        if (!read_pcx(path, picture, error)) return false;
        shot.width = picture.width;
        shot.height = picture.height;
        indices.assign(picture.pixels.begin(), picture.pixels.end());
        palette.assign(picture.palette.begin(), picture.palette.end());
    }
    palette.resize(768, 0);
    shot.rgb.clear();
    for (const uint8_t i : indices) shot.rgb.insert(shot.rgb.end(), &palette[3u * i], &palette[3u * i] + 3);
    return true;
}

int check_same(const std::string& a_path, const std::string& b_path) {
    Shot a, b;
    std::string error;
    if (!read_colours(a_path, a, error) || !read_colours(b_path, b, error)) {
        std::fprintf(stderr, "e2e_desktop_check: %s\n", error.c_str());
        return kExitUsage;
    }
    if (a.width != b.width || a.height != b.height) {
        std::printf("%d x %d against %d x %d\n", a.width, a.height, b.width, b.height);
        return kExitDiffers;
    }
    int wrong = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y)) && ++wrong <= 12)
                std::printf("(%d,%d): %s against %s\n", x, y, hex(a.at(x, y)).c_str(), hex(b.at(x, y)).c_str());
    if (wrong > 0) {
        std::printf("%d pixels differ\n", wrong);
        return kExitDiffers;
    }
    std::printf("the same %d x %d picture\n", a.width, a.height);
    return 0;
}

int check_tones(Arguments& args) {
    const std::string raw = args.text("raw");
    const std::vector<int> rate = args.numbers("rate", 1);
    const std::string expect_text = args.text("expect");
    const auto count = static_cast<std::size_t>(std::count(expect_text.begin(), expect_text.end(), ',')) + 1u;
    const std::vector<int> expect = args.numbers("expect", count), min_ms = args.numbers("min", count);
    if (!args.error.empty()) {
        std::fprintf(stderr, "e2e_desktop_check tones:%s\n", args.error.c_str());
        return kExitUsage;
    }
    const tone_analysis::Recording rec = tone_analysis::read_raw_float(raw, rate[0]);
    if (rec.samples.empty()) {
        std::fprintf(stderr, "e2e_desktop_check: %s holds no samples\n", raw.c_str());
        return kExitUsage;
    }
    const std::vector<tone_analysis::Tone> found = tone_analysis::tones(rec);
    const std::string seen = tone_analysis::describe(found);
    bool same = found.size() == count;
    for (std::size_t k = 0; same && k < count; ++k)
        same = std::abs(found[k].hz - expect[k]) <= 0.01 * expect[k] && found[k].length_ms >= min_ms[k];
    std::printf("%.0f ms recorded, tones:%s\n", tone_analysis::length_ms(rec), seen.c_str());
    return same ? 0 : kExitDiffers;
}

int check_cursor() {
#ifdef QOX_HAVE_XFIXES
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("cannot open the display\n");
        return kExitUsage;
    }
    int event_base = 0, error_base = 0;
    int code = kExitUsage;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) {
        std::printf("the display has no XFIXES extension\n");
    } else if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        // ARGB pixels in unsigned longs: alpha is bits 24 to 31.
        long opaque = 0;
        for (long i = 0; i < long{image->width} * image->height; ++i)
            if ((image->pixels[i] >> 24) & 0xFF) ++opaque;
        if (opaque == 0) {
            std::printf("blank\n");
            code = 0;
        } else {
            std::printf("visible: %d x %d, %ld pixels not transparent\n", image->width, image->height, opaque);
            code = kExitDiffers;
        }
        XFree(image);
    } else {
        std::printf("the display gives no cursor image\n");
    }
    XCloseDisplay(display);
    return code;
#else
    std::printf("built without XFIXES\n");
    return kExitUsage;
#endif
}

int check_wob(int argc, char** argv) {
    qox::wob::Icon icon;
    for (int i = 3; i < argc; ++i) {
        int x = 0, y = 0, colour = 0;
        if (std::sscanf(argv[i], "%d,%d,%d", &x, &y, &colour) != 3 || x < 1 || x > 32 || y < 1 || y > 32 ||
            colour < 0 || colour > 255) {
            std::fprintf(stderr, "e2e_desktop_check wob: %s is not X,Y,COLOUR of a cell\n", argv[i]);
            return kExitUsage;
        }
        icon.at(x, y) = static_cast<uint8_t>(colour);
    }
    const std::vector<uint8_t> want = qox::wob::encode_file(icon);
    const std::vector<uint8_t> got = file_bytes(argv[2]);
    if (got == want) {
        std::printf("%s: the %zu bytes of the icon\n", argv[2], want.size());
        return 0;
    }
    std::size_t first = 0;
    while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
    std::printf("%s: %zu bytes, not the %zu of the icon; the first difference at offset %zu\n", argv[2], got.size(),
                want.size(), first);
    return kExitDiffers;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "cursor" && argc == 2) return check_cursor();
    if (command == "same" && argc == 4) return check_same(argv[2], argv[3]);
    if (command == "wob" && argc >= 3) return check_wob(argc, argv);
    if (command == "screen" || command == "tones") {
        Arguments args;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            const auto eq = a.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "e2e_desktop_check: %s is not key=value\n", a.c_str());
                return kExitUsage;
            }
            args.values[a.substr(0, eq)] = a.substr(eq + 1);
        }
        return command == "screen" ? check_screen(args) : check_tones(args);
    }
    std::fprintf(stderr, "usage: e2e_desktop_check screen key=value... | tones key=value... | same A B | cursor | "
                         "wob FILE X,Y,COLOUR...\n");
    return kExitUsage;
}
