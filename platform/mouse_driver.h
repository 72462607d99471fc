#pragma once
// A virtual DOS mouse driver behind INT 33h: functions 0, 1, 2, 3, 4, 7, 8,
// 14h and 21h. Its own coordinates are the 640 x 200 virtual screen that
// text-mode drivers use. Motion reaches the installed event handler as the
// running raw mickey counters in SI and DI.
//
// Function 3 latches presses: a button counts as down when it is down now or
// was pressed since the previous function 3, so a click that falls between
// two polls is seen once. Events raised while interrupts are disabled are
// held and delivered as one handler call, with the counters of that moment,
// when they are enabled again. The handler is never re-entered.

#include <cstdint>

#include "platform/registers.h"

namespace platform {

constexpr uint16_t kMouseEventMoved = 0x01;
constexpr uint8_t kButtonLeft = 0x01;
constexpr uint8_t kButtonRight = 0x02;
constexpr uint8_t kButtonMiddle = 0x04;

class MouseDriver {
public:
    // Power-on: no driver at all when !present (function 0 then returns
    // AX = 0 and every function does nothing). Functions 0 and 21h keep the
    // raw counters, which count the hardware's motion since power-on.
    void reset(bool present);
    bool present() const { return present_; }

    void int33(Registers& regs);

    // Host side: the hand moved the mouse by (dx, dy) mickeys (1 mickey is
    // one pixel of the mode); buttons is the new state of every button.
    void move(int dx, int dy);
    void set_buttons(uint8_t buttons);
    // Host side: a motion event without motion. An event handler that has
    // lost its base (after the program placed the pointer itself) takes the
    // next event only as its new base; a host raises this one first so that
    // its next real motion arrives whole.
    void resync();
    // Called when interrupts are enabled again: delivers held events.
    void deliver_pending();

    uint16_t raw_x() const { return raw_x_; }
    uint16_t raw_y() const { return raw_y_; }
    int x() const { return x_; }
    int y() const { return y_; }
    uint16_t event_mask() const { return mask_; }
    FarPtr event_handler() const { return handler_; }
    bool cursor_visible() const { return visibility_ >= 0; }
    uint64_t handler_calls() const { return handler_calls_; }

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
};

}  // namespace platform
