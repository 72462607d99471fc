// SPDX-License-Identifier: MIT
#include "platform/host/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/bios/mouse_driver.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host/regular_file.h"

namespace platform::host {
namespace {

// Turns script text into a list of input steps and a list of error messages. load_script reads a
// file whole, up to a size limit, and hands it to parse_script, which cuts it into lines and feeds
// them in order to one Parser. Parser::line picks a handler by the command word; the handler
// checks its arguments and then appends steps or records an error in the Script they share. A
// malformed line does not end the parse, so one run can report several mistakes, and the steps of
// the good lines stay in the result beside the errors. Parsing stops early once there are too many
// steps or errors.
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;
constexpr int kMaxWaitPolls = 100'000'000;
constexpr int kMaxSleepMs = 3'600'000;
// Reaching this count stops the parse. A closing message is added on top, so the list holds at
// most 21 entries.
constexpr std::size_t kMaxReportedErrors = 20;

// BIOS codes of the keys a script names.
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanF1 = 59;

struct NamedKey {
    // Must be in lower case: key() lowers the token before comparing.
    std::string_view name;
    KeyStroke key;
};
constexpr NamedKey kNamedKeys[] = {
    {"esc", {27, kScanEsc}},   {"enter", {13, kScanEnter}}, {"tab", {9, kScanTab}},
    {"backspace", {8, kScanBackspace}}, {"space", {32, kScanSpace}},
    // Extended keys: ASCII 0 and the scan code of the grey key.
    {"home", {0, 71}},  {"up", {0, 72}},   {"pgup", {0, 73}}, {"left", {0, 75}}, {"right", {0, 77}},
    {"end", {0, 79}},   {"down", {0, 80}}, {"pgdn", {0, 81}}, {"ins", {0, 82}},  {"del", {0, 83}},
};

// The US layout: the scan code of the key that types each character, with
// or without shift, row by row from the row's first scan code.
struct KeyRow {
    // Scan codes run on by one along a row, so a key's code is this plus its index: 'e', at index
    // 2 of the row from 0x10, has 0x12.
    uint8_t first_scan;
    // Both strings list the same keys in the same order; a character out of place in either would
    // get its neighbour's scan code.
    std::string_view plain, shifted;
};
constexpr KeyRow kKeyRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Searches the unshifted characters only, so a capital letter would find nothing and give 0.
uint8_t scan_code_of_letter(char lower) {
    for (const KeyRow& row : kKeyRows) {
        const std::size_t at = row.plain.find(lower);
        if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + at);
    }
    return 0;
}

// What the BIOS would give along with this ASCII code; 0 for codes no key
// of the layout types.
uint8_t scan_code_of(uint8_t ascii) {
    // These codes come before the Ctrl range because 8, 9, 10 and 13 lie inside it: without this,
    // 13 would be taken for Ctrl+M and get 0x32 instead of Enter's 0x1C.
    switch (ascii) {
        case 27: return kScanEsc;
        case 8: return kScanBackspace;
        case 9: return kScanTab;
        case 13:
        case 10: return kScanEnter;
        case 32: return kScanSpace;
        default: break;
    }
    // Codes 1 to 26 are Ctrl with a letter: 3 becomes 'c', whose scan code is 0x2B + 3 = 0x2E.
    if (ascii >= 1 && ascii <= 26) return scan_code_of_letter(static_cast<char>('a' + ascii - 1));
    const char c = static_cast<char>(ascii);
    for (const KeyRow& row : kKeyRows) {
        std::size_t at = row.plain.find(c);
        // A shifted character has the scan code of its key: '!' is found at index 0 of the first
        // row and gives 0x02, as '1' does.
        if (at == std::string_view::npos) at = row.shifted.find(c);
        if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + at);
    }
    return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A token as it may be shown in a message: printable, and not too long.
std::string quoted(std::string_view token) {
    std::string out = "'";
    for (const char c : token.substr(0, 40)) out += (c >= 32 && c < 127) ? c : '?';
    if (token.size() > 40) out += "...";
    return out + "'";
}

// The tokens are views into s, so they last only as long as the text behind it.
std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_blank(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !is_blank(s[i])) ++i;
        // Trailing blanks leave i equal to start at the end of the text; this keeps them from
        // giving an empty token.
        if (i > start) tokens.push_back(s.substr(start, i - start));
    }
    return tokens;
}

