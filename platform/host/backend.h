#pragma once
// The host side of the emulated PC: where its display is shown, where its
// input comes from and where its speaker sounds. One backend is active at a
// time; the devices call it at the moments named below and never otherwise.

#include <cstdint>
#include <memory>

namespace platform::host {

enum class PollKind : uint8_t {
    kKeyboard,  // a waiting-key test or a key read
    kMouse,     // a mouse driver call that reads the buttons or position
    kRetrace,   // a read of the input status register
};

class Backend {
public:
    virtual ~Backend() = default;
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
};

// The active backend; the default one until another is installed.
// set_backend(nullptr) goes back to that default.
Backend& backend();
void set_backend(std::unique_ptr<Backend> backend);

// The default backend, a headless one without input. Made by the one place
// that chooses backends, select.cpp.
std::unique_ptr<Backend> make_default_backend();

}  // namespace platform::host
