// SPDX-License-Identifier: MIT
#pragma once
// WOBEdit: the icon editor. One window, "WOB Edit", shows a 32 x 32 icon as
// a grid of 10-pixel cells, a palette picker of the colours 0 to 250 and a
// box with the current colour, under a "File" menu with "New", "Open",
// "Save", "Screen Shot" and "Exit". A press on a cell paints it (once per
// entry of the pointer, so a drag paints every cell it crosses), a press on
// the palette picks the colour on the screen under the pointer. Icons are
// WOB files (demos/wob.h) named in the input box; "Screen Shot" writes the
// whole screen to "WOBEDIT.pcx". Esc, the close box and "Exit" end it
// without asking to save.
//
// The press that chooses a menu item is waited out after the command, so
// that a list lying over the grid never paints the cell under that press.
//
// File errors end the program with their run-time error, as the WOB files
// and the PCX writer report them; a save or screen shot that fails part way
// leaves the file that was there before whole. A failed open leaves the
// icon as it was.
//
// An end the user did not choose (a run-time error, SIGINT, SIGTERM or
// SIGHUP, the host's window closed) keeps an icon with changes since it was
// last opened or saved, or since the start: the exit handler writes it to
// the first free name of RESCUE.WOB, RESCUE1.WOB ... in the current
// directory (wob::SaveRescue) and names that file on standard error, or
// says why it could not. The exit code and the run-time error's line stay
// as they are. Esc, the close box and "Exit" keep nothing.

#include <cstdint>
#include <string_view>

#include "demos/wob.h"
#include "qox/window.h"
#include "widgets/menu.h"

namespace qox::wobedit {

// The whole program on a freshly powered-on PC, with the host backend that
// the environment chooses (platform::start_program). Returns the exit code.
// A file named (the command line's first argument) is opened at start as
// File > Open opens it: the host's file of that path, whatever its name,
// through its directory's drive (platform::dos::name_for_host_file); names
// typed in Open and Save without a drive are then taken on that drive, so a
// bare name lands beside the opened file. An empty one changes nothing.
int run(std::string_view icon_file = {});

// The editor's own state; the window and the menu are program objects of
// their own. Back to these values at every start of the program.
struct EditorState {
    wob::Icon icon;
    // The icon as last opened or saved, or at start: an icon that differs
    // from it holds unsaved work.
    wob::Icon last_kept;
    uint8_t colour = 0;
    // The window's corner at the last full redraw or move: the palette's
    // hit test follows it.
    int16_t palette_x = 0, palette_y = 0;
    bool quit = false;
    // The drive of the file the command line opened ('D' ...), on which
    // typed names without a drive are taken; 0: the current drive.
    char document_drive = 0;
};

// What the program holds, also after it ended (for the tests that run it
// in their own process).
const EditorState& editor_state();

// The program's pieces, for the latency benchmarks: its start up to the
// first full redraw (theme, desktop, window, menu), its full redraw (the
// window, the grid, the palette and the menu's title box, as after a menu
// command), and its window and menu.
void start_editor();
void redraw_all();
Window& editor_window();
widgets::Menu& editor_menu();

}  // namespace qox::wobedit
