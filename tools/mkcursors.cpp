// SPDX-License-Identifier: MIT
// Writes the mouse cursor pictures as PCX files: the default shapes
// NORMAL.PCX, BUSY.PCX and QUESTION.PCX and the window shapes resize.pcx and
// move.pcx. Each is drawn from the text art below: '.' is colour 0
// (transparent), '#' the dark outline, 'o' the light body. The hotspot is
// the top-left pixel.
//
//   mkcursors OUTPUT_DIRECTORY

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/vesa256.h"
#include "platform/dos/runtime.h"
#include "tools/asset_canvas.h"
#include "tools/tool_main.h"
#include "tools/tool_options.h"

namespace {

// Default-palette colours: a very dark blue rather than black, because a
// cursor picture's black would be mapped onto colour 0 and vanish.
constexpr uint8_t kOutline = 17;
constexpr uint8_t kBody = 15;

// One picture: the name it is saved under and its rows from top to bottom, one character per
// pixel.
struct Shape {
    const char* file;
    std::vector<const char*> art;
};

// Within a shape the rows have equal length, but sizes differ between shapes: NORMAL.PCX is 12 x
// 16, move.pcx 15 x 15. The blank last row of resize.pcx counts towards its height of 16.
const std::vector<Shape> kShapes = {
    {"NORMAL.PCX",
     {"#...........",
      "##..........",
      "#o#.........",
      "#oo#........",
      "#ooo#.......",
      "#oooo#......",
      "#ooooo#.....",
      "#oooooo#....",
      "#ooooooo#...",
      "#oooooooo#..",
      "#ooooo#####.",
      "#oo#oo#.....",
      "#o#.#oo#....",
      "##..#oo#....",
      "#....#oo#...",
      ".....####..."}},
    {"BUSY.PCX",
     {"############",
      "#oooooooooo#",
      "############",
      ".#oooooooo#.",
      ".#o#oooo#o#.",
      "..#o#oo#o#..",
      "...#o##o#...",
      "....#oo#....",
      "....#oo#....",
      "...#o##o#...",
      "..#oooooo#..",
      ".#oo#oo#oo#.",
      ".#oooooooo#.",
      "############",
      "#oooooooooo#",
      "############"}},
    {"QUESTION.PCX",
     {"#...............",
      "##.......####...",
      "#o#.....#oooo#..",
      "#oo#...#oo##oo#.",
      "#ooo#..#o#..#o#.",
      "#oooo#..#..#oo#.",
      "#ooooo#...#oo#..",
      "#oooooo#.#oo#...",
      "#ooooooo##oo#...",
      "#oooooooo####...",
      "#ooooo#####o#...",
      "#oo#oo#..#oo#...",
      "#o#.#oo#..##....",
      "##..#oo#........",
      "#....#oo#.......",
      ".....####......."}},
    {"resize.pcx",
     {"#######.........",
      "#ooooo#.........",
      "#oooo#..........",
      "#ooo#...........",
      "#oo#o#..........",
      "#o#.#o#.........",
      "##...#o#........",
      ".......#o#......",
      "........#o#...##",
      ".........#o#.#o#",
      "..........#o#oo#",
      "...........#ooo#",
      "..........#oooo#",
      ".........#ooooo#",
      ".........#######",
      "................"}},
    {"move.pcx",
     {".......#.......",
      "......#o#......",
      ".....#ooo#.....",
      "....#ooooo#....",
      "...#.##o##.#...",
      "..#o#.#o#.#o#..",
      ".#oo###o###oo#.",
      "#ooooooooooooo#",
      ".#oo###o###oo#.",
      "..#o#.#o#.#o#..",
      "...#.##o##.#...",
      "....#ooooo#....",
      ".....#ooo#.....",
      "......#o#......",
      ".......#......."}},
};

// Plots the art in the top-left corner of the screen and saves just that corner, measuring the
// width as it goes. The name in shape.file has no directory; the output directory is known only to
// with_canvas, so this has to run inside it.
void draw_shape(const Shape& shape) {
    // The shapes share one screen, so pixels of the one before would otherwise show wherever this
    // one has not drawn.
    vesa256::ClearScreen(0);
    std::size_t width = 0;
    for (std::size_t y = 0; y < shape.art.size(); ++y) {
        const std::string row = shape.art[y];
        // Tested before the row is plotted, and halt comes before SavePcx, so a shape that is too
        // large stops the run without its file being written. Shapes earlier in the list have been
        // saved by then.
        if (row.size() > 16 || shape.art.size() > 16) {
            std::fprintf(stderr, "%s: cursor pictures are at most 16 x 16\n", shape.file);
            platform::halt(1);
        }
        width = std::max(width, row.size());
        for (std::size_t x = 0; x < row.size(); ++x) {
            const char c = row[x];
            // Every character other than '#' and 'o' becomes colour 0, so a mistyped one turns
            // transparent without a message. The row "#o#........." gives 17, 15, 17 and nine
            // zeros.
            const uint8_t color = c == '#' ? kOutline : c == 'o' ? kBody : 0;
            vesa256::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), color);
        }
    }
    // The size comes from the art alone, the longest row by the number of rows: 12 and 16 for
    // NORMAL.PCX.
    vesa256::SavePcx(shape.file, 0, 0, static_cast<int16_t>(width), static_cast<int16_t>(shape.art.size()));
}

}  // namespace

static int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: mkcursors OUTPUT_DIRECTORY\n"
        "Writes the mouse cursor pictures (NORMAL.PCX, BUSY.PCX, QUESTION.PCX,\n"
        "resize.pcx, move.pcx) into OUTPUT_DIRECTORY, drawn from text art.\n");
    // Exactly one argument is accepted; a wrong call returns 2, apart from the 1 that draw_shape
    // halts with.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkcursors OUTPUT_DIRECTORY\n");
        return 2;
    }
    // The callback draws the shapes in list order, and what with_canvas returns becomes the exit
    // status.
    return qox_tools::with_canvas(argv[1], [] {
        for (const Shape& shape : kShapes) draw_shape(shape);
    });
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main("mkcursors", [&] { return run(argc, argv); });
}
