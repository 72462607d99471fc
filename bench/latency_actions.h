// SPDX-License-Identifier: MIT
#pragma once
// The GUI's actions a user waits for, from input to the last pixel, at
// Res 1 (640 x 480) and Res 4 (1280 x 1024), over a full-screen
// photograph-like wallpaper (gradients under noise), with the icon
// editor's window and menu on the desktop as WOBEdit shows them. Shared by
// the native latency benchmark (latency_bench.cpp) and its browser build
// (latency_web.cpp), so that both time the same work.
//
// Each action also says how many bytes it writes to video memory (the
// rectangles it paints), for the limit: memset of as many bytes, the least
// those pixels can cost. Modal actions (the menu, the input box, the edit
// field) are driven by scripted input through the headless backend, one
// step per poll.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demos/wobedit.h"
#include "graphics/vesa256.h"
#include "platform/dos/console.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/power_on.h"
#include "qox/mousei.h"
#include "qox/qox.h"
#include "qox/video.h"
#include "tests/temp_dir.h"
#include "widgets/edit_field.h"
#include "widgets/input_box.h"
#include "widgets/menu.h"

namespace qox_latency {

using platform::InputStep;

struct Screen {
    int width, height;
};

inline Screen screen_of(int64_t res) { return res == 4 ? Screen{1280, 1024} : Screen{640, 480}; }

// A photograph-like picture of the whole screen, drawn in the graphics
// mode of the theme and saved as the wallpaper: smooth gradients of the
// whole palette under fine noise, which compresses badly.
inline void make_wallpaper(const Screen& s, int8_t mode_index) {
    vesa256::OpenGraphics(mode_index, 0);
    uint32_t seed = 7;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double g = 128 + 60 * std::sin(x * 0.013) + 50 * std::cos(y * 0.017 + x * 0.004);
            const int v = static_cast<int>(g) + static_cast<int>((seed >> 24) % 13) - 6;
            vesa256::PlotPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(std::clamp(v, 0, 255)));
        }
    vesa256::SaveScreenPcx("PHOTO.PCX");
    vesa256::CloseGraphics();
    // Written a while ago, as a user's wallpaper is: a file modified
    // moments before a paint is read again at every paint (see LoadPcx).
    std::filesystem::last_write_time("PHOTO.PCX", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// The desktop of the icon editor in a directory of its own: the assets of
// asset_dir (cursors, font), a theme naming the photograph and the
// resolution, the editor started up to its first full redraw. Console
// output is kept off the benchmark's report.
class Desk {
public:
    Desk(int64_t res, const char* asset_dir) : screen_(screen_of(res)) {
        dir_.enter("qox-latency-bench");
        for (const auto& entry : std::filesystem::directory_iterator(asset_dir))
            if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), entry.path().filename());
        platform::console::begin_capture();
        switch_on();
        vesa256::initialize();
        make_wallpaper(screen_, res == 4 ? 4 : 0);
        std::filesystem::remove("theme.ini");
        std::FILE* theme = std::fopen("theme.ini", "w");
        // DOS text: CR LF line ends.
        std::fprintf(theme,
                     "InsetColors=8\r\nBKColor=7\r\nTBColor=32\r\nWinColor=7\r\nBTNFace=7\r\nBTNFont=16\r\n"
                     "DarkShad=8\r\nLightShad=15\r\nFontColor=15\r\nMenuOn=32\r\nMenuOff=7\r\n"
                     "WallPaper=PHOTO.PCX\r\nRes=%d\r\n",
                     static_cast<int>(res));
        std::fclose(theme);
        switch_on();
        auto host = std::make_unique<platform::host::HeadlessBackend>(platform::InputSequence{},
                                                                      platform::host::HeadlessOptions{.polls_per_step = 1});
        host_ = host.get();
        platform::host::set_backend(std::move(host));
        qox::wobedit::start_editor();
        platform::console::end_capture();
    }
    ~Desk() {
        switch_on();
        dir_.remove();
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    std::size_t screen_bytes() const { return std::size_t(screen_.width) * std::size_t(screen_.height); }
    // What a desktop repaint writes: the screen cleared, then the picture.
    std::size_t desktop_bytes() const { return 2 * screen_bytes(); }
    static std::size_t window_bytes() {
        const qox::Window& w = qox::wobedit::editor_window();
        return std::size_t(w.Width + 1) * std::size_t(w.Height + 1);
    }
    void steps(const platform::InputSequence& s) { host_->add_steps(s); }
    // Every scripted step was taken, so the action ran as scripted (a step
    // left over means the benchmark measured something else).
    bool steps_done() const { return host_->steps_done(); }

private:
    // The PC switched on afresh, the program's layers first.
    static void switch_on() {
        qox::reset_state();
        vesa256::reset_state();
        platform::power_on();
    }

    qox_test::TempDir dir_;
    Screen screen_;
    platform::host::HeadlessBackend* host_ = nullptr;
};

