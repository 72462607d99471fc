// SPDX-License-Identifier: MIT
#include "platform/host/hand_over.h"

#include <algorithm>
#include <utility>

#include "platform/bios/mouse_driver.h"
#include "platform/machine.h"

namespace platform::host {
namespace {

// Queues the hand's events and passes them to the mouse driver and keyboard in order, paced by the
// program's polls. The input methods all end in add, which limits or merges what waits; polled and
// hand_over_due then release events through hand_over_front, which sets the poll count back to 0
// after each change of the mouse's state. Keys leave that queue for a second one, keys_, which
// feed_keys empties into the BIOS buffer as room appears. queued_keys_ and queued_motion_ must
// match the contents of events_ at every push, pop and erase.
bool is_motion(const HandEvent& e) {
    return e.kind == HandEvent::Kind::kPointerAt || e.kind == HandEvent::Kind::kMoveBy;
}

}  // namespace

// The poll count starts full, so the first event need not wait.
HandOver::HandOver(int polls_per_state)
    : polls_per_state_(static_cast<uint64_t>(std::max(polls_per_state, 1))), polls_since_state_(polls_per_state_) {}

void HandOver::pointer_at(int x, int y) { add({HandEvent::Kind::kPointerAt, x, y}); }

void HandOver::move_by(int dx, int dy) { add({HandEvent::Kind::kMoveBy, dx, dy}); }

void HandOver::button(uint8_t bits, bool down) {
    HandEvent e{HandEvent::Kind::kButton};
    e.buttons = bits;
    e.down = down;
    add(e);
}

void HandOver::buttons_to(uint8_t buttons) {
    HandEvent e{HandEvent::Kind::kButtonsTo};
    e.buttons = buttons;
    add(e);
}

bool HandOver::key(KeyStroke key) {
    HandEvent e{HandEvent::Kind::kKey};
    e.key = key;
    return add(e);
}

bool HandOver::add(const HandEvent& event) {
    if (event.kind == HandEvent::Kind::kKey) {
        if (keys_waiting() >= kKeyLimit) return false;
        ++queued_keys_;
    } else if (is_motion(event)) {
        // Merges only into a newest event of the same kind, so motion never moves across a button
        // or key. Otherwise the sample is queued even past the limit.
        if (queued_motion_ >= kMotionLimit && !events_.empty() && events_.back().kind == event.kind) {
            HandEvent& newest = events_.back();
            if (event.kind == HandEvent::Kind::kPointerAt) {
                newest = event;
            } else {
                newest.x += event.x;
                newest.y += event.y;
            }
            return true;
        }
        ++queued_motion_;
    }
    events_.push_back(event);
    return true;
}

void HandOver::clear_motion() {
    std::erase_if(events_, is_motion);
    queued_motion_ = 0;
    paced_ = false;
}

bool HandOver::polled() {
    ++polls_since_state_;
    return hand_over_due();
}

// One call can pass several events: keys and events that change nothing leave the poll count
// alone, and the first real change sets it to 0 and ends the loop.
bool HandOver::hand_over_due() {
    feed_keys();
    bool state_changed = false;
    while (!events_.empty() && polls_since_state_ >= polls_per_state_)
        if (!hand_over_front(true, state_changed)) break;
    return state_changed;
}

void HandOver::hand_over_all() {
    bool state_changed = false;
    while (!events_.empty()) hand_over_front(false, state_changed);
    feed_keys();
}

void HandOver::frame() {
    if (events_.empty()) paced_ = false;
}

bool HandOver::hand_over_front(bool may_hold, bool& state_changed) {
    // A copy, because pop_front destroys the element while it is still needed.
    const HandEvent event = events_.front();
    if (is_motion(event)) {
        // Held motion stays at the front, so the events behind it wait as well and the order is
        // kept.
        if (!mouse_driver().sync_before_motion(may_hold)) return false;
        events_.pop_front();
        --queued_motion_;
        const Mickeys m = to_mickeys_                                 ? to_mickeys_(event)
                          : event.kind == HandEvent::Kind::kMoveBy ? Mickeys{event.x, event.y}
                                                                    : Mickeys{};
        if (m.dx == 0 && m.dy == 0) return true;  // no mode pixel: no new state
        mouse_driver().move(m.dx, m.dy);
        tell({Handed::Kind::kMotion, m});
        paced_ = true;
    } else if (event.kind == HandEvent::Kind::kKey) {
        events_.pop_front();
        --queued_keys_;
        keys_.push_back(event.key);
        tell({Handed::Kind::kKey, {}, 0, 0, event.key});
        feed_keys();
        return true;  // a key waits in the buffer: the next event may follow
    } else {
        events_.pop_front();
        // From the driver's buttons as they are: a power-on or a test may
        // have set them meanwhile.
        const uint8_t now = mouse_driver().buttons();
        // With buttons 1 down, pressing 2 gives 3, and releasing 1 from there gives 2.
        const uint8_t to = event.kind == HandEvent::Kind::kButtonsTo
                               ? event.buttons
                               : static_cast<uint8_t>(event.down ? now | event.buttons : now & ~event.buttons);
        // A repeated press or release is not told to the observer and costs no polls.
        if (to == now) return true;
        mouse_driver().set_buttons(to);
        tell({Handed::Kind::kButtons, {}, now, to});
    }
    polls_since_state_ = 0;
    state_changed = true;
    return true;
}

// A key that push refuses stays at the front, so later keys cannot overtake it.
void HandOver::feed_keys() {
    Keyboard& kb = keyboard();
    while (!keys_.empty() && kb.push(keys_.front())) keys_.pop_front();
}

}  // namespace platform::host
