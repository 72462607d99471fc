// SPDX-License-Identifier: MIT
#include "platform/dos/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/dos/runtime.h"
#include "platform/hardware/machine.h"
#include "platform/hardware/registers.h"
#include "platform/power_on.h"
#include "power_on.h"

namespace platform {
namespace {

// Input from a string, a terminal or not; a byte "arrives in time" while
// any is left, so a lone Esc is the last byte.
class StringHost final : public console::ConsoleHost {
public:
    StringHost(std::string input, bool terminal) : input_(std::move(input)), terminal_(terminal) {}
    bool terminal() const override { return terminal_; }
    // The cast keeps bytes above 0x7F positive: 0x82 comes back as 130, leaving -1 free to mean
    // the end of input.
    int read_byte() override {
        return at_ < input_.size() ? static_cast<unsigned char>(input_[at_++]) : -1;
    }
    // The waiting time is ignored, which makes telling a lone Esc from an escape sequence
    // independent of the clock.
    bool byte_within(int) override { return at_ < input_.size(); }

private:
    std::string input_;
    std::size_t at_ = 0;
    bool terminal_;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { use("", true); }
    void TearDown() override {
        console::end_capture();
        qox_test::power_on();
    }
    // Starts a console afresh, also in the middle of a test: the colours are the defaults again
    // and output captured before the call is gone.
    static void use(std::string input, bool terminal) {
        console::reset();
        console::set_host(std::make_unique<StringHost>(std::move(input), terminal));
        console::begin_capture();
    }
};

TEST_F(ConsoleTest, TerminalSequences) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string out;
    };
    // Each colour change sends both colours, so setting one shows the other's current value.
    // Colour numbers are not in terminal order: 1 is blue and becomes 44 as a background, 4 is red
    // and becomes 31 as text. Only the low four bits count, so 0x18 acts as 8 and gives 90. In the
    // 81st column case the two backspaces must be counted, or z would already wrap; the break
    // before b comes only when b is written, not when a fills column 80.
    const std::vector<Case> cases = {
        {"white on blue", [] { console::set_text_color(15); console::set_text_background(1); },
         "\x1b[0;97;40m\x1b[0;97;44m"},
        {"red on cyan", [] { console::set_text_background(3); console::set_text_color(4); },
         "\x1b[0;37;46m\x1b[0;31;46m"},
        {"dark grey on yellow, high bits ignored", [] { console::set_text_color(0x18); console::set_text_background(14); },
         "\x1b[0;90;40m\x1b[0;90;103m"},
        {"clear in the colours in force", [] { console::set_text_background(2); console::clear_screen(); },
         "\x1b[0;37;42m\x1b[0;37;42m\x1b[2J\x1b[H"},
        {"cursor, column first", [] { console::move_cursor(11, 1); }, "\x1b[1;11H"},
        {"cursor kept on the screen", [] { console::move_cursor(0, 99); console::move_cursor(81, -3); },
         "\x1b[25;1H\x1b[1;80H"},
        {"clear to the line's end", [] { console::clear_to_line_end(); }, "\x1b[K"},
        {"text as it is", [] { console::put("A b\n"); }, "A b\n"},
        {"the 81st column is the next line's first",
         [] { console::put(std::string(79, 'x') + "\b\byz\rZ"); console::move_cursor(80, 2); console::put("ab"); },
         std::string(79, 'x') + "\b\byz\rZ\x1b[2;80Ha\r\nb"},
        {"text mode 3", [] { console::set_text_color(15); console::text_mode_set(); },
         "\x1b[0;97;40m\x1b[0m\x1b[2J\x1b[H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use("", true);
        c.act();
        EXPECT_EQ(console::end_capture(), c.out);
    }
    // Reads the state left by the last case, so the text mode case has to stay at the end of the
    // table.
    EXPECT_EQ(console::text_state().text, console::kDefaultText) << "text mode 3 has the default colours";
    EXPECT_EQ(console::text_state().background, console::kDefaultBackground);
}

TEST_F(ConsoleTest, TerminalLineEchoesAndErases) {
    // DEL and Backspace each erase one character, first x and then p; the cursor sequence is
    // swallowed whole, and the final p completes the name again. Each erasure echoes as back,
    // space, back.
    use("C:\\tpx\x7f\b\x1b[Ap\r", true);
    EXPECT_EQ(console::read_line(), "C:\\tp");
    EXPECT_EQ(console::end_capture(), "C:\\tpx\b \b\b \bp\n") << "the cursor key is no character";

    use(std::string(300, 'a') + "\r", true);
    // A line holds at most 255 characters; the other 45 are dropped.
    EXPECT_EQ(console::read_line(), std::string(255, 'a'));
    use("\b\bok", true);
    EXPECT_EQ(console::read_line(), "ok") << "end of input ends the line; Backspace on nothing erases nothing";
    EXPECT_EQ(console::end_capture(), "ok\n");
}

// The terminal shows UTF-8: a code page 437 character, echoed or put, goes
// out as the character it shows, one screen column, and Backspace takes it
// back whole. Every byte above ASCII comes back as itself through the
// decoding the terminal's input goes through.
TEST_F(ConsoleTest, TerminalTextIsShownInUtf8) {
    // 0x9A is echoed as two UTF-8 bytes but erased with a single back, space, back, since it fills
    // one column. The returned line keeps the code page 437 byte 0x82.
    use("C:\\\x82\x9a\x7fn\r", true);
    EXPECT_EQ(console::read_line(), "C:\\\x82n");
    EXPECT_EQ(console::end_capture(), "C:\\\u00e9\u00dc\b \bn\n");
    use("", true);
    console::move_cursor(79, 1);
    // The first two characters fill columns 79 and 80, so the break comes before the third.
    // Counting their three UTF-8 bytes each would break the line too early.
    console::put("\xc9\xcd\xbb");
    EXPECT_EQ(console::end_capture(), "\x1b[1;79H\u2554\u2550\r\n\u2557") << "one column each";

    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string utf8 = utf8_of_cp437(static_cast<uint8_t>(byte));
        // next_code_point advances this view, so an empty rest shows that the byte became exactly
        // one code point.
        std::string_view rest = utf8;
        EXPECT_EQ(utf8_length(static_cast<uint8_t>(utf8[0])), static_cast<int>(utf8.size())) << byte;
        const std::optional<char32_t> code_point = next_code_point(rest);
        ASSERT_TRUE(code_point) << byte;
        EXPECT_TRUE(rest.empty()) << byte;
        EXPECT_EQ(cp437_from_unicode(*code_point), std::optional<uint8_t>(static_cast<uint8_t>(byte))) << byte;
    }
    EXPECT_EQ(cp437_from_unicode(U'\u20ac'), std::nullopt) << "the euro sign is not in code page 437";
}

