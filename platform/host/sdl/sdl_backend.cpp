// SPDX-License-Identifier: MIT
#include "platform/host/sdl/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/speaker.h"
#include "platform/hardware/vbe_adapter.h"
#include "platform/hardware/vga_dac.h"
#include "platform/host/end_signals.h"
#include "platform/host/hand_over.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host/pacing.h"
#include "platform/host/png_io.h"
#include "platform/host/recorder.h"
#include "platform/host/frame.h"
#include "platform/host/sdl/tone.h"
#include "platform/host/sdl/window_scale.h"
#include "platform/host/keys.h"
#include "platform/host/pointer.h"
#include "platform/host/sdl/window_manager.h"
#include "platform/machine.h"

namespace platform::host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Frames, retrace and idleness: platform/host/pacing.h; input: hand_over.h.
// Polls in quick succession fetch host events at most this often.
constexpr Clock::duration kPumpInterval = 1ms;
// Changes of more pixels than this are drawn on several threads.
constexpr int64_t kParallelPixels = 256 * 1024;
constexpr int kDrawingHelpers = 3;

constexpr int kAudioRate = 48000;
// 5.3 ms blocks: a tone change is heard within a few blocks.
constexpr Uint16 kAudioBlockSamples = 256;
// Time for a sounding tone to fade out before the device closes.
constexpr auto kFadeOutWait = 100ms;

static_assert(usage::kA == SDL_SCANCODE_A && usage::kZ == SDL_SCANCODE_Z);
static_assert(usage::k1 == SDL_SCANCODE_1 && usage::k0 == SDL_SCANCODE_0);
static_assert(usage::kEnter == SDL_SCANCODE_RETURN && usage::kEscape == SDL_SCANCODE_ESCAPE);
static_assert(usage::kF1 == SDL_SCANCODE_F1 && usage::kF10 == SDL_SCANCODE_F10);
static_assert(usage::kHome == SDL_SCANCODE_HOME && usage::kUp == SDL_SCANCODE_UP);
static_assert(usage::kKeypad1 == SDL_SCANCODE_KP_1 && usage::kKeypadPeriod == SDL_SCANCODE_KP_PERIOD);
static_assert(usage::kKeypadEnter == SDL_SCANCODE_KP_ENTER);

uint8_t button_bit(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return kButtonLeft;
        case SDL_BUTTON_RIGHT: return kButtonRight;
        case SDL_BUTTON_MIDDLE: return kButtonMiddle;
        default: return 0;
    }
}

// Keeps stderr quiet for a while: the sound libraries report a machine
// without a sound card there, and running silently is not an error.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool socket_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Why the display the environment names gives no window, as far as can be
// told from outside the window system; empty when no display is named.
std::string display_problem() {
    const std::string x_display = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");
    std::string why;
    if (!x_display.empty()) {
        // ":N", ":N.S" or "unix:N" is the local socket /tmp/.X11-unix/XN.
        const std::size_t colon = x_display.rfind(':');
        const std::string host = colon == std::string::npos ? "" : x_display.substr(0, colon);
        std::string number = colon == std::string::npos ? "" : x_display.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        const bool local = host.empty() || host == "unix";
        const std::string socket = "/tmp/.X11-unix/X" + number;
        why = "the X display DISPLAY=" + x_display + " could not be opened: ";
        if (colon == std::string::npos || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos) {
            why += "that is not a display name (:N, host:N)";
        } else if (local && !socket_exists(socket)) {
            why += "no X server listens there (" + socket + " does not exist)";
        } else {
            why += "its X server did not accept the connection (not running, or this user is not allowed: "
                   "see XAUTHORITY)";
        }
    }
    if (!wayland.empty()) {
        if (!why.empty()) why += "; ";
        const std::string runtime_dir = environment("XDG_RUNTIME_DIR");
        why += "the Wayland display WAYLAND_DISPLAY=" + wayland + " could not be opened: ";
        const std::string socket = wayland.front() == '/' ? wayland : runtime_dir + "/" + wayland;
        if (wayland.front() != '/' && runtime_dir.empty()) {
            why += "XDG_RUNTIME_DIR, where its socket lies, is not set";
        } else if (!socket_exists(socket)) {
            why += "no compositor listens there (" + socket + " does not exist)";
        } else {
            why += "its compositor did not accept the connection";
        }
    }
    return why;
}

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(const char* title);
    InputRecorder& recorder() { return recorder_; }
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Starts SDL's video (and, if it can, its audio); false with the reason
    // on stderr when there is no display.
    bool start();

    const char* name() const override { return "sdl"; }
    void display_mode_changed(uint16_t width, uint16_t height) override;
    void poll(PollKind kind) override;
    void wait_for_key() override;
    void speaker_changed(uint32_t frequency_hz) override { tone_hz_.store(frequency_hz, std::memory_order_relaxed); }
    void pointer_placed(int x, int y) override;

