// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "graphics_fixture.h"
#include "platform/hardware/vga_dac.h"

using namespace vesa256;

namespace {

// Entries are three consecutive bytes in the order red, green, blue, with 8 bits each, so entry
// 255 occupies bytes 765 to 767.
Rgb buffer_entry(int index) {
    const Palette& p = PaletteBuffer();
    return {p[index * 3], p[index * 3 + 1], p[index * 3 + 2]};
}

void expect_rgb(Rgb got, Rgb want, int index) {
    EXPECT_EQ(got.red, want.red) << "entry " << index;
    EXPECT_EQ(got.green, want.green) << "entry " << index;
    EXPECT_EQ(got.blue, want.blue) << "entry " << index;
}

// A running count of bytes, 768 for a whole palette; tests compare it before and after a call.
uint64_t dac_writes() { return platform::dac().data_writes(); }

}  // namespace

TEST_F(GraphicsTest, DefaultPaletteIsTheBaseColoursAndAColourCube) {
    DefaultPalette();
    struct Case {
        int index;
        Rgb rgb;
    };
    // From 16 on the index is 16 + 36 * red + 6 * green + blue, with levels 0 to 5 in steps of 51.
    // The cube ends at 231 and starts over at 232: entry 255 is 23 = 3 * 6 + 5 further on, which
    // gives green 153 and blue 255.
    const Case cases[] = {
        {0, {0, 0, 0}},         {1, {0, 0, 160}},     {4, {160, 28, 28}},   {7, {196, 196, 196}},
        {14, {252, 252, 18}},   {15, {252, 252, 252}}, {16, {0, 0, 0}},     {17, {0, 0, 51}},
        {22, {0, 51, 0}},       {52, {51, 0, 0}},     {231, {255, 255, 255}}, {232, {0, 0, 0}},
        {233, {0, 0, 51}},      {255, {0, 153, 255}},
    };
    for (const Case& c : cases) expect_rgb(buffer_entry(c.index), c.rgb, c.index);

    // The DAC holds 6 bits: values read back with their two low bits cleared.
    Palette dac;
    // 255 is stored as 63 and reads back as 252, and 18 is stored as 4 and reads back as 16. 196
    // is a multiple of 4 and survives unchanged.
    GetDacPalette(dac.data());
    expect_rgb({dac[7 * 3], dac[7 * 3 + 1], dac[7 * 3 + 2]}, {196, 196, 196}, 7);
    expect_rgb({dac[14 * 3], dac[14 * 3 + 1], dac[14 * 3 + 2]}, {252, 252, 16}, 14);
    expect_rgb({dac[231 * 3], dac[231 * 3 + 1], dac[231 * 3 + 2]}, {252, 252, 252}, 231);
    EXPECT_EQ(platform::dac().entries()[14], (platform::DacEntry{63, 63, 4}));
    EXPECT_EQ(platform::dac().entries()[17], (platform::DacEntry{0, 0, 12}));
}

TEST_F(GraphicsTest, OpenGraphicsResetsThePaletteBuffer) {
    SetPaletteEntry(7, 1, 2, 3);
    open(0);
    expect_rgb(buffer_entry(7), {196, 196, 196}, 7);
    // The DAC is loaded as well, not just the buffer: 196 >> 2 = 49.
    EXPECT_EQ(platform::dac().entries()[7], (platform::DacEntry{49, 49, 49}));
}

TEST_F(GraphicsTest, ApplyPaletteWritesOnlyBeyondTheTolerance) {
    struct Case {
        int component;  // index into the 768 bytes
        int first;      // applied first, so the DAC holds first >> 2
        int then;       // then set in the buffer only
        bool writes;
    };
    const Case cases[] = {
        {7 * 3, 196, 200, false},      // read back 196: 4 apart
        {7 * 3, 196, 201, true},       // 5 apart
        {7 * 3, 196, 192, false},
        {7 * 3, 196, 191, true},
        {0, 0, 4, false},
        {0, 0, 5, true},
        {767, 152, 156, false},        // the last component is compared too
        {767, 152, 157, true},
        // Measured against the read-back value, not the value last written:
        // 203 goes out as 50 and reads back as 200, so 205 is 5 apart.
        {100, 203, 205, true},
        {100, 203, 204, false},
        {100, 255, 255, false},        // 252 read back
        {100, 255, 247, true},
    };
    for (const Case& c : cases) {
        DefaultPalette();
        // Written directly, since ApplyPalette skips small differences and could leave traces of
        // the last case in the DAC.
        SetDacPalette(PaletteBuffer().data());  // whatever the last case left
        PaletteBuffer()[c.component] = static_cast<uint8_t>(c.first);
        ApplyPalette();
        PaletteBuffer()[c.component] = static_cast<uint8_t>(c.then);
        // Sampled between the two calls of ApplyPalette, so that only the second one is measured.
        const uint64_t before = dac_writes();
        const uint64_t retraces = platform::dac().retraces_seen();
        ApplyPalette();
        const uint64_t written = dac_writes() - before;
        // It is all or nothing: one component beyond the tolerance sends all 768 bytes, after a
        // single retrace, and otherwise not even a retrace is waited for.
        EXPECT_EQ(written, c.writes ? 768u : 0u) << c.component << ": " << c.first << " then " << c.then;
        EXPECT_EQ(platform::dac().retraces_seen() - retraces, c.writes ? 1u : 0u);
    }
    // Right after DefaultPalette nothing is written.
    DefaultPalette();
    // The buffer holds 8 bits and the DAC reads back 6, so they differ by up to 3, as with 255 and
    // 252. The tolerance of 4 keeps that rounding from causing a write each time.
    const uint64_t before = dac_writes();
    ApplyPalette();
    EXPECT_EQ(dac_writes(), before);
}

