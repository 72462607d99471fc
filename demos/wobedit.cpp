// SPDX-License-Identifier: MIT
#include "demos/wobedit.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/draw.h"
#include "graphics/image.h"
#include "graphics/mouse.h"
#include "graphics/pcx.h"
#include "graphics/raster.h"
#include "graphics/video_mode.h"
#include "platform/dos/files.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/runtime.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "qox/window.h"
#include "widgets/input_box.h"
#include "widgets/menu.h"

namespace qox::wobedit {
namespace {

constexpr uint8_t kOutlineColour = 15;
constexpr uint8_t kNumberColour = 15;
constexpr int16_t kCell = 10;
// Fill pattern 0 and line style 0 are solid; thickness 1 makes Bar draw a
// one-pixel outline.
constexpr uint8_t kSolidFill = 0, kSolidLine = 0, kThinOutline = 1;
// The grid's origin from the window's top-left corner: cell (x, y) is the
// square from origin + 10 (x, y) to origin + 10 (x, y) + 10.
constexpr int16_t kGridLeft = 5, kGridTop = 50;
// The palette picker: column 1 at 400, each next column 5 to the right and
// (from column 2 on) one swatch lower; swatches 5 apart, 6 pixels square.
constexpr int16_t kPaletteLeft = 400, kPaletteTop = 50;
constexpr int16_t kSwatch = 5;
constexpr int kColumnColours = 50;
constexpr int kPaletteColumns = 5;
// Where a press picks a colour, strictly inside, from the palette origin:
// down to the last row of the lowest swatches (row 51 of columns 2 to 5,
// 250 at the foot of column 5, from 305 to 310).
constexpr int16_t kPickRight = 450, kPickBottom = 311;
// The current colour box and where its number goes.
constexpr int16_t kBoxLeft = 400, kBoxTop = 330, kBoxRight = 440, kBoxBottom = 360;
constexpr int16_t kNumberX = 403, kNumberY = 340;
constexpr char kScreenShotName[] = "WOBEDIT.pcx";

enum MenuItem : int16_t { kNew = 0, kOpen = 1, kSave = 3, kScreenShot = 4, kExit = 6 };

// The program's objects, all static as the program keeps them.
struct ProgramObjects {
    Desktop desktop;
    Window window;
    widgets::Menu menu;
};
ProgramObjects objects;
EditorState editor;
// Set once the main loop ended by Esc, the close box or "Exit": the user's
// own end, which keeps nothing.
bool ended_by_user = false;
platform::ExitProc next_exit_proc = nullptr;

void SolidBar(int x1, int y1, int x2, int y2, uint8_t colour) {
    vesa256::SetFillStyle(colour, kSolidFill, vesa256::ModeCopy);
    vesa256::Bar(to_coord(x1), to_coord(y1), to_coord(x2), to_coord(y2));
}

void DrawGrid(int16_t ox, int16_t oy) {
    mousei::MouseHide();
    for (int x = 1; x <= wob::kIconSize; ++x)
        for (int y = 1; y <= wob::kIconSize; ++y) {
            const int x1 = ox + kCell * x, y1 = oy + kCell * y;
            SolidBar(x1, y1, x1 + kCell, y1 + kCell, editor.icon.at(x, y));
            vesa256::SetLineStyle(kOutlineColour, kSolidLine, kThinOutline, vesa256::ModeCopy);
            vesa256::Bar(to_coord(x1), to_coord(y1), to_coord(x1 + kCell), to_coord(y1 + kCell));
        }
    mousei::MouseShow();
}

// Column c (1 to 5) holds the colours 50 (c - 1) to 50 c, so its first and
// last colour are also the neighbours' last and first.
void DrawPalette() {
    const int wx = objects.window.X, wy = objects.window.Y;
    mousei::MouseHide();
    for (int c = 1; c <= kPaletteColumns; ++c)
        for (int k = kColumnColours * (c - 1); k <= kColumnColours * c; ++k) {
            const auto colour = static_cast<uint8_t>(k);
            const int x1 = c == 1 ? wx + kPaletteLeft : wx + kPaletteLeft - kSwatch + kSwatch * c;
            const int row = c == 1 ? k : k - kColumnColours * (c - 1) + 1;
            const int y1 = wy + kPaletteTop + kSwatch * row;
            vesa256::SetLineStyle(colour, kSolidLine, kThinOutline, vesa256::ModeCopy);
            SolidBar(x1, y1, x1 + kSwatch, y1 + kSwatch, colour);
        }
    SolidBar(wx + kBoxLeft, wy + kBoxTop, wx + kBoxRight, wy + kBoxBottom, editor.colour);
    mousei::MouseShow();
}

void RedrawAll() {
    Window& w = objects.window;
    w.Draw();
    DrawGrid(to_coord(w.X + kGridLeft), to_coord(w.Y + kGridTop));
    editor.palette_x = w.X;
    editor.palette_y = w.Y;
    DrawPalette();
    objects.menu.Draw();
}

void RedrawAfterMove() {
    Window& w = objects.window;
    DrawGrid(to_coord(w.X + kGridLeft), to_coord(w.Y + kGridTop));
    editor.palette_x = w.X;
    editor.palette_y = w.Y;
    DrawPalette();
    objects.menu.FollowParent(w);
}

// Truncating division, as the cell arithmetic is signed.
void Paint(int16_t ox, int16_t oy) {
    if (!mousei::MouseDown()) return;
    const int cx = (mousei::MouseX() - ox) / kCell, cy = (mousei::MouseY() - oy) / kCell;
    if (cx < 1 || cx > wob::kIconSize || cy < 1 || cy > wob::kIconSize) return;
    const int x1 = ox + kCell * cx + 1, y1 = oy + kCell * cy + 1;
    const int x2 = ox + kCell * cx + 9, y2 = oy + kCell * cy + 9;
    mousei::MouseHide();
    editor.icon.at(cx, cy) = editor.colour;
    SolidBar(x1, y1, x2, y2, editor.colour);
    mousei::MouseShow();
    // Once per entry: the button may be up or down meanwhile. Its state is
    // read all the same, as a call to the mouse driver: that is when the
    // emulated PC's host hands over the motion that moves the pointer out.
    while (mousei::MouseIn(to_coord(x1), to_coord(y1), to_coord(x2), to_coord(y2))) mousei::MouseDown();
}

void PickColour() {
    const int px = editor.palette_x, py = editor.palette_y;
    if (!mousei::MouseIn(to_coord(px + kPaletteLeft), to_coord(py + kPaletteTop), to_coord(px + kPickRight),
                         to_coord(py + kPickBottom)) ||
        !mousei::MouseDown())
        return;
    mousei::MouseHide();
    editor.colour = vesa256::GetPixel(mousei::MouseX(), mousei::MouseY());
    SolidBar(px + kBoxLeft, py + kBoxTop, px + kBoxRight, py + kBoxBottom, editor.colour);
    video::SetTextColor(kNumberColour);
    video::OutIntXY(to_coord(px + kNumberX), to_coord(py + kNumberY), editor.colour);
    mousei::MouseShow();
    while (mousei::MouseDown()) vesa256::PollMouse();
}

// Into an icon of its own first: a file that fails part way leaves the
// editor's icon as it was, for the rescue file.
void OpenIcon(std::string_view name) {
    if (name.empty()) return;
    wob::Icon opened;
    wob::Load(opened, name);
    editor.icon = editor.last_kept = opened;
}

void SaveIcon(std::string_view name) {
    if (name.empty()) return;
    wob::Save(editor.icon, name);
    editor.last_kept = editor.icon;
}

// A name typed without a drive is taken on the drive of the file the
// command line opened, so that a bare name lands beside that file; the
// program's own files (theme, wallpaper, cursors, screen shot) stay in its
// current directory.
std::string OnDocumentDrive(std::string name) {
    const bool has_drive = name.size() >= 2 && name[1] == ':';
    if (name.empty() || has_drive || editor.document_drive == 0) return name;
    return std::string{editor.document_drive, ':'} + name;
}

void RunMenuCommand(int16_t selection) {
    switch (selection) {
        case kExit: editor.quit = true; break;
        case kNew: break;
        case kOpen: OpenIcon(OnDocumentDrive(widgets::InputBox("Open WOB"))); break;
        case kSave: SaveIcon(OnDocumentDrive(widgets::InputBox("Save WOB"))); break;
        case kScreenShot:
            RedrawAll();
            mousei::MouseHide();
            vesa256::SaveScreenPcx(kScreenShotName);
            mousei::MouseShow();
            break;
        default: break;  // -1 or a separator
    }
}

// Every step runs in every pass; the flag is tested only at the top.
void MainLoop() {
    Window& w = objects.window;
    while (!editor.quit) {
        if (platform::key_pressed() && platform::read_key() == platform::keys::kEsc) editor.quit = true;
        if (w.PollClose()) editor.quit = true;
        if (w.PollMove()) RedrawAfterMove();
        if (w.PollResize()) RedrawAfterMove();
        Paint(to_coord(w.X + kGridLeft), to_coord(w.Y + kGridTop));
        PickColour();
        if (objects.menu.PollMenu()) {
            objects.menu.CloseMenu();
            RunMenuCommand(objects.menu.selection);
            RedrawAll();
            // The press that chose the item may still be held, over the
            // grid where the list was: it must not paint the cell there.
            while (mousei::MouseDown()) vesa256::PollMouse();
        }
    }
}

// The exit handler: an end the user did not choose (a run-time error, a
// signal, the host's window closed) keeps an icon changed since it was last
// opened or saved in a rescue file, and says where on standard error.
void KeepUnsavedIcon() {
    platform::set_exit_proc(next_exit_proc);
    if (ended_by_user || editor.icon == editor.last_kept) return;
    const wob::Rescued r = wob::SaveRescue(editor.icon);
    if (r.error.empty()) {
        std::fprintf(stderr, "WOBEdit: the unsaved icon is kept in %s (%s)\n", r.name.c_str(), r.host_path.c_str());
    } else {
        std::fprintf(stderr, "WOBEdit: the unsaved icon could not be kept: %s\n", r.error.c_str());
    }
}

void Program(std::string_view icon_file) {
    // Before the graphics core's handler, so that it runs after it, on the
    // text screen the core restores.
    ended_by_user = false;
    next_exit_proc = platform::exit_proc();
    platform::set_exit_proc(KeepUnsavedIcon);
    start_editor();
    if (!icon_file.empty()) {
        const std::string name = platform::dos::name_for_host_file(icon_file);
        if (name.size() >= 2 && name[1] == ':') editor.document_drive = name[0];
        OpenIcon(name);
        RedrawAll();
    }
    MainLoop();
    ended_by_user = true;
    objects.desktop.CloseDesktop();
}

}  // namespace

void start_editor() {
    editor = {};  // also when the end-to-end tests run the program again
    vesa256::initialize();
    qox::initialize();
    objects.desktop.LoadTheme();
    objects.desktop.StartDesktop();
    objects.window.Init(20, 20, 500, 400, "WOB Edit", 450, 380);
    objects.menu.Init(2, 100, "File", objects.window);
    const std::string_view items[] = {"New", "Open", widgets::kMenuSeparator, "Save", "Screen Shot",
                                      widgets::kMenuSeparator, "Exit"};
    for (int16_t i = 0; i < static_cast<int16_t>(std::size(items)); ++i) objects.menu.AddItem(i, items[i]);
    RedrawAll();
}

void redraw_all() { RedrawAll(); }

Window& editor_window() { return objects.window; }
widgets::Menu& editor_menu() { return objects.menu; }

int run(std::string_view icon_file) {
    return platform::start_program("WOBEdit", [icon_file] { Program(icon_file); });
}

const EditorState& editor_state() { return editor; }

}  // namespace qox::wobedit
