// SPDX-License-Identifier: MIT
#include "platform/dos/runtime.h"

#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/dos/console.h"
#include "platform/dos/files.h"
#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"

namespace platform {
namespace {

struct RuntimeState {
    ExitProc exit_proc = nullptr;
    int exit_code = 0;
    int error_code = 0;
    FarPtr error_address;
    std::string error_cause;
    bool in_exit_chain = false;
    uint8_t pending_scan = 0;  // read_key's scan code still to come after a 0
};

RuntimeState& state() {
    static RuntimeState s;
    return s;
}

// The code address of a run-time error: the return address of the call to
// run_error, as an offset into the executable image that holds it, split
// into two 16-bit halves. Stable from run to run of one build, whatever
// address the loader chose.
FarPtr code_address(const void* return_address) {
    Dl_info info{};
    if (return_address == nullptr || dladdr(return_address, &info) == 0 || info.dli_fbase == nullptr) {
        return {};
    }
    const auto offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(return_address) -
                                              reinterpret_cast<uintptr_t>(info.dli_fbase));
    return FarPtr::from_packed(offset);
}

std::string error_message(int code, FarPtr address) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", code, unsigned{address.segment},
                  unsigned{address.offset});
    return text;
}

// Runs the handlers until one leaves the chain empty. A handler ended by
// halt or run_error ends only itself; the next one still runs.
void run_exit_chain(std::exception_ptr& foreign) {
    RuntimeState& s = state();
    s.in_exit_chain = true;
    while (ExitProc proc = s.exit_proc) {
        s.exit_proc = nullptr;
        try {
            proc();
        } catch (const ProgramExit&) {
        } catch (...) {
            if (!foreign) foreign = std::current_exception();
        }
    }
    s.in_exit_chain = false;
}

// What a run-time error number means, for the cause line.
const char* meaning_of(int code) {
    switch (code) {
        case kErrFileNotOpen: return "file not open";
        case kErrNotOpenForInput: return "file not open for input";
        case kErrNotOpenForOutput: return "file not open for output";
        case kErrDiskRead: return "disk read error";
        case kErrDiskWrite: return "disk write error";
        default: return "run-time error";
    }
}

// The first run-time error wins: one raised by an exit handler counts only
// when the program had none yet. The cause is made only for that one.
template <typename Cause>
[[noreturn]] void raise_error(int code, const void* return_address, const Cause& cause) {
    RuntimeState& s = state();
    if (!s.in_exit_chain || s.error_code == 0) {
        s.exit_code = code;
        s.error_code = code;
        s.error_address = code_address(return_address);
        s.error_cause = cause();
    }
    throw ProgramExit{code};
}

}  // namespace

ExitProc exit_proc() { return state().exit_proc; }
void set_exit_proc(ExitProc proc) { state().exit_proc = proc; }

void halt(int code) {
    RuntimeState& s = state();
    // Inside the exit chain the program's end is already decided.
    if (!s.in_exit_chain) {
        s.exit_code = code;
        s.error_code = 0;
        s.error_address = {};
        s.error_cause.clear();
    }
    throw ProgramExit{code};
}

[[gnu::noinline]] void run_error(int code) {
    raise_error(code, __builtin_return_address(0), [code] { return dos::cause_of(code); });
}

[[gnu::noinline]] void run_file_error(int code, std::string_view operation, std::string_view name,
                                      std::string_view why) {
    raise_error(code, __builtin_return_address(0),
                [&] { return dos::cause_for(operation, name, why.empty() ? meaning_of(code) : why); });
}

bool in_exit_chain() { return state().in_exit_chain; }
void fail_at_end(int code) {
    RuntimeState& s = state();
    if (s.exit_code == 0) s.exit_code = code;
}
int exit_code() { return state().exit_code; }
int error_code() { return state().error_code; }
FarPtr error_address() { return state().error_address; }
const std::string& error_cause() { return state().error_cause; }

int run_program(const std::function<void()>& body) {
    RuntimeState& s = state();
    s.exit_code = 0;
    s.error_code = 0;
    s.error_address = {};
    s.error_cause.clear();

    std::exception_ptr foreign;
    try {
        body();
    } catch (const ProgramExit& e) {
        s.exit_code = e.code;
    } catch (...) {
        foreign = std::current_exception();
    }
    run_exit_chain(foreign);

    // Written last, as a DOS run-time does, so that it lands on the text
    // screen the exit handlers have restored.
    if (s.error_code != 0) {
        if (!s.error_cause.empty()) std::fprintf(stderr, "%s\n", s.error_cause.c_str());
        console::write_line(error_message(s.error_code, s.error_address));
    }
    if (foreign) std::rethrow_exception(foreign);
    return s.exit_code;
}

namespace {

constexpr uint16_t kZeroFlag = 1u << 6;

// INT 16h with AH = function; the registers it returns.
Registers keyboard_bios(uint8_t function) {
    Registers regs;
    regs.set_ah(function);
    intr(0x16, regs);
    return regs;
}

}  // namespace

bool key_pressed() {
    const bool waiting = (keyboard_bios(0x01).flags & kZeroFlag) == 0;
    return waiting || state().pending_scan != 0;
}

uint8_t read_key() {
    RuntimeState& s = state();
    if (s.pending_scan != 0) {
        keyboard_bios(0x01);  // still a poll, as every read is
        return std::exchange(s.pending_scan, uint8_t{0});
    }
    const Registers regs = keyboard_bios(0x00);
    if (regs.al() == 0) s.pending_scan = regs.ah();
    return regs.al();
}

void text_entry(bool editing) { host::backend().text_entry(editing); }

void check_break() { host::act_on_end_signal(); }

void reset_runtime() { state() = RuntimeState{}; }

}  // namespace platform
