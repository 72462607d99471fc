// SPDX-License-Identifier: MIT
#pragma once
// The one way the hand's input reaches the emulated PC. Every backend feeds
// it: the desktop window and the browser page with the host's events as
// they come, the headless backend with its script's steps (a QOX_RECORD
// recording replays through it too). A backend only translates its host's
// events into these (a pointer position, a button edge, a keystroke); what
// happens to them afterwards is decided here, once.
//
// The rule: every state the hand made is seen by at least one read of it.
// A program reads its mouse by polling, several times in one pass of its
// loop (the close box, the title bar, a paint step, each widget: a position
// read and then a button read, or the other way round), and a state that
// lasts less than a pass may fall between two reads. So the events go to
// the mouse driver and the keyboard one at a time, in the order the hand
// made them, and each one that changes the mouse's state (a motion sample
// that moves the pointer by a mode pixel, a press, a release) stays until
// the program has polled polls_per_state times (kPollsPerState for a whole
// program, more than any main loop's pass makes) before the next event
// follows. Hence:
//   - A press released before the program looked still reads as held for
//     a whole pass and more, then as released (a quick click, a tap).
//   - Every motion sample is seen by the position reads of at least one
//     pass before the next one replaces it, in order (a stroke paints every
//     cell it crosses, at any pace).
//   - A loop that polls twice in one pass never makes a state vanish
//     between the two reads.
//   - A keystroke waits for the states before it (a click into a field,
//     then typing), then goes straight on: it waits in the BIOS buffer and
//     behind it here, in order, until the program reads it. Past
//     kKeyLimit keys waiting, a new key is dropped, as a full BIOS buffer
//     drops it, on every backend alike: it is neither recorded nor counted
//     as input.
// The driver's own rules still hold beneath: its press latch for function
// 3, and a placement's resynchronisation (MouseDriver::sync_before_motion),
// for which motion waits while interrupts are off.
//
// A program blocked in a key wait reads no mouse, so there every event is
// handed over at once (hand_over_all). Waiting motion is dropped when it
// has lost its meaning (clear_motion: the program placed the pointer, a
// new mode). Motion samples beyond kMotionLimit waiting merge into the
// newest one, so the pointer still ends where the hand is.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/bios/keyboard.h"

namespace platform::host {

// One thing the hand did, as a backend hands it over.
struct HandEvent {
    // What the event is; the members it uses follow.
    enum class Kind : uint8_t {
        kPointerAt,  // x, y: the pointer is at this point of the host (window, canvas or mode pixels)
        kMoveBy,     // x, y: the mouse moved by this many mickeys
        kButton,     // buttons, down: these buttons pressed (down) or released
        kButtonsTo,  // buttons: every button set to this state (a lost focus lets go of all)
        kKey,        // key: a keystroke for the BIOS buffer
    };
    Kind kind = Kind::kMoveBy;  // what the event is
    int x = 0, y = 0;           // kPointerAt: the host point; kMoveBy: the mickeys
    uint8_t buttons = 0;        // kButton, kButtonsTo: kButton* bits of the mouse driver
    bool down = false;          // kButton: pressed (true) or released
    KeyStroke key{};            // kKey: the keystroke
};

// Mickeys, as the mouse driver is given them.
struct Mickeys {
    int dx = 0;  // to the right
    int dy = 0;  // downwards
};

// What reached the PC, as the recorder writes it down.
struct Handed {
    // Which of the members below tells it.
    enum class Kind : uint8_t { kMotion, kButtons, kKey };
    Kind kind = Kind::kMotion;  // what reached the PC
    Mickeys motion{};           // kMotion: the driver's motion
    uint8_t before = 0;         // kButtons: the buttons down before
    uint8_t after = 0;          // kButtons: the buttons down after
    KeyStroke key{};            // kKey: the keystroke, as it went behind the BIOS buffer
};

// The hand-over (see above): one per backend.
class HandOver {
public:
    // Polls a whole program makes between two states of the mouse: a main
    // loop polls once per key test and per button read of each window and
    // widget (the tone keyboard's loop, with 34 buttons, makes about 40 to
    // 80 a pass).
    static constexpr int kPollsPerState = 256;
    // Keys waiting here and not yet in the BIOS buffer, at most.
    static constexpr std::size_t kKeyLimit = 1024;
    // Motion samples waiting, at most; a further one merges into the newest.
    static constexpr std::size_t kMotionLimit = 1024;

    // Turns a motion event into the driver's mickeys at the moment it is
    // handed over (a pointer position against where the cursor is then).
    using ToMickeys = std::function<Mickeys(const HandEvent&)>;
    // Told of each thing as it reaches the PC.
    using Observer = std::function<void(const Handed&)>;

    // polls_per_state below 1 counts as 1. kPointerAt events move nothing
    // until set_translation gives them a meaning.
    explicit HandOver(int polls_per_state = kPollsPerState);

    // How motion events become mickeys (see ToMickeys).
    void set_translation(ToMickeys to_mickeys) { to_mickeys_ = std::move(to_mickeys); }
    // Who hears of what reached the PC (the recorder).
    void set_observer(Observer observer) { observer_ = std::move(observer); }

    // The hand's events, in the order it made them (see HandEvent): the
    // pointer at a host point,
    void pointer_at(int x, int y);
    // the mouse moved by mickeys,
    void move_by(int dx, int dy);
    // buttons pressed (down) or released,
    void button(uint8_t bits, bool down);
    // every button set to a state.
    void buttons_to(uint8_t buttons);
    // False when the key is dropped: kKeyLimit keys wait already.
    bool key(KeyStroke key);
    // Any event, as the functions above.
    bool add(const HandEvent& event);

    // Waiting motion dropped: the program placed its pointer or set a new
    // mode, so the hand goes on from there. Buttons and keys stay.
    void clear_motion();

    // At each poll of the program (a key wait's turn counts as one): keys
    // move into the BIOS buffer as it has room, and what is due goes to the
    // PC. True when the mouse's state changed.
    bool polled();
    // What is due goes to the PC, without counting a poll (a backend that
    // has just added events the program's polls already allow for).
    bool hand_over_due();
    // Everything waiting, at once, for a program blocked in a key wait;
    // motion goes even while interrupts are off.
    void hand_over_all();
    // At a frame: a frame without motion waiting ends the pacing (see answered).
    void frame();

    // Events wait that the program has not been given.
    bool waiting() const { return !events_.empty(); }
    // Motion is paced, none waits and the program has had its polls for
    // the last state: its polls may rest until the next frame.
    bool answered() const { return paced_ && events_.empty() && polls_since_state_ >= polls_per_state_; }
    // Keys waiting for room in the BIOS buffer, or for their turn.
    std::size_t keys_waiting() const { return keys_.size() + queued_keys_; }

private:
    // may_hold: motion may wait while interrupts are off. True when the
    // front event went (or was passed over).
    bool hand_over_front(bool may_hold, bool& state_changed);
    void feed_keys();
    void tell(const Handed& handed) const {
        if (observer_) observer_(handed);
    }

    uint64_t polls_per_state_;
    std::deque<HandEvent> events_;
    std::deque<KeyStroke> keys_;  // their turn came; the BIOS buffer is full
    std::size_t queued_keys_ = 0;  // kKey events in events_
    std::size_t queued_motion_ = 0;  // motion events in events_
    uint64_t polls_since_state_;
    bool paced_ = false;
    ToMickeys to_mickeys_;
    Observer observer_;
};

}  // namespace platform::host