private:
    void start_audio();
    static void fill_audio(void* self, Uint8* stream, int length);

    void open_window(int width, int height);
    void close_window();
    void toggle_full_screen();
    void apply_full_screen();
    bool acquire_surface();

    void pump_events();
    void handle(const SDL_Event& event);
    void handle_window(const SDL_WindowEvent& event);
    void handle_key(const SDL_KeyboardEvent& event);
    void handle_text(const SDL_TextInputEvent& event);
    void motion_to(int x, int y);
    void button_event(const SDL_MouseButtonEvent& event);
    void wait_for_frame_or_input();
    void queue_key(KeyStroke key);

    void screen_shot();
    void frame_if_due();
    void present();
    void end_if_closed();
    void changed() { last_change_ = Clock::now(); }
    // Keys and buttons: the program answers them at once, without resting.
    void input() {
        last_change_ = last_input_ = Clock::now();
        ++inputs_;
    }

    std::string title_;
    // The program's menu entry, qox-PROGRAM in lower case.
    std::string window_class() const {
        std::string name = "qox-" + title_;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    InputRecorder recorder_;  // QOX_RECORD
    bool video_started_ = false;

    SDL_Window* window_ = nullptr;
    Uint32 window_id_ = 0;
    SDL_Surface* surface_ = nullptr;  // the window's; SDL frees it, a resize invalidates it
    SDL_Surface* canvas_ = nullptr;   // 32-bit stand-in when the window's surface is not 32-bit
    bool full_screen_ = false;
    // Without a window manager full screen is the window moved and sized
    // over the display by the backend, and back to this.
    bool window_manager_ = true;
    SDL_Rect windowed_{};
    int mode_width_ = 0, mode_height_ = 0;
    std::vector<uint8_t> shown_;  // the mode's pixels as on screen now
    FrameScaler scaler_;
    BandWorkers drawing_helpers_{kDrawingHelpers};
    Palette32 palette_{};
    uint64_t palette_generation_ = 0;
    bool redraw_all_ = true;  // a new surface or palette: every pixel and the bars
    bool exposed_ = false;    // the window system lost the picture; the surface still has it

    PointerTracker pointer_;
    std::optional<Point> warped_to_;  // the motion event our own warp will cause
    HandOver hand_;  // the hand's events on their way to the PC
    uint64_t inputs_ = 0;

    uint8_t text_scan_ = 0;
    bool swallow_text_ = false;

    bool close_requested_ = false;
    bool ended_ = false;

    FrameClock frames_;
    Clock::time_point next_pump_{}, last_change_{}, last_input_{}, last_poll_end_{};

    SDL_AudioDeviceID audio_ = 0;
    std::unique_ptr<sdl::SquareWave> wave_;
    std::atomic<uint32_t> tone_hz_{0};
};

// The menu entry's icon, looked up by name as a desktop looks it up: the
// hicolor theme's 48 x 48 picture in each data directory of XDG_DATA_DIRS,
// then in the prefix the program is installed in (PREFIX/libexec/qox/).
// Without one the window keeps the window system's default.
void set_window_icon(SDL_Window* window, const std::string& name) {
    std::vector<std::string> data_dirs;
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    std::string_view list = xdg && *xdg ? xdg : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const std::size_t colon = std::min(list.find(':'), list.size());
        if (colon > 0) data_dirs.emplace_back(list.substr(0, colon));
        list.remove_prefix(std::min(colon + 1, list.size()));
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string program(self, static_cast<std::size_t>(length));
        data_dirs.push_back(program.substr(0, program.rfind('/')) + "/../../share");
    }
    for (const std::string& dir : data_dirs) {
        png::Image image;
        std::string error;
        if (!png::read_png(dir + "/icons/hicolor/48x48/apps/" + name + ".png", image, error) || !image.indexed)
            continue;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                           static_cast<int>(image.height), 8, SDL_PIXELFORMAT_INDEX8);
        if (!icon) return;
        std::vector<SDL_Color> colours(image.palette.size() / 3);
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2], 255};
        SDL_SetPaletteColors(icon->format->palette, colours.data(), 0, static_cast<int>(colours.size()));
        for (uint32_t y = 0; y < image.height; ++y)
            std::memcpy(static_cast<uint8_t*>(icon->pixels) + static_cast<std::ptrdiff_t>(y) * icon->pitch,
                        image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width);
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
        return;
    }
}

