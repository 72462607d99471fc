// SPDX-License-Identifier: MIT
#pragma once
// The program's console: standard output for messages and run-time errors,
// and the text console of text mode 3 (80 columns, 16 colours for text and
// background, cursor positioning, clearing, reading a line or one key).
//
// Where the console goes is its host's business (ConsoleHost):
//   - a terminal: colours and cursor as the standard ANSI/VT sequences,
//     keys read one at a time without echo, a line read with echo and
//     Backspace; characters above ASCII go out in UTF-8 as code page 437
//     shows them (the terminal host decodes what is typed the same way);
//   - anything else (the default: standard output and input as they are):
//     plain lines, no escape sequences. What the text console writes is
//     kept as the current line of an 80-column screen, edited by cursor
//     moves within the line and by clearing, and written out when the line
//     ends, when the cursor leaves the row, when input is read (so a prompt
//     stands before its answer) and when the screen is cleared. A line read
//     is echoed with its line end, as a terminal would show it.
// Both write a line end as "\n".
//
// End of input: read_line gives what came before it (an empty line from
// then on), as the run-time reads a line at the end of a text file;
// read_key, which would wait for ever, ends the program as an input script
// that is used up does (kExitInputExhausted, with a message).
//
// Colours are the 16 text colours, 0 black to 15 white (only the low four
// bits count); columns run 1 to 80 and rows 1 to 25, and positions outside
// are taken as the nearest inside. Setting text mode 3 (the video BIOS)
// clears the screen in the default colours, 7 on 0.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::console {

constexpr int kColumns = 80;  // columns of the text console
constexpr int kRows = 25;  // rows of the text console
constexpr std::size_t kMaxLine = 255;  // a string's length
constexpr uint8_t kDefaultText = 7;  // the text colour after a mode set: light grey
constexpr uint8_t kDefaultBackground = 0;  // the background after a mode set: black

// Where the console's input comes from and what kind of output it takes:
// the terminal or plain standard input and output (see above).
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // Whether the console is a terminal (sequences out, raw keys in).
    virtual bool terminal() const = 0;
    // The next byte of input, -1 at the end of input. Blocks until there.
    virtual int read_byte() = 0;
    // Whether a byte arrives within ms milliseconds: tells a lone Esc from
    // the start of a key's escape sequence.
    virtual bool byte_within(int ms) = 0;
    // Another program is about to use the console (give the terminal its
    // own modes back), and has ended (take it again).
    virtual void hand_over() {}
    // The other program has ended: take the console again.
    virtual void take_back() {}
};

// The next byte of standard input, -1 at its end or on an error; an end
// signal (see start_program) ends the program while it waits, within a few
// milliseconds. For the console's hosts.
int read_input_byte();

// Installs the console's host; null goes back to the default, plain lines
// on the process's standard input and output.
void set_host(std::unique_ptr<ConsoleHost> host);
// Whether the console is a terminal.
bool terminal();

// Standard output: the text as it is, after the text console's pending
// line (flushed at every write).
void write(std::string_view text);
// write of the text and a line end.
void write_line(std::string_view text = {});

// The text console (Crt's TextColor, TextBackground, ClrScr, GotoXY,
// ClrEol, Write, ReadLn, ReadKey).

// The colour (0 to 15) of the text written from now on.
void set_text_color(uint8_t color);
// The background colour (0 to 15) of what is written or cleared from now on.
void set_text_background(uint8_t color);
// Clears the screen in the background colour; the cursor goes to column
// 1, row 1.
void clear_screen();
// Moves the cursor to column 1..80, row 1..25 (outside: the nearest).
void move_cursor(int column, int row);
// Clears from the cursor to the end of its row; the cursor stays.
void clear_to_line_end();
// Writes at the cursor: "\n" ends the line, a character past column 80
// goes to the next line.
void put(std::string_view text);
// At most 255 characters are kept; Enter ends the line.
std::string read_line();
// One key without echo: a character, Enter 13, Backspace 8, Esc 27, or an
// extended key as 0 and then its scan code at the next call.
uint8_t read_key();
// BIOS function 00h set text mode 3 (with the clear that the mode set does).
void text_mode_set();
// The program is about to hand the console to another program and has got
// it back.
void hand_over();
// The console is back from the other program (see hand_over).
void take_back();

// The text console's colours and row, for reading.
struct TextState {
    uint8_t text = kDefaultText;  // the text colour, 0 to 15
    uint8_t background = kDefaultBackground;  // the background colour, 0 to 15
    int row = 1;  // plain lines only: the row of the line being built
};
// The text console's colours and row.
const TextState& text_state();

// The escape sequences of the terminal console, for tests and the host.
std::string color_sequence(uint8_t text, uint8_t background);
// The sequence that moves the terminal's cursor to column, row.
std::string cursor_sequence(int column, int row);

// While capturing, output is kept (and not written to stdout).
// begin_capture empties the kept text; end_capture stops capturing and
// returns it; captured() is the text kept so far, still there after
// end_capture until the next begin_capture.
void begin_capture();
// Stops capturing and returns the text kept.
std::string end_capture();
// The text kept so far.
const std::string& captured();

// Default colours, cursor at the top, no pending line or key, the default
// host. For tests.
void reset();

}  // namespace platform::console
