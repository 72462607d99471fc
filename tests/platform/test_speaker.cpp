/*
 * Checks the same sound calls against the real headless backend and its own list of tones, and
 * reads the gate back through the port. The fixture installs a fresh backend for a test and takes
 * it out again before the final reset.
 */
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/backend.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/machine.h"

namespace platform {
namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_machine();
        auto backend = std::make_unique<host::HeadlessBackend>();
        backend_ = backend.get();
        host::set_backend(std::move(backend));
    }
    void TearDown() override {
        host::set_backend(nullptr);
        reset_machine();
    }
    std::vector<uint32_t> tones() const {
        std::vector<uint32_t> hz;
        for (const auto& t : backend_->tones()) hz.push_back(t.frequency_hz);
        return hz;
    }

    // Not owned: set_backend takes the backend over, so this pointer must not be used once
    // TearDown has replaced it.
    host::HeadlessBackend* backend_ = nullptr;
};

TEST_F(SoundTest, ChannelTwoCountsTheClockDivFrequency) {
    struct Case {
        uint16_t hz;
        uint16_t divisor;
        uint32_t sounds;
    };
    // For 10000 Hz the divisor is 119, and 1193181 / 119 gives 10026 Hz.
    const Case cases[] = {
        {440, 2711, 440}, {66, 18078, 66}, {1980, 602, 1982}, {10000, 119, 10026}, {19, 62799, 19}, {65535, 18, 66287},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        sound(c.hz);
        EXPECT_EQ(speaker().divisor(), c.divisor);
        EXPECT_EQ(speaker().frequency_hz(), c.sounds);
        // Both low gate bits have to be set for the tone to be heard.
        EXPECT_EQ(port_in(kPortSpeakerGate) & 3, 3);
    }
}

TEST_F(SoundTest, EighteenHertzOrLessChangesNothing) {
    for (int hz : {0, 1, 18}) {
        SCOPED_TRACE(hz);
        sound(static_cast<uint16_t>(hz));
        EXPECT_EQ(speaker().frequency_hz(), 0u);
    }
    sound(440);
    for (uint16_t hz : {uint16_t{0}, uint16_t{18}}) sound(hz);
    EXPECT_EQ(speaker().frequency_hz(), 440u);
    EXPECT_EQ(tones(), (std::vector<uint32_t>{440}));
}

TEST_F(SoundTest, EachCallIsOneToneChangeAndNoSoundKeepsTheOtherGateBits) {
    // 0x30 lies outside the two low bits, so it must read back unchanged after no_sound().
    port_out(kPortSpeakerGate, 0x30);
    sound(440);
    sound(880);  // sounding: a new divisor, no restart
    no_sound();
    EXPECT_EQ(tones(), (std::vector<uint32_t>{440, 880, 0}));
    EXPECT_EQ(port_in(kPortSpeakerGate), 0x30);
    // A tone after silence must open the gate again.
    sound(220);
    EXPECT_EQ(speaker().frequency_hz(), 220u);
}

}  // namespace
}  // namespace platform