SdlBackend::SdlBackend(const char* title) : title_(title && *title ? title : "QOX") {
    hand_.set_translation([this](const HandEvent& e) {
        const Point motion = pointer_.moved_to({e.x, e.y});
        return Mickeys{motion.x, motion.y};
    });
    hand_.set_observer([this](const Handed& h) {
        switch (h.kind) {
            case Handed::Kind::kMotion: recorder_.motion(h.motion.dx, h.motion.dy); break;
            case Handed::Kind::kButtons: recorder_.buttons(h.before, h.after); break;
            case Handed::Kind::kKey: recorder_.key(h.key); break;
        }
    });
}

bool SdlBackend::start() {
    // Ctrl+C in the terminal keeps ending the process at once, even while the
    // program is busy and not polling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's class names the program's menu entry (qox-wobedit for
    // WOBEdit, its StartupWMClass), so that the desktop shows the entry's
    // name and icon for it; one set by the user is kept.
    setenv("SDL_VIDEO_X11_WMCLASS", window_class().c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class().c_str(), 0);
    sdl::tolerate_late_wakeups();
    int started = 0;
    {
        // The window system's client libraries report every display they
        // cannot reach there, often not the one that matters; what went
        // wrong is said below.
        const QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        const std::string why = display_problem();
        std::fprintf(stderr, "%s: cannot start SDL video: %s%s%s\n", title_.c_str(), SDL_GetError(),
                     why.empty() ? "" : "; ", why.c_str());
        return false;
    }
    video_started_ = true;
    // Without a display SDL quietly falls back to drivers that show nothing.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
    if (invisible && !(requested && driver == requested)) {
        const std::string why = display_problem();
        if (why.empty()) {
            std::fprintf(stderr,
                         "%s: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                         title_.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", title_.c_str(), why.c_str());
        }
        return false;
    }
    // Where the window system draws window surfaces itself, SDL would
    // otherwise put an OpenGL renderer (software Mesa without a GPU) behind
    // them, at many times the cost.
    if (driver == "x11" || driver == "offscreen" || driver == "dummy")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    dac().set_retrace_clock(&real_time_retrace);
    tone_hz_.store(speaker().frequency_hz(), std::memory_order_relaxed);
    start_audio();
    last_change_ = last_input_ = last_poll_end_ = next_pump_ = Clock::now();
    frames_.restart(last_change_);
    return true;
}

void SdlBackend::start_audio() {
    const QuietStderr quiet;
    // On its own: SDL_Init fails as a whole when audio fails.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kAudioBlockSamples;
    want.callback = &SdlBackend::fill_audio;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The tone is rendered at the card's own rate; SDL converts the rest.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    wave_ = std::make_unique<sdl::SquareWave>(have.freq);
    SDL_PauseAudioDevice(audio_, 0);
}

void SdlBackend::fill_audio(void* self, Uint8* stream, int length) {
    auto* backend = static_cast<SdlBackend*>(self);
    const auto count = static_cast<std::size_t>(std::max(length, 0)) / sizeof(float);
    backend->wave_->render(reinterpret_cast<float*>(stream), count,
                           backend->tone_hz_.load(std::memory_order_relaxed));
}

