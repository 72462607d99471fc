// SPDX-License-Identifier: MIT
#include "platform/dos/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/hardware/host_link.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/speaker.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

// The tones the host is told about.
class ToneLog final : public host::Backend {
public:
    // Keeps a reference to the fixture's vector, so the vector must outlive the backend.
    explicit ToneLog(std::vector<uint32_t>& tones) : tones_(tones) {}
    const char* name() const override { return "tones"; }
    void display_mode_changed(uint16_t, uint16_t) override {}
    void poll(host::PollKind) override {}
    void wait_for_key() override {}
    void speaker_changed(uint32_t hz) override { tones_.push_back(hz); }
    void pointer_placed(int, int) override {}

private:
    std::vector<uint32_t>& tones_;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        qox_test::power_on();
        host::set_backend(std::make_unique<ToneLog>(tones_));
    }
    void TearDown() override { qox_test::power_on(); }
    std::vector<uint32_t> tones_;
};

TEST_F(SoundTest, TonesGoThroughTheTimerAndTheGate) {
    sound(18);
    EXPECT_EQ(speaker().frequency_hz(), 0u) << "18 Hz and below change nothing";
    EXPECT_EQ(speaker().read_61(), 0);
    sound(2000);
    EXPECT_EQ(speaker().divisor(), 1193181 / 2000);
    // Both divisions drop the remainder: 1193181 / 2000 gives 596, and 1193181 / 596 gives 2001,
    // so the tone heard is not quite the one asked for.
    EXPECT_EQ(speaker().frequency_hz(), 1193181u / (1193181 / 2000));
    sound(1000);
    EXPECT_EQ(speaker().divisor(), 1193181 / 1000) << "a new tone while sounding";
    // Sets bit 4, which has no part in the tone, to show that no_sound changes only its own two
    // bits and does not write 0 to the port.
    port_out(kPortSpeakerGate, static_cast<uint8_t>(speaker().read_61() | 0x10));
    no_sound();
    EXPECT_EQ(speaker().frequency_hz(), 0u);
    EXPECT_EQ(speaker().read_61(), 0x10) << "only bits 0 and 1 are cleared";
    // The ignored 18 Hz and the write of bit 4 leave no entry, as neither changes the frequency.
    EXPECT_EQ(tones_, (std::vector<uint32_t>{1193181u / (1193181 / 2000), 1193181u / (1193181 / 1000), 0}));
}

TEST_F(SoundTest, AClickOfTwoThousandCallsIsAudible) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) sound(2000);
    no_sound();
    const auto length = std::chrono::steady_clock::now() - start;
    // Four port accesses a call: at least 4 ms, about 18 periods of 2000 Hz.
    EXPECT_GE(length, 2000 * 4 * kPortAccess);
    // The host hears of changes only, so 2000 calls with the same tone give one entry and no_sound
    // gives the second.
    EXPECT_EQ(tones_.size(), 2u) << "one tone and its end";
}

TEST_F(SoundTest, DivisorsAtTheEndsOfTheRange) {
    struct Case {
        uint16_t hz;
        uint16_t divisor;
        uint32_t sounds;
    };
    // 19 is the lowest tone whose divisor fits 16 bits: 1193181 / 19 = 62799, while 18 would need
    // 66287. High tones are coarse: 65535 gives divisor 18, which sounds at 66287 Hz, more than a
    // uint16_t holds.
    const Case cases[] = {{19, 62799, 19}, {66, 18078, 66}, {1980, 602, 1982}, {10000, 119, 10026}, {65535, 18, 66287}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        sound(c.hz);
        EXPECT_EQ(speaker().divisor(), c.divisor);
        EXPECT_EQ(speaker().frequency_hz(), c.sounds);
    }
}

TEST_F(SoundTest, EighteenHertzOrLessLeavesASoundingToneAlone) {
    sound(440);
    for (uint16_t hz : {uint16_t{0}, uint16_t{1}, uint16_t{18}}) sound(hz);
    // 1193181 / 440 gives 2711, and 1193181 / 2711 gives 440 again, so this tone comes back
    // unchanged.
    EXPECT_EQ(speaker().frequency_hz(), 440u);
    EXPECT_EQ(tones_, (std::vector<uint32_t>{440}));
}

}  // namespace
}  // namespace platform