TEST_F(ConsoleTest, TerminalKeysAsTheBiosGivesThem) {
    struct Case {
        std::string bytes;
        std::vector<int> keys;
    };
    // Keys without a character arrive as 0 and then a scan code, taking two reads. An unknown
    // sequence is dropped whole: after Esc [99~ the next key is n, and Esc x is skipped to reach
    // Y.
    const std::vector<Case> cases = {
        {"y", {'y'}},          {"\r", {13}},           {"\n", {13}},          {"\x7f", {8}},
        {"\x1b[A", {0, 72}},   {"\x1b[D", {0, 75}},    {"\x1b[3~", {0, 83}},  {"\x1bOP", {0, 59}},
        {"\x1b[15~", {0, 63}}, {"\x1b[21~", {0, 68}},  {"\x1b", {27}},        {"\x1b[99~n", {'n'}},
        {"\x1bxY", {'Y'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        use(c.bytes, true);
        std::vector<int> keys;
        for (std::size_t i = 0; i < c.keys.size(); ++i) keys.push_back(console::read_key());
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(console::end_capture(), "") << "no echo";
    }
}

TEST_F(ConsoleTest, PlainLinesShowWhatTheScreenWouldShow) {
    use("C:\\TP\r\nsecond\n", false);
    console::set_text_color(15);
    console::set_text_background(1);
    console::clear_screen();
    for (int c = 60; c >= 20; --c) {
        console::move_cursor(1, 1);
        console::clear_to_line_end();
        console::put(std::string(static_cast<std::size_t>(c - 4), ' ') + "Word");
    }
    console::put("\n\nAsk: ");
    // The line read is added to the output, as a screen would show it. CR and LF together end one
    // line, otherwise the next read would return an empty line instead of "second".
    EXPECT_EQ(console::read_line(), "C:\\TP");
    console::put("Thanks");
    EXPECT_EQ(console::read_line(), "second");
    console::put(std::string(81, 'x'));
    // Going to another row ends the line holding the 81st x. Column 5 then becomes four leading
    // spaces.
    console::move_cursor(5, 9);
    console::put("Bar  ");
    console::move_cursor(5, 9);
    // Overwrites only the B, so "Bar  " stays whole. The message that follows lands after the
    // trailing spaces, not at the cursor, which is now in column 6.
    console::put("B");
    console::write_line("Runtime error 3 at 0000:0000.");
    EXPECT_EQ(console::read_line(), "") << "at the end of input, an empty line";
    console::text_mode_set();
    EXPECT_EQ(console::end_capture(), std::string(16, ' ') + "Word\n\nAsk: C:\\TP\nThankssecond\n" +
                                          std::string(80, 'x') + "\nx\n    Bar  Runtime error 3 at 0000:0000.\n\n");
}

TEST_F(ConsoleTest, AKeyAtTheEndOfInputEndsTheProgram) {
    use("y\n", false);
    int keys[2] = {};
    // The third read finds no input and does not return; it leaves the lambda and run_program
    // hands back the exit code. The keys live outside the lambda so that they can be checked
    // afterwards.
    const int code = run_program([&] {
        keys[0] = console::read_key();
        keys[1] = console::read_key();
        console::put("Press a key: ");
        console::read_key();
        ADD_FAILURE() << "not reached";
    });
    EXPECT_EQ(code, kExitInputExhausted);
    EXPECT_EQ(keys[0], 'y');
    EXPECT_EQ(keys[1], 13) << "a line end is Enter";
    EXPECT_EQ(console::end_capture(), "Press a key: \nInput ended while the program waited for a key.\n");
}

TEST_F(ConsoleTest, TheBiosModeSetClearsTheTextScreen) {
    qox_test::power_on();
    use("", true);
    console::set_text_background(1);
    // Throws away the sequence sent by the colour change, so that what is captured next comes from
    // the mode set alone.
    console::end_capture();
    console::begin_capture();
    Registers regs;
    regs.ax = 0x0083;  // mode 3, screen kept
    intr(0x10, regs);
    // captured looks at the output without ending the capture, which must go on for the second
    // mode set. With bit 7 of AL set, neither the screen nor the colours change.
    EXPECT_EQ(console::captured(), "");
    EXPECT_EQ(console::text_state().background, 1);
    regs.ax = 0x0003;
    intr(0x10, regs);
    EXPECT_EQ(console::end_capture(), "\x1b[0m\x1b[2J\x1b[H");
    EXPECT_EQ(console::text_state().background, 0);
}

}  // namespace
}  // namespace platform