SdlBackend::~SdlBackend() {
    if (audio_ != 0) {
        // Let a sounding tone fade out rather than stop with a click.
        tone_hz_.store(0, std::memory_order_relaxed);
        const auto deadline = Clock::now() + kFadeOutWait;
        while (!wave_->silent() && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
        SDL_CloseAudioDevice(audio_);
    }
    close_window();
    // The retrace clock stays: it is a plain function of real time, valid
    // for the whole run, and the machine may already be gone here.
    if (video_started_) SDL_Quit();
}

void SdlBackend::display_mode_changed(uint16_t width, uint16_t height) {
    if (width == 0 || height == 0) {
        close_window();
        return;
    }
    open_window(width, height);
}

void SdlBackend::open_window(int width, int height) {
    close_window();
    int scale = 1;
    if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = sdl::initial_scale(width, height, usable.w, usable.h);
    // "PROGRAM - WxH": which program, in which mode.
    const std::string title = title_ + " - " + std::to_string(width) + "x" + std::to_string(height);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                               height * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        std::fprintf(stderr, "qox: cannot open a %d x %d window: %s\n", width * scale, height * scale,
                     SDL_GetError());
        halt(kExitNoBackend);
    }
    window_id_ = SDL_GetWindowID(window_);
    set_window_icon(window_, window_class());
    // Smaller, the picture would be scaled by a fraction: the mode at 1x is
    // the least a window shows.
    SDL_SetWindowMinimumSize(window_, width, height);
    window_manager_ = sdl::has_window_manager(window_);
    if (full_screen_) apply_full_screen();
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own
    SDL_StartTextInput();

    mode_width_ = width;
    mode_height_ = height;
    shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    int window_w = 0, window_h = 0;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    pointer_.start(width, height, fit_picture(width, height, window_w, window_h));
    warped_to_.reset();
    hand_.clear_motion();
    surface_ = nullptr;
    redraw_all_ = true;
    frames_.restart(Clock::now());
    changed();
}

void SdlBackend::close_window() {
    if (!window_) return;
    hand_.buttons_to(0);
    if (canvas_) SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    surface_ = nullptr;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    window_id_ = 0;
    shown_.clear();
    mode_width_ = mode_height_ = 0;
}

void SdlBackend::toggle_full_screen() {
    full_screen_ = !full_screen_;
    apply_full_screen();
}

void SdlBackend::apply_full_screen() {
    surface_ = nullptr;
    if (window_manager_) {
        SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Asked of a display without a window manager, SDL would take the window
    // for full screen while it stays as it is, and place the picture for a
    // size it does not have.
    if (full_screen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) return;
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    } else if (windowed_.w > 0 && windowed_.h > 0) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

bool SdlBackend::acquire_surface() {
    if (surface_) return true;
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return false;
    int window_w = 0, window_h = 0;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    pointer_.set_picture(fit_picture(mode_width_, mode_height_, window_w, window_h));
    scaler_.configure(mode_width_, mode_height_, surface_->w, surface_->h);
    if (canvas_) SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    if (surface_->format->BytesPerPixel != 4) {
        canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!canvas_) {
            surface_ = nullptr;
            return false;
        }
    }
    redraw_all_ = true;
    return true;
}

void SdlBackend::poll(PollKind kind) {
    // A machine reset drops the clock; re-installing it is a store.
    if (kind == PollKind::kRetrace) dac().set_retrace_clock(&real_time_retrace);
    const Clock::time_point now = Clock::now();
    const bool polling_in_a_loop = now - last_poll_end_ < kBusyGap;
    if (now >= next_pump_) {
        pump_events();
        next_pump_ = now + kPumpInterval;
    }
    hand_.polled();
    frame_if_due();
    end_if_closed();
    // Quiet for a while, or answering motion and done with it: the next
    // poll can wait for the next frame, unless events wait for the program.
    // Retrace waits are timed by the program; they never sleep here.
    const bool quiet = now - last_change_ >= kIdleAfter;
    const bool motion_answered = hand_.answered() && now - last_input_ >= kIdleAfter;
    if (kind != PollKind::kRetrace && polling_in_a_loop && (quiet || motion_answered) && !hand_.waiting()) {
        wait_for_frame_or_input();
        frame_if_due();
        end_if_closed();
    }
    last_poll_end_ = Clock::now();
}

// Until the next frame is due, or sooner for keys, buttons or the window's
// close; motion alone waits for the frame.
void SdlBackend::wait_for_frame_or_input() {
    const uint64_t inputs_before = inputs_;
    for (;;) {
        SDL_WaitEventTimeout(nullptr, whole_ms_until(Clock::now(), frames_.next()));
        pump_events();
        next_pump_ = Clock::now() + kPumpInterval;
        if (inputs_ != inputs_before || close_requested_ || Clock::now() >= frames_.next()) return;
    }
}

