// SPDX-License-Identifier: MIT
// The devices a file name can denote, and what their handles do: NUL takes
// every write and gives end of file, CON is the program's console.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/dos/files_internal.h"

namespace platform::dos {

std::string device_name(std::string_view dos_name) { return detail::parse(dos_name).device_name; }

namespace detail {

Device device_of(std::string_view component, std::string& name) {
    std::string_view base = component.substr(0, component.find('.'));
    if (!base.empty() && base.back() == ':') base.remove_suffix(1);
    if (base.size() < 3 || base.size() > 4) return Device::kNone;
    std::string upper_base;
    for (char c : base) upper_base += upper(c);
    static constexpr std::string_view kAbsent[] = {"PRN",  "AUX",  "COM1", "COM2", "COM3",
                                                   "COM4", "LPT1", "LPT2", "LPT3"};
    Device device = Device::kNone;
    if (upper_base == "NUL") device = Device::kNul;
    if (upper_base == "CON") device = Device::kCon;
    if (std::find(std::begin(kAbsent), std::end(kAbsent), upper_base) != std::end(kAbsent)) device = Device::kAbsent;
    if (device != Device::kNone) name = upper_base;
    return device;
}

void open_device(const DosName& parsed, OpenMode mode, std::string_view name, OpenFile& file) {
    file = OpenFile{};
    file.device = parsed.device;
    file.mode = mode;
    file.name = std::string(name);
    file.host_path = parsed.device_name;
}

void read_device(OpenFile& file, uint8_t* bytes, uint16_t count, uint16_t& done) {
    if (file.device != Device::kCon) return;
    // A line as the console reads it, with its CR LF, as DOS gives it.
    if (file.console_input.empty()) file.console_input = console::read_line() + "\r\n";
    done = static_cast<uint16_t>(std::min<std::size_t>(count, file.console_input.size()));
    std::copy_n(file.console_input.begin(), done, bytes);
    file.console_input.erase(0, done);
}

void write_device(const OpenFile& file, const void* buffer, uint16_t count, uint16_t& done) {
    if (file.device == Device::kCon) console::write({static_cast<const char*>(buffer), count});
    done = count;
}

}  // namespace detail
}  // namespace platform::dos