// A '#' at the start or after a blank begins a comment.
std::string_view strip_comment(std::string_view s) {
    // A '#' inside a token stays, so "snap a#1.png" keeps its whole name. To press the '#' key, a
    // script gives its code: key 35.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || is_blank(s[i - 1]))) return s.substr(0, i);
    return s;
}

// Parses the lines of one script. It holds a reference to the Script and a view of the file name,
// so both must outlive it. Handlers check the whole command before adding its first step, so a
// malformed line adds none.
class Parser {
public:
    Parser(Script& script, std::string_view file_name) : script_(script), file_name_(file_name) {}

    // False once parsing has to stop (too many steps or errors).
    bool line(std::string_view text, int line_number);

private:
    void error(const std::string& what);
    // A step beyond the limit is dropped and only flagged, so a handler that adds many steps need
    // not test for it; line() reports the overflow once, after the handler returns.
    void add(InputStep step) {
        if (script_.steps.size() < kMaxScriptSteps) script_.steps.push_back(std::move(step));
        else overflow_ = true;
    }

    // The parsing helpers that return an optional or a bool have already recorded the error when
    // they fail, so callers just return; a second message would count twice towards the error
    // limit.
    std::optional<int> number(std::string_view token, int lo, int hi);
    std::optional<uint8_t> button(const std::vector<std::string_view>& args, std::size_t at);
    std::optional<KeyStroke> key(const std::vector<std::string_view>& args);
    // Reads args[at] and args[at + 1] without checking the size; callers check the argument count
    // first.
    bool point(const std::vector<std::string_view>& args, std::size_t at, int& x, int& y);

    void move(const std::vector<std::string_view>& args);
    void motion(const std::vector<std::string_view>& args);
    void press(const std::vector<std::string_view>& args, bool down);
    void click(const std::vector<std::string_view>& args);
    void drag(const std::vector<std::string_view>& args);
    void key_command(const std::vector<std::string_view>& args);
    void type(std::string_view text);
    void wait(const std::vector<std::string_view>& args);
    void sleep(const std::vector<std::string_view>& args);
    void snap(std::string_view path);

    Script& script_;
    std::string_view file_name_;
    // Set by line() before anything can fail, since error() puts it in the message.
    int line_ = 0;
    // Stays set once raised; line() then returns false and parse_script reads no further.
    bool overflow_ = false;
};

void Parser::error(const std::string& what) {
    script_.errors.push_back({line_, std::string(file_name_) + ":" + std::to_string(line_) + ": " + what});
}