void SdlBackend::wait_for_key() {
    // A handler of the exit chain waiting for a key after the window was
    // closed: no key will come, so that handler ends.
    if (ended_) halt(0);
    // A program blocked on a key reads no mouse: everything goes at once.
    hand_.hand_over_all();
    if (!window_ && keyboard().empty()) {
        // Keys come from the window only; in text mode none will come.
        std::fprintf(stderr, "qox: the program waits for a key in text mode, where the desktop backend "
                             "has no window to take keys from\n");
        halt(kExitInputExhausted);
    }
    for (;;) {
        act_on_end_signal();  // a wait is a poll too
        pump_events();
        hand_.hand_over_all();
        if (!keyboard().empty()) break;
        frame_if_due();
        end_if_closed();
        SDL_WaitEventTimeout(nullptr, whole_ms_until(Clock::now(), frames_.next()));
    }
    last_poll_end_ = Clock::now();
}

void SdlBackend::pointer_placed(int x, int y) {
    if (!window_) return;
    const Point target = pointer_.placed({x, y});
    // Motion not yet delivered led to where the hand was before the program
    // took the pointer away; from here on the hand moves from the target.
    hand_.clear_motion();
    // The program placed its cursor; the driver keeps the resynchronisation
    // due (see mouse_driver.h) until the hand's next motion.
    // Only a pointer over the window is brought along; one elsewhere on the
    // desktop is not the program's, and re-enters where the user moves it.
    if (SDL_GetMouseFocus() == window_) {
        warped_to_ = target;
        SDL_WarpMouseInWindow(window_, target.x, target.y);
    }
}

void SdlBackend::pump_events() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
}

void SdlBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: close_requested_ = true; break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == window_id_ && window_) handle_window(event.window);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID == window_id_ && window_) motion_to(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == window_id_ && window_) button_event(event.button);
            break;
        case SDL_KEYDOWN:
            if (window_) handle_key(event.key);
            break;
        case SDL_TEXTINPUT:
            if (window_) handle_text(event.text);
            break;
        default: break;
    }
}

// The place of a press or release first, then the button (hand_over.h).
void SdlBackend::button_event(const SDL_MouseButtonEvent& event) {
    motion_to(event.x, event.y);
    hand_.button(button_bit(event.button), event.type == SDL_MOUSEBUTTONDOWN);
    input();
}

void SdlBackend::handle_window(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: surface_ = nullptr; break;
        case SDL_WINDOWEVENT_EXPOSED: exposed_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: {
            // The last motion inside may be short of the edge; the cursor
            // follows the hand out as far as the picture goes.
            int gx = 0, gy = 0, wx = 0, wy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(window_, &wx, &wy);
            motion_to(gx - wx, gy - wy);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Buttons released elsewhere would stay down for the program.
            hand_.buttons_to(0);
            input();
            break;
        default: break;
    }
}

// The hand is at window point (x, y): a sample for the program, after the
// ones before it.
void SdlBackend::motion_to(int x, int y) {
    if (warped_to_) {
        const bool ours = warped_to_->x == x && warped_to_->y == y;
        warped_to_.reset();
        if (ours) return;
    }
    hand_.pointer_at(x, y);
}

void SdlBackend::handle_key(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    const KeyModifiers mods{
        .shift = (key.mod & KMOD_SHIFT) != 0,
        .ctrl = (key.mod & KMOD_CTRL) != 0,
        .alt = (key.mod & KMOD_LALT) != 0,
        .alt_gr = (key.mod & (KMOD_RALT | KMOD_MODE)) != 0,
        .num_lock = (key.mod & KMOD_NUM) != 0,
    };
    if (key.scancode == SDL_SCANCODE_F12) {
        if (!event.repeat) screen_shot();
        return;
    }
    const KeyPress press = translate_key_down(key.scancode, key.sym, mods);
    swallow_text_ = press.swallow_text;
    text_scan_ = 0;
    switch (press.kind) {
        case KeyPress::Kind::kStroke: queue_key(press.stroke); break;
        case KeyPress::Kind::kText: text_scan_ = press.stroke.scan; break;
        case KeyPress::Kind::kToggleFullScreen:
            if (!event.repeat) toggle_full_screen();
            break;
        case KeyPress::Kind::kIgnored: break;
    }
}

