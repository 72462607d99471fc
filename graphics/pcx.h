// SPDX-License-Identifier: MIT
#pragma once
// PCX pictures: version 5, 8 bits per pixel in one plane, run-length
// encoded, with the 256-colour palette at the end of the file. They are
// loaded onto the screen (the wallpaper), into image blocks (the cursor
// shapes), and screen rectangles are saved as PCX files (screen shots).
//
// A picture's colours are installed as the screen palette, mapped to the
// nearest colours of PaletteBuffer (remapped), or merged into its upper 224
// entries. Files go through the program's DOS file services; a file that
// cannot be opened, created, read or written stops the program with the
// run-time error of that operation (2 for a missing file), and a file that
// exists but is not an accepted PCX is silently ignored.
//
// Damaged and odd files, besides the codec's rules
// (platform/formats/pcx_codec.h):
// - A file shorter than the 769 bytes of a palette trailer stops the
//   program with run-time error 100 when its palette is read, as the read
//   of the trailer fails. One with room for the trailer only by overlapping
//   the header (769 to 896 bytes) has no palette: like a file without the
//   marker 12, it leaves the palette alone and builds no remap table.
// - Without a palette, remapping keeps the pixel values as they are: the
//   picture is taken to be drawn in the screen's palette already.
// - LoadPcx decodes only the columns that can reach the screen and the rows
//   down to the viewport's bottom edge; LoadPcxImage gives nil for a picture
//   of more than 65510 pixels, whatever its bytes per line.
// - SavePcx of a rectangle with a width or height of 0 saves nothing and
//   creates no file; with clipping off it saves only the part on the screen.

#include <cstdint>

#include "graphics/image.h"
#include "graphics/palette.h"
#include "platform/dos/files.h"
#include "platform/formats/pcx_codec.h"

namespace vesa256 {

// Bytes of the file buffer the row decoder reads the picture through.
inline constexpr uint16_t kPcxBufferSize = 8000;

// The 128 header bytes of a PCX file.
using PcxHeader = platform::pcx::Header;

// What becomes of a picture's palette. With set_palette the file's palette
// is installed in PaletteBuffer; without it the pixels are remapped to the
// nearest colours of PaletteBuffer (merge: the file's colours first take
// its entries 32 to 255). apply_palette then writes PaletteBuffer to the DAC.
struct PcxOptions {
    bool set_palette = false;  // install the file's palette instead of remapping
    bool apply_palette = false;  // write PaletteBuffer to the DAC afterwards (ApplyPalette)
    bool merge = false;  // when remapping, first put the file's colours in entries 32 to 255
};

// Width and height of an accepted file, else 0 and 0.
void GetPcxSize(const char* name, int16_t& width, int16_t& height);
// Draws the picture with its top-left corner at (x, y), viewport-relative,
// each row with PutImage and mode, its palette used as options say (when
// remapped, colour 0 is kept as 0 if mode is ModeTransparent).
//
// The last picture drawn keeps a copy: LoadPcx keeps, in the host's memory
// (not the program's heap, and up to 8 M pixels), the rows it decoded of
// the last picture whose pixels needed no remapping (its palette installed,
// or none in the file) and whose data was complete, with its header and
// palette. A later LoadPcx draws from that copy instead of decoding again
// while the file it opens has the same stamp as when the copy was read
// (platform::dos::stamp: the same host file, size and modification and
// change times; the copy is taken only of a file last modified over 2 s
// before, so that no later write can leave the stamp as it was) and the
// area to draw lies within the rows and columns kept. Such a load still
// opens the file, asks its size, takes the same heap blocks and does the
// same to the palette and the screen, so it fails and succeeds as one from
// the file would; it only reads nothing. A LoadPcx the copy cannot serve
// drops it (and keeps its own picture where it can), as does
// reset_pcx_state; LoadPcxImage neither uses nor changes it. So the
// desktop's wallpaper, drawn at every repaint, is decoded once.
void LoadPcx(const char* name, int16_t x, int16_t y, ImageMode mode, const PcxOptions& options);
// The whole picture as a new image block, remapped to the screen palette;
// nil when the file is not accepted or the picture too large for a block.
ImageBlock* LoadPcxImage(const char* name, bool merge, bool keep_zero);
// Writes the screen rectangle with top-left (x, y), viewport-relative, and
// the size given (negative: extending left or up) as a PCX file, creating or
// replacing it. Nothing is written when no pixel of it is visible. The
// picture is written into a temporary beside the file and renamed over it
// once complete (platform::dos::create_for_replace): a save that stops with
// a run-time error leaves the old file whole and no temporary behind.
void SavePcx(const char* name, int16_t x, int16_t y, int16_t width, int16_t height);
// Writes the whole screen.
void SaveScreenPcx(const char* name);
// What SavePcx writes besides the pixels and the palette: BaseColors as the
// header's 16 colours, rows unpadded. The codec's encode_file with these
// gives the bytes SavePcx writes for a picture at (0, 0).
const platform::pcx::EncodeOptions& save_pcx_options();
// Forgets the picture LoadPcx keeps between loads of an unchanged file (see
// LoadPcx). For tests.
void reset_pcx_state();

// The steps the operations above are built of.

// The first 128 bytes of the file; false when it is shorter.
bool ReadPcxHeader(PcxHeader& header, const char* name);
// ReadPcxHeader and the five checks of the accepted variant.
bool IsPcx(PcxHeader& header, const char* name);
// Reads the palette trailer of an open file. When present: set_palette
// installs it in PaletteBuffer, otherwise BuildRemapTable fills table (with
// merge and keep_zero); then apply_palette applies PaletteBuffer. Returns
// whether the trailer was there; without it nothing changes.
bool ReadPcxPalette(platform::dos::Handle file, uint8_t* table, const PcxOptions& options, bool keep_zero);
// File colour index -> screen palette index, for the file palette src (768
// bytes) against PaletteBuffer; merge first gives the file's colours the
// entries 32 to 255 of PaletteBuffer.
void BuildRemapTable(uint8_t* table, const uint8_t* src, bool merge, bool keep_zero);
// Component differences plus the differences between them, which weigh a
// change of hue on top of a change of brightness.
uint16_t ColourDistance(const Rgb& a, const Rgb& b);

}  // namespace vesa256
