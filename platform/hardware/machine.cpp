// SPDX-License-Identifier: MIT
#include "platform/hardware/machine.h"

#include <array>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/bios/mouse_driver.h"
#include "platform/dos/console.h"
#include "platform/dos/heap.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/speaker.h"
#include "platform/hardware/vga_dac.h"

namespace platform {
namespace {

// Far procedures of the program live in a segment of their own, one
// offset per routine, so that their addresses are stable and recognisable.
constexpr uint16_t kProcSegment = 0x0800;

struct Machine {
    VbeAdapter adapter;
    VgaDac dac;
    Speaker speaker;
    MouseDriver mouse;
    Keyboard keyboard;
    bool interrupts_on = true;
    std::vector<FarProc> procs;
    std::array<uint8_t, kTransferBufferSize> transfer{};
    uint16_t last_mode_seen = kTextMode3;
};

Machine& machine() {
    static Machine m;
    return m;
}

constexpr FarPtr kTransferBuffer{0x0900, 0x0000};

void notify_mode_change(Machine& m) {
    if (m.adapter.current_mode() == m.last_mode_seen) return;
    m.last_mode_seen = m.adapter.current_mode();
    host::backend().display_mode_changed(m.adapter.width(), m.adapter.height());
}

}  // namespace

void reset_machine(const MachineConfig& config) {
    Machine& m = machine();
    m.adapter.reset(config.adapter);
    m.dac.reset();
    m.speaker.reset();
    m.mouse.reset(config.mouse_present);
    m.keyboard.reset();
    m.interrupts_on = true;
    m.transfer.fill(0);
    m.last_mode_seen = kTextMode3;
}

void intr(uint8_t vector, Registers& regs) {
    Machine& m = machine();
    switch (vector) {
        case 0x10: {
            // Function 00h, mode 3 (bit 7 clear: with the screen cleared):
            // the text console shows the cleared screen.
            const bool clears_text = regs.ah() == 0x00 && regs.al() == 0x03;
            m.adapter.int10(regs);
            notify_mode_change(m);
            if (clears_text) console::text_mode_set();
            break;
        }
        case 0x16:
            host::act_on_end_signal();
            host::backend().poll(host::PollKind::kKeyboard);
            m.keyboard.int16(regs);
            break;
        case 0x33: {
            const uint16_t function = regs.ax;
            if (function == 0x00 || function == 0x03) {
                host::act_on_end_signal();
                host::backend().poll(host::PollKind::kMouse);
            }
            m.mouse.int33(regs);
            break;
        }
        default:
            break;
    }
}

FarPtr register_far_proc(FarProc proc) {
    Machine& m = machine();
    for (std::size_t i = 0; i < m.procs.size(); ++i)
        if (m.procs[i] == proc) return {kProcSegment, static_cast<uint16_t>(i + 1)};
    m.procs.push_back(proc);
    return {kProcSegment, static_cast<uint16_t>(m.procs.size())};
}

void far_call_full(FarPtr entry, Registers& regs) {
    Machine& m = machine();
    if (entry == kWindowFunctionEntry && !m.adapter.config().null_window_function) {
        m.adapter.window_function(regs);
        return;
    }
    if (entry.segment == kProcSegment && entry.offset >= 1 && entry.offset <= m.procs.size()) {
        m.procs[entry.offset - 1u](regs);
        return;
    }
    run_error(kErrInvalidPointer);
}

uint8_t port_in(uint16_t port) {
    Machine& m = machine();
    switch (port) {
        case kPortDacData: return m.dac.read_3c9();
        case kPortInputStatus:
            host::act_on_end_signal();
            host::backend().poll(host::PollKind::kRetrace);
            return m.dac.read_3da();
        case kPortSpeakerGate: return m.speaker.read_61();
        default: return 0xFF;
    }
}

void port_out(uint16_t port, uint8_t value) {
    Machine& m = machine();
    const uint32_t tone_before = m.speaker.frequency_hz();
    switch (port) {
        case kPortDacReadIndex: m.dac.write_3c7(value); return;
        case kPortDacWriteIndex: m.dac.write_3c8(value); return;
        case kPortDacData: m.dac.write_3c9(value); return;
        case kPortPitChannel2: m.speaker.write_42(value); break;
        case kPortPitControl: m.speaker.write_43(value); break;
        case kPortSpeakerGate: m.speaker.write_61(value); break;
        default: return;
    }
    const uint32_t tone_after = m.speaker.frequency_hz();
    if (tone_after != tone_before) host::backend().speaker_changed(tone_after);
}

void disable_interrupts() { machine().interrupts_on = false; }

void enable_interrupts() {
    Machine& m = machine();
    if (m.interrupts_on) return;
    m.interrupts_on = true;
    m.mouse.deliver_pending();
}

bool interrupts_enabled() { return machine().interrupts_on; }

uint8_t* far_memory(FarPtr p, std::size_t size) {
    Machine& m = machine();
    if (p.segment == kTransferBuffer.segment) {
        if (p.offset > kTransferBufferSize || size > kTransferBufferSize - p.offset) return nullptr;
        return m.transfer.data() + p.offset;
    }
    return heap::resolve(p, size);
}

FarPtr transfer_buffer() { return kTransferBuffer; }

VbeAdapter& adapter() { return machine().adapter; }
VgaDac& dac() { return machine().dac; }
Speaker& speaker() { return machine().speaker; }
MouseDriver& mouse_driver() { return machine().mouse; }
Keyboard& keyboard() { return machine().keyboard; }

}  // namespace platform
