// SPDX-License-Identifier: MIT
#include "platform/hardware/machine.h"

#include <vector>

#include "platform/hardware/host_link.h"
#include "platform/hardware/speaker.h"
#include "platform/hardware/vga_dac.h"

namespace platform {
namespace {

// Far procedures of the program live in a segment of their own, one
// offset per routine, so that their addresses are stable and recognisable.
constexpr uint16_t kProcSegment = 0x0800;
// far_memory recognises this buffer by its segment alone, so the segment must differ from any the
// wiring hands out for heap blocks.
constexpr FarPtr kTransferBuffer{0x0900, 0x0000};

// All the state behind the free functions below, kept in one instance. Installing the wiring
// replaces only that member, and reset_hardware leaves procs and wiring alone.
struct Machine {
    VbeAdapter adapter;
    VgaDac dac;
    Speaker speaker;
    bool interrupts_on = true;
    // A routine's index plus one is its offset in kProcSegment. Entries are only appended, so an
    // address once given out stays valid.
    std::vector<FarProc> procs;
    std::array<uint8_t, kTransferBufferSize> transfer{};
    Wiring wiring;
};

// Built on first use, so a caller that runs during static initialisation still finds a constructed
// machine.
Machine& machine() {
    static Machine m;
    return m;
}

}  // namespace

void install_wiring(const Wiring& wiring) { machine().wiring = wiring; }

void reset_hardware(const AdapterConfig& config) {
    Machine& m = machine();
    m.adapter.reset(config);
    m.dac.reset();
    m.speaker.reset();
    // Set directly, not through enable_interrupts, so a reset delivers no held interrupts.
    m.interrupts_on = true;
    m.transfer.fill(0);
}

void intr(uint8_t vector, Registers& regs) {
    // An 8-bit vector cannot index outside the 256 entries.
    if (const InterruptHandler service = machine().wiring.vectors[vector]) service(regs);
}

// A linear search finds a routine registered before. Offsets start at 1: the first routine gets
// 0800:0001, the second 0800:0002.
FarPtr register_far_proc(FarProc proc) {
    Machine& m = machine();
    for (std::size_t i = 0; i < m.procs.size(); ++i)
        if (m.procs[i] == proc) return {kProcSegment, static_cast<uint16_t>(i + 1)};
    m.procs.push_back(proc);
    return {kProcSegment, static_cast<uint16_t>(m.procs.size())};
}

void far_call_full(FarPtr entry, Registers& regs) {
    Machine& m = machine();
    // With null_window_function set, this entry falls through and ends as a stray call.
    if (entry == kWindowFunctionEntry && !m.adapter.config().null_window_function) {
        m.adapter.window_function(regs);
        return;
    }
    // The offset must be tested for 0 as well, because the index below is the offset minus one.
    if (entry.segment == kProcSegment && entry.offset >= 1 && entry.offset <= m.procs.size()) {
        m.procs[entry.offset - 1u](regs);
        return;
    }
    if (m.wiring.stray_far_call) m.wiring.stray_far_call(entry);
}

uint8_t port_in(uint16_t port) {
    Machine& m = machine();
    switch (port) {
        case kPortDacData: return m.dac.read_3c9();
        case kPortInputStatus:
            // The host gets its turn before the status is sampled, so a loop spinning on this port
            // keeps reaching the backend.
            host::act_on_end_signal();
            host::backend().poll(host::PollKind::kRetrace);
            return m.dac.read_3da();
        case kPortSpeakerGate: return m.speaker.read_61();
        default: return 0xFF;
    }
}

void port_out(uint16_t port, uint8_t value) {
    Machine& m = machine();
    // The backend hears of a tone only when it differs. With both gate bits set, writing A9h and
    // then 04h to port 42h reports once, after the second byte. DAC writes return early because
    // they cannot alter the tone.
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
    // Set before delivery, so a handler sees interrupts enabled, and one that calls this function
    // again returns at once instead of delivering recursively.
    m.interrupts_on = true;
    if (m.wiring.deliver_held_interrupts) m.wiring.deliver_held_interrupts();
}

bool interrupts_enabled() { return machine().interrupts_on; }

uint8_t* far_memory(FarPtr p, std::size_t size) {
    Machine& m = machine();
    if (p.segment == kTransferBuffer.segment) {
        // Subtracting after the offset test avoids an overflowing sum. Offset 500 with size 12
        // just fits the 512 bytes; size 13 gives nullptr.
        if (p.offset > kTransferBufferSize || size > kTransferBufferSize - p.offset) return nullptr;
        return m.transfer.data() + p.offset;
    }
    return m.wiring.memory ? m.wiring.memory(p, size) : nullptr;
}

FarPtr transfer_buffer() { return kTransferBuffer; }

VbeAdapter& adapter() { return machine().adapter; }
VgaDac& dac() { return machine().dac; }
Speaker& speaker() { return machine().speaker; }

}  // namespace platform
