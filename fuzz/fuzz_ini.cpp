// SPDX-License-Identifier: MIT
// The INI reader: any file, any key and separator, ReadString and ReadInt,
// and the number conversion on any text.
//
// Input: a separator byte, a key length, the key, then the file.

#include "fuzz_support.h"
#include "qox/ini.h"

using namespace qox_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    enter_work_directory("ini");
    Input in(data, size);
    const char separator = static_cast<char>(in.u8());
    const std::string key = in.text(in.u8() % 64);
    const std::span<const uint8_t> file = in.rest();

    const std::string as_text(file.begin(), file.end());
    qox::ini::integer_value(as_text);
    power_on();
    write_file("test.ini", file);
    run([&] {
        qox::ini::IniFile ini;
        ini.Init("test.ini");
        const std::string value = ini.ReadString(key, separator);
        check(value.size() <= qox::io::kMaxLineLength, "a value longer than a line");
        const int16_t number = ini.ReadInt(key, separator);
        check(number == qox::ini::integer_value(value), "ReadInt is ReadString's number");
        ini.ReadString(std::string_view(key).substr(0, key.size() / 2), '=');
        ini.Done();
    });
    check(platform::dos::open_handles() == 0, "a handle left open");
    power_off();
    return 0;
}