// One action on a desk: the call to time, the bytes it writes to video
// memory, how many user-visible steps one call is (ms per step), whether
// it ran as scripted (asked after the timing) and what to put back after.
struct Action {
    std::function<void()> op;
    std::size_t bytes = 0;
    double per = 1;
    std::function<bool()> ran = [] { return true; };
    std::function<void()> after = [] {};
};

// What hiding and showing the cursor writes: its save-under put back and
// its picture drawn.
inline std::size_t cursor_bytes() {
    const vesa256::ImageBlock* c = vesa256::mouse_state().CursorImage;
    return c ? 2 * std::size_t(c->Width) * std::size_t(c->Height) : 0;
}

inline Action paint_desktop(Desk& desk) {
    return {[] {
                qox::mousei::MouseHide();
                qox::video::PaintDesktop();
                qox::mousei::MouseShow();
            },
            desk.desktop_bytes()};
}

// As after a menu command.
inline Action wobedit_redraw_all(Desk&) { return {[] { qox::wobedit::redraw_all(); }, Desk::window_bytes()}; }

// The File menu opened by a press on its title box and closed by a press
// beside the list, then the editor's redraw as its main loop does it.
inline Action menu_open_close(Desk& desk) {
    qox::widgets::Menu& menu = qox::wobedit::editor_menu();
    const int title_x = menu.Left + 4, title_y = menu.Top + 4;
    const int outside_x = menu.Left + menu.ListWidth + 40, outside_y = menu.Top + 4;
    const std::size_t list = std::size_t(menu.ListWidth + 1) * std::size_t(15 * menu.ItemCount + 1);
    auto opened = std::make_shared<bool>(false);
    return {[&desk, &menu, opened, title_x, title_y, outside_x, outside_y] {
                desk.steps({InputStep::move_to(title_x, title_y), InputStep::button_down(), InputStep::wait(1)});
                while (!qox::mousei::MouseDown()) vesa256::PollMouse();
                desk.steps({InputStep::button_up(), InputStep::move_to(outside_x, outside_y), InputStep::button_down(),
                            InputStep::button_up()});
                *opened = menu.PollMenu() && menu.selection == -1;
                if (*opened) {
                    menu.CloseMenu();
                    qox::wobedit::redraw_all();
                }
                while (qox::mousei::MouseDown()) vesa256::PollMouse();
            },
            list + 2 * desk.desktop_bytes() + Desk::window_bytes(), 1, [&desk, opened] { return *opened && desk.steps_done(); }};
}

// The input box opened over a freshly painted desktop, then left with
// "Cancel" (which returns at once and leaves the box on the screen).
inline Action input_box_open(Desk& desk) {
    using namespace qox::widgets;
    return {[&desk] {
                // The middle of "Cancel", at (115, 70) in the box, 100 x 25.
                const int cancel_x = kInputBoxX + 165, cancel_y = kInputBoxY + 82;
                desk.steps({InputStep::move_to(cancel_x, cancel_y), InputStep::button_down(), InputStep::wait(2),
                            InputStep::button_up(), InputStep::wait(2)});
                InputBox("Open WOB");
            },
            desk.desktop_bytes() + std::size_t(kInputBoxWidth + 1) * (kInputBoxHeight + 1), 1,
            [&desk] { return desk.steps_done(); }};
}

