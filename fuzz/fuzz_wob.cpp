// SPDX-License-Identifier: MIT
// WOB icon files: Load on any file gives exactly what decode_file makes of
// its bytes, never reads past the icon and leaves no handle open; the icon
// it gives, saved with Save and loaded again, comes back unchanged, and the
// saved file is encode_file's 1131 bytes.

#include <cstdio>
#include <vector>

#include "demos/wob.h"
#include "fuzz_support.h"
#include "qox/qox.h"

using namespace qox_fuzz;

namespace {

std::vector<uint8_t> read_back(const char* name) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) fail("the saved icon cannot be read");
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Only a file this large can hold a line Load refuses (run-time error
    // 100, tested in tests/demos): every smaller one loads.
    if (size > qox::wob::kMostLineBytes) return 0;
    enter_work_directory("wob");
    const std::span<const uint8_t> file(data, size);

    power_on<qox::reset_state>();
    write_file("in.wob", file);
    qox::wob::Icon loaded;
    const int load_code = run([&] { qox::wob::Load(loaded, "in.wob"); });
    check(load_code == 0, "Load stopped with a run-time error on a file that exists");
    check(loaded == qox::wob::decode_file(file), "Load and decode_file differ");
    check(platform::dos::open_handles() == 0, "a handle left open after Load");

    qox::wob::Icon again;
    const int round_code = run([&] {
        qox::wob::Save(loaded, "out.wob");
        qox::wob::Load(again, "out.wob");
    });
    check(round_code == 0, "the round trip stopped with a run-time error");
    check(again == loaded, "an icon saved and loaded again differs");
    check(read_back("out.wob") == qox::wob::encode_file(loaded), "Save and encode_file differ");
    check(platform::dos::open_handles() == 0, "a handle left open after the round trip");
    power_off<qox::reset_state>();
    return 0;
}