std::optional<int> Parser::number(std::string_view token, int lo, int hi) {
    // Wider than the int returned, so a value such as 3000000000 is compared with the limits
    // before it is narrowed.
    int64_t value = 0;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    // std::from_chars accepts a minus sign but no plus sign, so the plus is skipped here. A lone
    // "+" leaves no digits and is refused below.
    if (!token.empty() && token.front() == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Requiring the end of the token refuses "12x". Too many digits are let through here, so that
    // they are reported as out of range and not as no number.
    if (first == last || end != last || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        error(quoted(token) + " is not a number");
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range || value < lo || value > hi) {
        error(quoted(token) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<uint8_t> Parser::button(const std::vector<std::string_view>& args, std::size_t at) {
    // The button is optional: "click 10 20" and a bare "down" mean the left one.
    if (args.size() <= at) return kButtonLeft;
    const std::string name = lower(args[at]);
    if (name == "left") return kButtonLeft;
    if (name == "right") return kButtonRight;
    if (name == "middle") return kButtonMiddle;
    error("unknown button " + quoted(args[at]) + " (left, right or middle)");
    return std::nullopt;
}

// Stops at the first bad number, so a line gives one message, and sets x and y only when both are
// good.
bool Parser::point(const std::vector<std::string_view>& args, std::size_t at, int& x, int& y) {
    const auto px = number(args[at], kMinCoordinate, kMaxCoordinate);
    if (!px) return false;
    const auto py = number(args[at + 1], kMinCoordinate, kMaxCoordinate);
    if (!py) return false;
    x = *px;
    y = *py;
    return true;
}

std::optional<KeyStroke> Parser::key(const std::vector<std::string_view>& args) {
    const std::string_view token = args[0];
    const std::string name = lower(token);
    // Tested before the general ASCII:SCAN form, which would also match "0:72". Both spellings
    // here give ASCII 0 and need a scan code from 1 to 255: "0:72" and "ext 72" are the same
    // stroke as "up".
    if (name == "ext" || name.starts_with("0:")) {
        std::string_view code = token.substr(name == "ext" ? 3 : 2);
        if (name == "ext") {
            if (args.size() != 2) {
                error("usage: key ext NN");
                return std::nullopt;
            }
            code = args[1];
        } else if (args.size() != 1) {
            error("usage: key 0:NN");
            return std::nullopt;
        }
        const auto scan = number(code, 1, 255);
        if (!scan) return std::nullopt;
        return KeyStroke{0, static_cast<uint8_t>(*scan)};
    }
    if (args.size() != 1) {
        error("usage: key CODE, key ASCII:SCAN, key 0:NN, key ext NN or key NAME");
        return std::nullopt;
    }
    // ASCII:SCAN, both decimal: a keystroke exactly as the BIOS holds it
    // (what a recording writes).
    if (const std::size_t colon = token.find(':'); colon != std::string_view::npos) {
        // The scan code is taken as written, not looked up: "13:28" gives ASCII 13 with 0x1C, the
        // same stroke as "enter".
        const auto ascii = number(token.substr(0, colon), 0, 255);
        if (!ascii) return std::nullopt;
        const auto scan = number(token.substr(colon + 1), 0, 255);
        if (!scan) return std::nullopt;
        return KeyStroke{static_cast<uint8_t>(*ascii), static_cast<uint8_t>(*scan)};
    }
    // A leading digit always means a code, even for a single digit: "key 7" is ASCII 7, while the
    // character '7' is "key 55", whose scan code is 0x02 + 6 = 0x08.
    if (!token.empty() && token.front() >= '0' && token.front() <= '9') {
        const auto ascii = number(token, 0, 255);
        if (!ascii) return std::nullopt;
        if (*ascii == 0) {
            error("ASCII 0 starts an extended key: write key 0:NN or key ext NN");
            return std::nullopt;
        }
        const auto a = static_cast<uint8_t>(*ascii);
        return KeyStroke{a, scan_code_of(a)};
    }
    // One character other than a digit (digits are codes) stands for itself.
    if (token.size() == 1 && token[0] > 32 && token[0] < 127) {
        // Taken from the token and not from the lowered name, so "key A" gives 65 and "key a" 97,
        // both with scan code 0x1E.
        const auto a = static_cast<uint8_t>(token[0]);
        return KeyStroke{a, scan_code_of(a)};
    }
    for (const NamedKey& k : kNamedKeys)
        if (name == k.name) return k.key;
    // The digits must fill the rest of the name, so "f1x" and "f11" fall through to the error. F10
    // gives 59 + 10 - 1 = 68.
    if (name.size() >= 2 && name[0] == 'f') {
        const char* first = name.data() + 1;
        int n = 0;
        const auto [end, ec] = std::from_chars(first, name.data() + name.size(), n);
        if (ec == std::errc{} && end == name.data() + name.size() && n >= 1 && n <= 10)
            return KeyStroke{0, static_cast<uint8_t>(kScanF1 + n - 1)};
    }
    if (name.size() == 6 && name.starts_with("ctrl+") && name[5] >= 'a' && name[5] <= 'z') {
        // Looks up the letter directly because scan_code_of would turn some of these codes into
        // named keys: "ctrl+m" is 13 with 0x32, whereas "key 13" is 13 with Enter's 0x1C.
        return KeyStroke{static_cast<uint8_t>(name[5] - 'a' + 1), scan_code_of_letter(name[5])};
    }
    error("unknown key " + quoted(token) +
          " (a decimal code, 0:NN, ext NN, Esc, Enter, Tab, Backspace, Space, Left, Right, Up, Down, Home, End, "
          "PgUp, PgDn, Ins, Del, F1..F10, Ctrl+A..Ctrl+Z or one character; type for text)");
    return std::nullopt;
}

void Parser::move(const std::vector<std::string_view>& args) {
    int x = 0, y = 0;
    if (args.size() != 2) return error("usage: move X Y");
    if (point(args, 0, x, y)) add(InputStep::move_to(x, y));
}

// The distances go through point(), so they have the same limits as coordinates, -32768 to 32767.
void Parser::motion(const std::vector<std::string_view>& args) {
    int dx = 0, dy = 0;
    if (args.size() != 2) return error("usage: motion DX DY");
    if (point(args, 0, dx, dy)) add(InputStep::move_by(dx, dy));
}

void Parser::press(const std::vector<std::string_view>& args, bool down) {
    if (args.size() > 1) return error(down ? "usage: down [left|right|middle]" : "usage: up [left|right|middle]");
    const auto b = button(args, 0);
    if (b) add(down ? InputStep::button_down(*b) : InputStep::button_up(*b));
}

void Parser::click(const std::vector<std::string_view>& args) {
    int x = 0, y = 0;
    if (args.size() != 2 && args.size() != 3) return error("usage: click X Y [left|right|middle]");
    // Position and button are both checked before the first add, so a bad button name does not
    // leave a lone move behind.
    if (!point(args, 0, x, y)) return;
    const auto b = button(args, 2);
    if (!b) return;
    add(InputStep::move_to(x, y));
    add(InputStep::button_down(*b));
    add(InputStep::button_up(*b));
}

void Parser::drag(const std::vector<std::string_view>& args) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (args.size() != 4 && args.size() != 5) return error("usage: drag X1 Y1 X2 Y2 [left|right|middle]");
    if (!point(args, 0, x1, y1) || !point(args, 2, x2, y2)) return;
    const auto b = button(args, 4);
    if (!b) return;
    add(InputStep::move_to(x1, y1));
    add(InputStep::button_down(*b));
    // Small steps, as a hand moves, so that whatever follows the pointer
    // (a rubber band, a dragged frame) is seen on the way.
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    // The longer axis sets the number of steps, which keeps the shorter one within the step size
    // too.
    const int64_t longest = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    // Rounds up: a drag from 0,0 to 10,3 gives (10 + 3) / 4 = 3 steps, to 3,1, then 6,2, then
    // 10,3. With no distance there are 0 steps, so the loop and its division are skipped and the
    // button goes down and up in place.
    const int64_t steps = (longest + kDragStepPixels - 1) / kDragStepPixels;
    for (int64_t i = 1; i <= steps; ++i) {
        // Each point is worked out from the start and not from the one before, so rounding does
        // not add up and the last step lands exactly on x2, y2.
        add(InputStep::move_to(static_cast<int>(x1 + dx * i / steps), static_cast<int>(y1 + dy * i / steps)));
    }
    add(InputStep::button_up(*b));
}

void Parser::key_command(const std::vector<std::string_view>& args) {
    // key() reads args[0] at once, so an empty list must be stopped here.
    if (args.empty()) return error("usage: key CODE, key ASCII:SCAN, key 0:NN, key ext NN or key NAME");
    if (const auto k = key(args)) add(InputStep::key_stroke(k->ascii, k->scan));
}

void Parser::type(std::string_view text) {
    if (text.empty()) return error("usage: type TEXT");
    // The whole text is checked before any key is added, so a bad character near the end does not
    // leave half the text typed.
    for (const char c : text) {
        if (c < 32 || c > 126) return error("type takes printable ASCII only; use key for other codes");
    }
    for (const char c : text) {
        const auto ascii = static_cast<uint8_t>(c);
        // Shift is not a step of its own: 'A' is one stroke, ASCII 65 with the scan code of the
        // 'a' key.
        add(InputStep::key_stroke(ascii, scan_code_of(ascii)));
    }
}

void Parser::wait(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return error("usage: wait POLLS");
    if (const auto n = number(args[0], 0, kMaxWaitPolls)) add(InputStep::wait(*n));
}

void Parser::sleep(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return error("usage: sleep MILLISECONDS");
    if (const auto ms = number(args[0], 0, kMaxSleepMs)) add(InputStep::sleep(*ms));
}

// Takes the rest of the line and not the split arguments, so a file name may hold blanks.
void Parser::snap(std::string_view path) {
    if (path.empty()) return error("usage: snap FILE.png or snap FILE.pcx");
    if (picture_format(path) == PictureFormat::kUnknown)
        return error("snap " + quoted(path) + ": the name must end in .png or .pcx");
    // A C string ends at a NUL, so a name handed on as one would be cut short and lose the ending
    // checked above.
    if (path.find('\0') != std::string_view::npos) return error("snap: the name holds a NUL character");
    // The path is copied because the view points into the script text, which load_script frees
    // when it returns.
    add(InputStep::snap(std::string(path)));
}

bool Parser::line(std::string_view text, int line_number) {
    line_ = line_number;
    // Lines are cut at '\n' only, so a file with CRLF line ends leaves a '\r' here that would
    // otherwise stick to the last argument or be refused by type.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() == '#') return true;

    std::size_t word_end = 0;
    while (word_end < text.size() && !is_blank(text[word_end])) ++word_end;
    const std::string command = lower(text.substr(0, word_end));
    std::string_view rest = text.substr(word_end);

    if (command == "type") {
        // The text is the rest of the line after one blank, as it stands.
        if (!rest.empty()) rest.remove_prefix(1);
        // Comments and trailing blanks are not stripped here: "type a # b" types all five
        // characters after the first blank.
        type(rest);
    } else {
        // The comment goes first, so that trim also removes the blanks before it; snap takes this
        // text as its file name.
        rest = trim(strip_comment(rest));
        const std::vector<std::string_view> args = split(rest);
        if (command == "move") move(args);
        else if (command == "motion") motion(args);
        else if (command == "down") press(args, true);
        else if (command == "up") press(args, false);
        else if (command == "click") click(args);
        else if (command == "drag") drag(args);
        else if (command == "key") key_command(args);
        else if (command == "wait") wait(args);
        else if (command == "sleep") sleep(args);
        else if (command == "snap") snap(rest);
        else error("unknown command " + quoted(text.substr(0, word_end)) +
                   " (move, motion, down, up, click, drag, key, type, wait, sleep, snap)");
    }
    // Steps up to the limit stay in the script, but the recorded error makes ok() false.
    if (overflow_) {
        error("the script is too long (more than " + std::to_string(kMaxScriptSteps) + " steps)");
        return false;
    }
    if (script_.errors.size() >= kMaxReportedErrors) {
        error("too many errors; the rest of the script was not read");
        return false;
    }
    return true;
}

}  // namespace

Script parse_script(std::string_view text, std::string_view file_name) {
    Script script;
    Parser parser(script, file_name);
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then moves past it and
        // the loop ends. A newline at the very end starts no further line, and empty text gives a
        // script with no steps and no errors.
        if (end == std::string_view::npos) end = text.size();
        if (!parser.line(text.substr(start, end - start), ++number)) break;
        start = end + 1;
    }
    return script;
}

Script load_script(const std::string& path) {
    Script script;
    std::string why;
    std::FILE* file = open_regular_file(path, why);
    if (file == nullptr) {
        script.errors.push_back({0, path + ": cannot read the script: " + why});
        return script;
    }
    std::string text;
    char buffer[65536];
    bool too_long = false;
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending, so text never grows beyond the limit; a file of exactly that
        // size is still accepted.
        if (text.size() + got > kMaxScriptBytes) {
            too_long = true;
            break;
        }
        text.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error. Only the stream can tell them
    // apart, so it is asked before it is closed.
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    // Text read before the error is dropped, since a script cut off midway could still parse and
    // would run only in part.
    if (read_failed) {
        script.errors.push_back({0, path + ": cannot read the script: read error"});
        return script;
    }
    if (too_long) {
        script.errors.push_back(
            {0, path + ": the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB"});
        return script;
    }
    return parse_script(text, path);
}

}  // namespace platform::host
