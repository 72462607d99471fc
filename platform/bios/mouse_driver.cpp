// SPDX-License-Identifier: MIT
#include "platform/bios/mouse_driver.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"

namespace platform {
namespace {

constexpr uint16_t kDriverPresent = 0xFFFF;
constexpr uint16_t kTwoButtons = 2;

// Driver coordinates arrive as 16-bit register values; the driver reads them
// as signed, so 0xFFFF is -1 and not 65535.
int as_signed(uint16_t v) { return static_cast<int16_t>(v); }

int clamp_to(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// Wrapping 16-bit addition of any int, without signed overflow on the way.
uint16_t add_wrapping(uint16_t counter, int delta) {
    return static_cast<uint16_t>(uint32_t{counter} + static_cast<uint32_t>(delta));
}

// Event-mask bits for a press and a release of each button, as a real
// driver numbers them.
struct ButtonConditions {
    uint8_t button;
    uint16_t pressed;
    uint16_t released;
};
constexpr ButtonConditions kButtonConditions[] = {
    {kButtonLeft, 0x02, 0x04},
    {kButtonRight, 0x08, 0x10},
    {kButtonMiddle, 0x20, 0x40},
};

}  // namespace

void MouseDriver::reset(bool present) {
    present_ = present;
    raw_x_ = raw_y_ = 0;
    buttons_ = 0;
    handler_calls_ = 0;
    in_handler_ = false;
    placement_pending_ = false;
    software_reset();
}

void MouseDriver::software_reset() {
    x_ = 320;
    y_ = 100;
    min_x_ = 0;
    max_x_ = 639;
    min_y_ = 0;
    max_y_ = 199;
    visibility_ = -1;
    pressed_since_query_ = 0;
    mask_ = 0;
    handler_ = {};
    held_conditions_ = 0;
}

void MouseDriver::int33(Registers& regs) {
    // No driver: the vector leads to an IRET, so function 0 hands back the
    // AX = 0 it was called with and nothing else changes.
    if (!present_) return;
    switch (regs.ax) {
        case 0x00:
        case 0x21:
            software_reset();
            regs.ax = kDriverPresent;
            regs.bx = kTwoButtons;
            break;
        case 0x01:
            // The counter never rises above 0: extra shows do not have to be
            // matched by extra hides.
            if (visibility_ < 0) ++visibility_;
            break;
        case 0x02:
            if (visibility_ > INT16_MIN) --visibility_;
            break;
        case 0x03:
            regs.bx = reported_buttons();
            regs.cx = static_cast<uint16_t>(x_);
            regs.dx = static_cast<uint16_t>(y_);
            break;
        case 0x04:
            x_ = clamp_to(as_signed(regs.cx), min_x_, max_x_);
            y_ = clamp_to(as_signed(regs.dx), min_y_, max_y_);
            break;
        case 0x07:
        case 0x08: {
            int lo = as_signed(regs.cx);
            int hi = as_signed(regs.dx);
            if (lo > hi) std::swap(lo, hi);
            // The position is pulled inside the new range at once.
            if (regs.ax == 0x07) {
                min_x_ = lo;
                max_x_ = hi;
                x_ = std::clamp(x_, lo, hi);
            } else {
                min_y_ = lo;
                max_y_ = hi;
                y_ = std::clamp(y_, lo, hi);
            }
            break;
        }
        case kFollowPointer:
            placement_pending_ = true;
            host::backend().pointer_placed(as_signed(regs.cx), as_signed(regs.dx));
            break;
        case 0x14: {
            const uint16_t old_mask = mask_;
            const FarPtr old_handler = handler_;
            mask_ = regs.cx;
            handler_ = {regs.es, regs.dx};
            regs.cx = old_mask;
            regs.es = old_handler.segment;
            regs.dx = old_handler.offset;
            break;
        }
        default:
            break;
    }
}

void MouseDriver::move(int dx, int dy) {
    if (!present_ || (dx == 0 && dy == 0)) return;
    raw_x_ = add_wrapping(raw_x_, dx);
    raw_y_ = add_wrapping(raw_y_, dy);
    x_ = clamp_to(int64_t{x_} + dx, min_x_, max_x_);
    y_ = clamp_to(int64_t{y_} + dy, min_y_, max_y_);
    raise(kMouseEventMoved);
}

void MouseDriver::resync() {
    if (present_) raise(kMouseEventMoved);
}

bool MouseDriver::sync_before_motion(bool may_hold) {
    if (!placement_pending_) return true;
    if (may_hold && !interrupts_enabled()) return false;
    // The handler re-bases on this event, so the motion after it counts.
    resync();
    placement_pending_ = false;
    return true;
}

void MouseDriver::set_buttons(uint8_t buttons) {
    if (!present_) return;
    const auto pressed = static_cast<uint8_t>(buttons & ~buttons_);
    const auto released = static_cast<uint8_t>(buttons_ & ~buttons);
    buttons_ = buttons;
    pressed_since_query_ = static_cast<uint8_t>(pressed_since_query_ | pressed);
    uint16_t conditions = 0;
    for (const ButtonConditions& b : kButtonConditions) {
        if (pressed & b.button) conditions |= b.pressed;
        if (released & b.button) conditions |= b.released;
    }
    if (conditions != 0) raise(conditions);
}

uint8_t MouseDriver::reported_buttons() {
    const auto reported = static_cast<uint8_t>(buttons_ | pressed_since_query_);
    pressed_since_query_ = 0;
    return reported;
}

void MouseDriver::raise(uint16_t conditions) {
    held_conditions_ = static_cast<uint16_t>(held_conditions_ | conditions);
    deliver_pending();
}

void MouseDriver::deliver_pending() {
    // The handler is not re-entered: an event it causes itself (through a
    // driver call that lets the host move the mouse) waits until it returns,
    // as a real driver's interrupt stays in service until then.
    while (present_ && !in_handler_ && held_conditions_ != 0 && interrupts_enabled()) {
        // The mask in force when the interrupt is taken decides, and the
        // registers carry the state of that moment, so held events arrive
        // as one call with the latest counters.
        const auto conditions = static_cast<uint16_t>(held_conditions_ & mask_);
        held_conditions_ = 0;
        // A mask with a null handler means nothing is installed; calling
        // 0000:0000 would crash a real machine.
        if (conditions == 0 || handler_.is_null()) return;

        Registers regs;
        regs.ax = conditions;
        regs.bx = buttons_;
        regs.cx = static_cast<uint16_t>(x_);
        regs.dx = static_cast<uint16_t>(y_);
        regs.si = raw_x_;
        regs.di = raw_y_;
        struct InService {
            bool& flag;
            explicit InService(bool& f) : flag(f) { flag = true; }
            ~InService() { flag = false; }
            InService(const InService&) = delete;
            InService& operator=(const InService&) = delete;
        } in_service(in_handler_);
        ++handler_calls_;
        far_call(handler_, regs);
    }
}

}  // namespace platform
