// Latency a user feels: the GUI's actions from input to the last pixel, at
// Res 1 (640 x 480, argument 1) and Res 4 (1280 x 1024, argument 4), over a
// full-screen photograph-like wallpaper (gradients under noise), with the
// icon editor's window and menu on the desktop as WOBEdit shows them.
//
// Limit: memset of as many bytes as the action writes to video memory (the
// rectangles it paints, counted below), the least those pixels can cost.
// "ms" beside each is the action's own time in milliseconds; a 60 Hz frame
// is 16.7 ms. Modal actions (the menu, the input box, the edit field) are
// driven by scripted input through the headless backend, one step per poll.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/harness.h"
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

namespace {

using platform::InputStep;

struct Screen {
    int width, height;
};

Screen screen_of(int64_t res) { return res == 4 ? Screen{1280, 1024} : Screen{640, 480}; }

// A photograph-like picture of the whole screen, drawn in the graphics
// mode of the theme and saved as the wallpaper: smooth gradients of the
// whole palette under fine noise, which compresses badly.
void make_wallpaper(const Screen& s, int8_t mode_index) {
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

// The desktop of the icon editor in a directory of its own: the assets
// (cursors, font), a theme naming the photograph and the resolution, the
// editor started up to its first full redraw. Console output is kept off
// the benchmark's report.
class Desk {
public:
    explicit Desk(int64_t res) : screen_(screen_of(res)) {
        dir_.enter("qox-latency-bench");
        for (const auto& entry : std::filesystem::directory_iterator(QOX_ASSET_DIR))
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

    const Screen& screen() const { return screen_; }
    std::size_t screen_bytes() const { return std::size_t(screen_.width) * std::size_t(screen_.height); }
    // What a desktop repaint writes: the screen cleared, then the picture.
    std::size_t desktop_bytes() const { return 2 * screen_bytes(); }
    static std::size_t window_bytes() {
        const qox::Window& w = qox::wobedit::editor_window();
        return std::size_t(w.Width + 1) * std::size_t(w.Height + 1);
    }
    void steps(const platform::InputSequence& s) { host_->add_steps(s); }
    // After the run: every scripted step was taken, so the action ran as
    // scripted (a step left over means the benchmark measured something else).
    void check(benchmark::State& state, bool ran = true) const {
        if (!host_->steps_done() || !ran) state.SkipWithError("the scripted input was not taken as expected");
    }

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

// Host memory as large as the largest screen, for the limit.
std::vector<uint8_t>& host_screen() {
    static std::vector<uint8_t> memory(2 * 1600 * 1200);
    return memory;
}

void memset_bytes(std::size_t n) {
    std::vector<uint8_t>& m = host_screen();
    for (std::size_t at = 0; at < n; at += m.size()) std::memset(m.data(), 3, std::min(n - at, m.size()));
    benchmark::DoNotOptimize(m.data());
}

// What hiding and showing the cursor writes: its save-under put back and
// its picture drawn.
std::size_t cursor_bytes() {
    const vesa256::ImageBlock* c = vesa256::mouse_state().CursorImage;
    return c ? 2 * std::size_t(c->Width) * std::size_t(c->Height) : 0;
}

template <class Op>
void run(benchmark::State& state, Op op, std::size_t bytes, double per = 1) {
    qox_bench::measure_against_limit(state, op, [&] { memset_bytes(bytes); }, bytes, 1);
    state.counters["ms"] = state.counters["op_ns"] / 1e6 / per;
}

void BM_PaintDesktop(benchmark::State& state) {
    Desk desk(state.range(0));
    run(state, [] {
        qox::mousei::MouseHide();
        qox::video::PaintDesktop();
        qox::mousei::MouseShow();
    }, desk.desktop_bytes());
}
QOX_BENCHMARK(BM_PaintDesktop)->Arg(1)->Arg(4);

void BM_WOBEditRedrawAll(benchmark::State& state) {
    Desk desk(state.range(0));
    run(state, [] { qox::wobedit::redraw_all(); }, Desk::window_bytes());
}
QOX_BENCHMARK(BM_WOBEditRedrawAll)->Arg(1)->Arg(4);

// The File menu opened by a press on its title box and closed by a press
// beside the list, then the editor's redraw as its main loop does it.
void BM_MenuOpenClose(benchmark::State& state) {
    Desk desk(state.range(0));
    qox::widgets::Menu& menu = qox::wobedit::editor_menu();
    const int title_x = menu.Left + 4, title_y = menu.Top + 4;
    const int outside_x = menu.Left + menu.ListWidth + 40, outside_y = menu.Top + 4;
    const std::size_t list = std::size_t(menu.ListWidth + 1) * std::size_t(15 * menu.ItemCount + 1);
    bool opened = false;
    run(state, [&] {
        desk.steps({InputStep::move_to(title_x, title_y), InputStep::button_down(), InputStep::wait(1)});
        while (!qox::mousei::MouseDown()) vesa256::PollMouse();
        desk.steps({InputStep::button_up(), InputStep::move_to(outside_x, outside_y), InputStep::button_down(),
                    InputStep::button_up()});
        opened = menu.PollMenu() && menu.selection == -1;
        if (opened) {
            menu.CloseMenu();
            qox::wobedit::redraw_all();
        }
        while (qox::mousei::MouseDown()) vesa256::PollMouse();
    }, list + 2 * desk.desktop_bytes() + Desk::window_bytes());
    desk.check(state, opened);
}
QOX_BENCHMARK(BM_MenuOpenClose)->Arg(1)->Arg(4);

// The input box opened over a freshly painted desktop, then left with
// "Cancel" (which returns at once and leaves the box on the screen).
void BM_InputBoxOpen(benchmark::State& state) {
    Desk desk(state.range(0));
    using namespace qox::widgets;
    // The middle of "Cancel", at (115, 70) in the box, 100 x 25.
    const int cancel_x = kInputBoxX + 165, cancel_y = kInputBoxY + 82;
    run(state, [&] {
        desk.steps({InputStep::move_to(cancel_x, cancel_y), InputStep::button_down(), InputStep::wait(2),
                    InputStep::button_up(), InputStep::wait(2)});
        const std::string text = InputBox("Open WOB");
        benchmark::DoNotOptimize(text.data());
    }, desk.desktop_bytes() + std::size_t(kInputBoxWidth + 1) * (kInputBoxHeight + 1));
    desk.check(state);
}
QOX_BENCHMARK(BM_InputBoxOpen)->Arg(1)->Arg(4);

// One pass of a window drag's loop once the pointer has moved: the cursor
// hidden, the band erased where it was and drawn where it goes (the dotted
// exclusive-or outline of the window's rectangle, each pixel once), the
// cursor shown again; the same calls as the drag's loop makes.
void BM_WindowDragStep(benchmark::State& state) {
    Desk desk(state.range(0));
    const qox::Window& w = qox::wobedit::editor_window();
    vesa256::SetLineStyle(255, 2, 1, vesa256::ModeXor);
    int x = w.X, y = w.Y, dx = 3;
    run(state, [&] {
        qox::mousei::MouseHide();
        vesa256::Bar(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w.Width),
                     static_cast<int16_t>(y + w.Height));
        x += dx;
        if (x > w.X + 60 || x < w.X) dx = -dx;
        vesa256::Bar(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w.Width),
                     static_cast<int16_t>(y + w.Height));
        qox::mousei::MouseShow();
    }, 2 * std::size_t(2 * (w.Width + 1) + 2 * (w.Height + 1)) + 2 * cursor_bytes());
    vesa256::SetLineStyle(255, 2, 1, vesa256::ModeCopy);
}
QOX_BENCHMARK(BM_WindowDragStep)->Arg(1)->Arg(4);

// Keys typed into an edit field in the editor's window: four letters and
// four backspaces, each shown at once, then Enter. "ms" is per key.
void BM_EditFieldKey(benchmark::State& state) {
    Desk desk(state.range(0));
    static qox::widgets::EditField field;
    field.Init(20, 420, 200, 20, qox::wobedit::editor_window());
    field.Draw();
    platform::InputSequence keys;
    for (int i = 0; i < 4; ++i) keys.push_back(InputStep::key_stroke('a'));
    for (int i = 0; i < 4; ++i) keys.push_back(InputStep::key_stroke(8));
    keys.push_back(InputStep::key_stroke(13));
    constexpr int kShows = 10;  // the field drawn on entry and after each of the 8 keys, the Enter
    run(state, [&] {
        desk.steps(keys);
        field.Edit();
    }, kShows * std::size_t(201) * 21, kShows);
    desk.check(state, qox::widgets::edit_field_state().EditEndedByEnter && field.Text.str().empty());
}
QOX_BENCHMARK(BM_EditFieldKey)->Arg(1)->Arg(4);

}  // namespace
