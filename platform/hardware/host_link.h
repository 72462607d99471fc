// SPDX-License-Identifier: MIT
#pragma once
// The PC's link to its host: where its display is shown, where its input
// comes from, where its speaker sounds, and how the host asks the program
// to end. The PC declares it here and calls it; platform/host/ implements
// it (the backends, the signal handlers), so no device reaches up into a
// host file. One backend is active at a time; the devices call it at the
// moments named below and never otherwise.

#include <cstdint>
#include <memory>

namespace platform::host {

// What the program did that counts as asking for input.
enum class PollKind : uint8_t {
    kKeyboard,  // a waiting-key test or a key read
    kMouse,     // a mouse driver call that reads the buttons or position
    kRetrace,   // a read of the input status register
};

// A host the PC runs on: the headless one, the desktop window, the browser.
class Backend {
public:
    virtual ~Backend() = default;
    // The backend's short name ("headless", "sdl" ...), for messages.
    virtual const char* name() const = 0;

    // The adapter has just entered a graphics mode of width x height, or
    // text mode (0 x 0). Pairs with the next call of the same kind.
    virtual void display_mode_changed(uint16_t width, uint16_t height) = 0;

    // The program asked for input. The backend hands over what the host
    // has (mouse motion and buttons to the driver, keys to the keyboard
    // buffer) and presents the frame when one is due. Must not block for
    // long; may end the program (platform::halt) when input is used up.
    virtual void poll(PollKind kind) = 0;

    // The program waits for a key and the buffer is empty. Returns once a
    // key is in the buffer, or ends the program when none will ever come.
    virtual void wait_for_key() = 0;

    // The speaker now sounds frequency_hz (0 = silent).
    virtual void speaker_changed(uint32_t frequency_hz) = 0;

    // The program placed its pointer at (x, y) of the mode itself (the mouse
    // driver's kFollowPointer), so the host pointer should follow. The
    // driver keeps the resynchronisation the placement calls for; a backend
    // asks it with MouseDriver::sync_before_motion before each motion.
    virtual void pointer_placed(int x, int y) = 0;

    // The program's text field starts (true) or stops (false) taking typed
    // text, so that a host without a keyboard of its own can offer one.
    virtual void text_entry(bool /*editing*/) {}
};

// The active backend; the default one until another is installed.
// set_backend(nullptr) goes back to that default.
Backend& backend();
// Makes backend the active one; null goes back to the default.
void set_backend(std::unique_ptr<Backend> backend);

// The default backend, a headless one without input
// (host/default_backend.cpp, apart from the choice of backends in
// host/select.cpp, so that a tool that never chooses links no desktop
// backend).
std::unique_ptr<Backend> make_default_backend();

// An end the host asked for (SIGINT, SIGTERM, SIGHUP or SIGQUIT, see
// host/end_signals.h), as DOS checks for Ctrl+Break: every input poll calls
// act_on_end_signal, which halts the program with 128 + the signal's number
// when one is pending and the exit chain is not already running.
void act_on_end_signal();
// The signal noted and not yet acted on, 0 if none.
int pending_end_signal();

}  // namespace platform::host
