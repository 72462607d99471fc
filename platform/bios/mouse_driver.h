// SPDX-License-Identifier: MIT
#pragma once
// A virtual DOS mouse driver behind INT 33h: functions 0, 1, 2, 3, 4, 7, 8,
// 14h and 21h, and kFollowPointer, an extension of our own. Its own coordinates are the 640 x 200 virtual screen that
// text-mode drivers use. Motion reaches the installed event handler as the
// running raw mickey counters in SI and DI.
//
// Function 3 latches presses: a button counts as down when it is down now or
// was pressed since the previous function 3, so a click that falls between
// two polls is seen once. Events raised while interrupts are disabled are
// held and delivered as one handler call, with the counters of that moment,
// when they are enabled again. The handler is never re-entered.
//
// Pointer placement, one rule for every host backend: a program that draws
// its own cursor and places it (in mode pixels, unknown to the driver) tells
// the driver with function kFollowPointer, which hands the position to the
// host so that the host's pointer follows. Its event handler has then lost
// its motion base and takes the next event only as the new base; so before
// the hand's next motion the host calls sync_before_motion, which raises a
// motion event without motion first, and the motion counts in full. Never
// while interrupts are off: the two events would reach the handler as one.

#include <cstdint>

#include "platform/hardware/registers.h"

namespace platform {

constexpr uint16_t kMouseEventMoved = 0x01;  // event mask bit and condition: the mouse moved
constexpr uint8_t kButtonLeft = 0x01;  // button bit: the left button
constexpr uint8_t kButtonRight = 0x02;  // button bit: the right button
constexpr uint8_t kButtonMiddle = 0x04;  // button bit: the middle button
// AX = kFollowPointer, CX = x, DX = y: the program placed its pointer at
// (x, y) of the mode. Changes no register and nothing of the driver's own
// position; ignored when there is no driver.
constexpr uint16_t kFollowPointer = 0x5150;

// The mouse driver: the hand's motion and buttons on the host side, INT 33h
// and the event handler on the program's.
class MouseDriver {
public:
    // Power-on: no driver at all when !present (function 0 then returns
    // AX = 0 and every function does nothing). Functions 0 and 21h keep the
    // raw counters, which count the hardware's motion since power-on.
    void reset(bool present);
    bool present() const { return present_; }  // a driver is installed

    // INT 33h, the function in AX (see above); nothing without a driver.
    void int33(Registers& regs);

    // Host side: the hand moved the mouse by (dx, dy) mickeys (1 mickey is
    // one pixel of the mode); buttons is the new state of every button.
    void move(int dx, int dy);
    // Host side: the buttons now down (kButton* bits); presses are latched
    // for function 3, and each press and release raises its event.
    void set_buttons(uint8_t buttons);
    // Host side, before the hand's motion is delivered: after a placement
    // raises the motion event without motion (see above) and returns true.
    // With interrupts off it raises nothing and returns false, so that the
    // host holds its motion for later, unless may_hold is false (a host that
    // cannot wait), when it raises the event anyway.
    bool sync_before_motion(bool may_hold = true);
    // A motion event without motion, whether or not a placement is pending.
    void resync();
    bool placement_pending() const { return placement_pending_; }  // a kFollowPointer waits for its sync
    // Called when interrupts are enabled again: delivers held events.
    void deliver_pending();

    uint16_t raw_x() const { return raw_x_; }  // the raw horizontal mickey counter, wrapping
    uint16_t raw_y() const { return raw_y_; }  // the raw vertical mickey counter, wrapping
    int x() const { return x_; }  // the driver's x, 0..639 (or its limits)
    int y() const { return y_; }  // the driver's y, 0..199 (or its limits)
    uint8_t buttons() const { return buttons_; }  // the buttons down now (kButton* bits), latch aside
    uint16_t event_mask() const { return mask_; }  // the conditions the handler is called for
    FarPtr event_handler() const { return handler_; }  // the installed handler; null: none
    bool cursor_visible() const { return visibility_ >= 0; }  // the driver's own cursor would show
    uint64_t handler_calls() const { return handler_calls_; }  // handler calls since reset

private:
    void software_reset();
    void raise(uint16_t conditions);
    uint8_t reported_buttons();

    bool present_ = true;
    uint16_t raw_x_ = 0, raw_y_ = 0;
    int x_ = 320, y_ = 100;
    int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    int visibility_ = -1;
    uint8_t buttons_ = 0;
    uint8_t pressed_since_query_ = 0;
    uint16_t mask_ = 0;
    FarPtr handler_{};
    uint16_t held_conditions_ = 0;
    uint64_t handler_calls_ = 0;
    bool in_handler_ = false;
    bool placement_pending_ = false;
};

}  // namespace platform