namespace {
std::vector<uint64_t> writes_at_status_read;
// Stands in for the retrace status. Each call notes how many bytes the DAC has received so far,
// then answers false, true, false and so on, so a wait sees a retrace begin at the second read.
bool recording_clock() {
    writes_at_status_read.push_back(platform::dac().data_writes());
    return writes_at_status_read.size() % 2 == 0;  // every second read in retrace
}
}  // namespace

TEST_F(GraphicsTest, SetDacPaletteWaitsForOneRetraceBeforeTheFirstByte) {
    Palette source;
    // The values wrap at 256, so entry 85 straddles the wrap and its three components tell a wrong
    // byte order or offset apart.
    for (int i = 0; i < 768; ++i) source[i] = static_cast<uint8_t>(i);
    writes_at_status_read.clear();
    platform::dac().set_retrace_clock(recording_clock);
    const uint64_t before = dac_writes();
    SetDacPalette(source.data());
    // Taken out right after the call, so that the recorder notes only the reads made by
    // SetDacPalette.
    platform::dac().set_retrace_clock(nullptr);
    EXPECT_EQ(platform::dac().retraces_seen(), 1u);
    ASSERT_FALSE(writes_at_status_read.empty());
    // An unchanged count at each status read means that no byte went out before the wait or during
    // it.
    for (uint64_t w : writes_at_status_read) EXPECT_EQ(w, before);
    EXPECT_EQ(dac_writes() - before, 768u);
    EXPECT_EQ(platform::dac().entries()[0], (platform::DacEntry{0, 0, 0}));
    EXPECT_EQ(platform::dac().entries()[85], (platform::DacEntry{63, 0, 0}));  // bytes 255, 0, 1
    EXPECT_EQ(platform::dac().entries()[255], (platform::DacEntry{(765 & 0xFF) >> 2, (766 & 0xFF) >> 2, (767 & 0xFF) >> 2}));

    // Reading needs no retrace.
    Palette back;
    GetDacPalette(back.data());
    EXPECT_EQ(platform::dac().retraces_seen(), 1u);
    EXPECT_EQ(back[3], 0);   // 3 >> 2 << 2
    EXPECT_EQ(back[7], 4);
    EXPECT_EQ(back[767], 252);
}

TEST_F(GraphicsTest, BufferChangesReachTheDacOnlyThroughApply) {
    DefaultPalette();
    // Neither SetPaletteEntry nor LoadPaletteBuffer may move this number, as both change only the
    // buffer.
    const uint64_t generation = platform::dac().generation();
    SetPaletteEntry(200, 255, 0, 0);
    Palette other{};
    LoadPaletteBuffer(other.data());
    EXPECT_EQ(platform::dac().generation(), generation);
    expect_rgb(buffer_entry(7), {0, 0, 0}, 7);
    ApplyPalette();
    EXPECT_EQ(platform::dac().entries()[7], (platform::DacEntry{0, 0, 0}));
}

TEST_F(GraphicsTest, PalettesMatchWithinFourEitherWay) {
    struct Case {
        int index, a, b;
        bool match;
    };
    // A difference of 4 still matches and 5 does not, whichever side is larger. Byte 767 shows
    // that the last component counts, and 0 against 255 must not pass as 1 apart through byte
    // wrap-around.
    const Case cases[] = {{0, 4, 0, true},  {0, 0, 4, true},      {0, 5, 0, false}, {0, 0, 5, false},
                          {767, 255, 251, true}, {767, 250, 255, false}, {384, 0, 255, false}};
    for (const Case& c : cases) {
        // Both start as all zeros, so the component under test is the only one that can differ.
        Palette a{}, b{};
        a[c.index] = static_cast<uint8_t>(c.a);
        b[c.index] = static_cast<uint8_t>(c.b);
        EXPECT_EQ(PalettesMatch(a.data(), b.data()), c.match) << c.index << ": " << c.a << " vs " << c.b;
    }
}