// One pass of a window drag's loop once the pointer has moved: the cursor
// hidden, the band erased where it was and drawn where it goes (the dotted
// exclusive-or outline of the window's rectangle, each pixel once), the
// cursor shown again; the same calls as the drag's loop makes.
inline Action window_drag_step(Desk&) {
    const qox::Window& w = qox::wobedit::editor_window();
    vesa256::SetLineStyle(255, 2, 1, vesa256::ModeXor);
    auto x = std::make_shared<int>(w.X);
    auto dx = std::make_shared<int>(3);
    return {[&w, x, dx] {
                qox::mousei::MouseHide();
                vesa256::Bar(static_cast<int16_t>(*x), static_cast<int16_t>(w.Y), static_cast<int16_t>(*x + w.Width),
                             static_cast<int16_t>(w.Y + w.Height));
                *x += *dx;
                if (*x > w.X + 60 || *x < w.X) *dx = -*dx;
                vesa256::Bar(static_cast<int16_t>(*x), static_cast<int16_t>(w.Y), static_cast<int16_t>(*x + w.Width),
                             static_cast<int16_t>(w.Y + w.Height));
                qox::mousei::MouseShow();
            },
            2 * std::size_t(2 * (w.Width + 1) + 2 * (w.Height + 1)) + 2 * cursor_bytes(), 1, [] { return true; },
            [] { vesa256::SetLineStyle(255, 2, 1, vesa256::ModeCopy); }};
}

// Keys typed into an edit field in the editor's window: four letters and
// four backspaces, each shown at once, then Enter. Per key.
inline Action edit_field_key(Desk& desk) {
    static qox::widgets::EditField field;
    field.Init(20, 420, 200, 20, qox::wobedit::editor_window());
    field.Draw();
    platform::InputSequence keys;
    for (int i = 0; i < 4; ++i) keys.push_back(InputStep::key_stroke('a'));
    for (int i = 0; i < 4; ++i) keys.push_back(InputStep::key_stroke(8));
    keys.push_back(InputStep::key_stroke(13));
    constexpr int kShows = 10;  // the field drawn on entry and after each of the 8 keys, the Enter
    return {[&desk, keys] {
                desk.steps(keys);
                field.Edit();
            },
            kShows * std::size_t(201) * 21, kShows,
            [&desk] {
                return desk.steps_done() && qox::widgets::edit_field_state().EditEndedByEnter && field.Text.str().empty();
            }};
}

// Every action, by its benchmark's name, each at Res 1 and Res 4.
struct Named {
    const char* name;
    Action (*make)(Desk&);
};
inline constexpr Named kActions[] = {
    {"BM_PaintDesktop", paint_desktop},     {"BM_WOBEditRedrawAll", wobedit_redraw_all},
    {"BM_MenuOpenClose", menu_open_close},  {"BM_InputBoxOpen", input_box_open},
    {"BM_WindowDragStep", window_drag_step}, {"BM_EditFieldKey", edit_field_key},
};
inline constexpr int kResolutions[] = {1, 4};

// Host memory as large as the largest screen, for the limit.
inline std::vector<uint8_t>& host_screen() {
    static std::vector<uint8_t> memory(2 * 1600 * 1200);
    return memory;
}

// The limit's work: n bytes set, the screen-sized buffer over and over.
inline void memset_bytes(std::size_t n) {
    std::vector<uint8_t>& m = host_screen();
    for (std::size_t at = 0; at < n; at += m.size()) std::memset(m.data(), 3, std::min(n - at, m.size()));
}

}  // namespace qox_latency