void SdlBackend::handle_text(const SDL_TextInputEvent& event) {
    if (std::exchange(swallow_text_, false)) return;
    std::vector<KeyStroke> strokes;
    append_text_keystrokes({event.text, strnlen(event.text, sizeof event.text)}, text_scan_, strokes);
    text_scan_ = 0;
    for (const KeyStroke& k : strokes) queue_key(k);
}

void SdlBackend::queue_key(KeyStroke key) {
    if (hand_.key(key)) input();
}

// F12: the mode area as the program sees it, under a fresh numbered name
// in the current directory; a recording replays it as a snap.
void SdlBackend::screen_shot() {
    const std::string name = claim_screen_shot_name(title_);
    std::string error;
    if (name.empty()) {
        std::fprintf(stderr, "qox: no screen shot: no free name for %s-NNNN.png here\n", title_.c_str());
    } else if (!write_png(capture_screen(), name, error)) {
        std::remove(name.c_str());
        std::fprintf(stderr, "qox: no screen shot: %s: %s\n", name.c_str(), error.c_str());
    } else {
        recorder_.snap(name);
        std::fprintf(stderr, "qox: screen shot %s\n", name.c_str());
    }
}

void SdlBackend::frame_if_due() {
    if (!frames_.due(Clock::now())) return;
    // A frame without motion ends the pacing: the program's own drawing
    // runs unhindered again.
    hand_.frame();
    present();
}

void SdlBackend::present() {
    if (!window_ || !acquire_surface()) return;
    const VbeAdapter& adapter_state = adapter();
    if (adapter_state.width() != mode_width_ || adapter_state.height() != mode_height_) return;
    SDL_Surface* target = canvas_ ? canvas_ : surface_;
    if (target->pitch % 4 != 0) return;

    const uint64_t generation = dac().generation();
    if (redraw_all_ || generation != palette_generation_) {
        const auto& entries = dac().entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            palette_[i] = SDL_MapRGB(target->format, expand_dac_component(entries[i].red),
                                     expand_dac_component(entries[i].green),
                                     expand_dac_component(entries[i].blue));
        palette_generation_ = generation;
        redraw_all_ = true;
    }
    const std::span<const uint8_t> memory = adapter().video_memory();
    RowSpan rows = changed_rows(memory, shown_, mode_width_, mode_height_);
    if (redraw_all_) rows = {0, mode_height_};
    if (rows.empty()) {
        if (std::exchange(exposed_, false)) SDL_UpdateWindowSurface(window_);
        return;
    }

    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<uint32_t*>(target->pixels);
    const auto pitch = static_cast<std::size_t>(target->pitch / 4);
    if (redraw_all_) scaler_.fill_bars(pixels, pitch, SDL_MapRGB(target->format, 0, 0, 0));
    const RowSpan band = scaler_.target_rows(rows);
    const auto draw = [&](RowSpan part) {
        copy_rows(memory, shown_, mode_width_, mode_height_, part);
        scaler_.draw_rows(shown_, part, palette_, pixels, pitch);
    };
    if (int64_t{band.end - band.begin} * scaler_.picture().width > kParallelPixels) {
        drawing_helpers_.run(rows, draw);
    } else {
        draw(rows);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    const PictureRect& picture = scaler_.picture();
    SDL_Rect area = redraw_all_ || exposed_ ? SDL_Rect{0, 0, target->w, target->h}
                                            : SDL_Rect{picture.x, band.begin, picture.width, band.end - band.begin};
    if (canvas_) SDL_BlitSurface(canvas_, &area, surface_, &area);
    if (area.w > 0 && area.h > 0) SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    redraw_all_ = exposed_ = false;
    changed();
}

void SdlBackend::end_if_closed() {
    if (!close_requested_ || ended_) return;
    ended_ = true;
    // As a normal end: the exit chain then leaves graphics and stops the tone.
    halt(0);
}

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(const char* title, const std::string& record_path) {
    auto backend = std::make_unique<SdlBackend>(title);
    if (!backend->start()) return nullptr;
    if (!record_path.empty()) {
        std::string error;
        if (!backend->recorder().open(record_path, title ? title : "qox", error)) {
            std::fprintf(stderr, "qox: QOX_RECORD=%s cannot be written: %s\n", record_path.c_str(), error.c_str());
            return nullptr;
        }
    }
    return backend;
}

}  // namespace platform::host
