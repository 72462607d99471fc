// SPDX-License-Identifier: MIT
// mkfont: builds BITMAPS.FNT from console fonts (PSF1 or PSF2, plain or
// gzip-compressed, 8 pixels wide or narrower).
//
//   mkfont --recipe FILE --fonts DIR [--fonts DIR]... --output FILE [--quiet]
//
// The recipe has one line per font record, in file order: the glyph height,
// then the source fonts in order of preference ('#' starts a comment). Every
// glyph of code page 437 comes from the first source that has its Unicode
// character, else from the first that has a look-alike of it (cp437.h), else
// it is the fallback glyph: the first source's replacement character U+FFFD
// or, without one, a hollow box, so that a missing glyph shows. A source is
// found in the --fonts directories as NAME, NAME.psf.gz or NAME.psf; one
// without a Unicode table names its code page after a colon (NAME:cp737).
//
// The output depends on the recipe and the source files only, so a build
// regenerates the same bytes.

#include <fcntl.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/regular_file.h"
#include "tools/tool_options.h"
#include "tools/cp437.h"
#include "tools/tool_main.h"

namespace {

constexpr std::size_t kRecordSize = 5126;
constexpr std::size_t kHeaderSize = 6;
constexpr int kMaxHeight = 20;

struct SourceFont {
    std::string name;
    int height = 0;
    std::size_t glyph_count = 0;
    std::vector<uint8_t> rows;  // glyph_count * height bytes, bit 7 = leftmost column
    std::map<char32_t, std::size_t> glyph_of;

    std::optional<std::size_t> find(char32_t c) const {
        const auto it = glyph_of.find(c);
        if (it == glyph_of.end()) return std::nullopt;
        return it->second;
    }
    const uint8_t* glyph(std::size_t index) const { return rows.data() + index * static_cast<std::size_t>(height); }
};

struct Recipe {
    int height = 0;
    std::vector<std::string> sources;  // NAME or NAME:codepage
};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "mkfont: %s\n", message.c_str());
    std::exit(1);
}

// The file opened the way the programs open what a user names: a regular
// file only, without waiting on a FIFO.
std::FILE* open_input(const std::filesystem::path& path) {
    std::string why;
    std::FILE* file = platform::host::open_regular_file(path.string(), why);
    if (file == nullptr) die(path.string() + ": " + why);
    return file;
}

std::vector<uint8_t> read_maybe_gzipped(const std::filesystem::path& path) {
    std::FILE* input = open_input(path);
    gzFile file = gzdopen(::fcntl(::fileno(input), F_DUPFD_CLOEXEC, 0), "rb");
    std::fclose(input);
    if (!file) die("cannot open " + path.string());
    std::vector<uint8_t> data;
    std::array<uint8_t, 65536> buffer{};
    int n;
    while ((n = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        data.insert(data.end(), buffer.begin(), buffer.begin() + n);
    const bool failed = n < 0;
    gzclose(file);
    if (failed) die("cannot read " + path.string());
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

void add_mapping(SourceFont& font, char32_t c, std::size_t glyph) {
    // The first glyph listed for a character is the font's own choice.
    font.glyph_of.emplace(c, glyph);
}

// PSF1: magic 36 04, mode, height; 256 or 512 glyphs of one byte per row;
// the table lists, per glyph, 16-bit characters ended by FFFF, with
// sequences of several characters (after FFFE) that we do not use.
void parse_psf1(SourceFont& font, const std::vector<uint8_t>& d) {
    const uint8_t mode = d[2];
    font.height = d[3];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    const std::size_t glyph_bytes = font.glyph_count * static_cast<std::size_t>(font.height);
    if (d.size() < 4 + glyph_bytes) die(font.name + ": file ends inside the glyphs");
    font.rows.assign(d.begin() + 4, d.begin() + 4 + static_cast<std::ptrdiff_t>(glyph_bytes));
    if (!(mode & 0x02)) return;
    std::size_t at = 4 + glyph_bytes;
    for (std::size_t glyph = 0; glyph < font.glyph_count && at + 1 < d.size(); ++glyph) {
        bool in_sequence = false;
        while (at + 1 < d.size()) {
            const char32_t value = d[at] | char32_t{d[at + 1]} << 8;
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE) in_sequence = true;
            else if (!in_sequence) add_mapping(font, value, glyph);
        }
    }
}

// PSF2: a 32-byte header (magic 72 B5 4A 86); rows of (width + 7) / 8 bytes;
// the table lists, per glyph, UTF-8 characters ended by FF, sequences after FE.
void parse_psf2(SourceFont& font, const std::vector<uint8_t>& d) {
    if (d.size() < 32) die(font.name + ": short header");
    const uint32_t header_size = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
    const uint32_t bytes_per_glyph = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    if (width == 0 || width > 8) die(font.name + ": glyphs are " + std::to_string(width) + " pixels wide, not 8");
    if (height == 0 || height > 64 || count == 0 || count > 65536 || bytes_per_glyph != height)
        die(font.name + ": unexpected header");
    font.height = static_cast<int>(height);
    font.glyph_count = count;
    const std::size_t glyph_bytes = std::size_t{count} * height;
    if (header_size < 32 || d.size() < header_size || d.size() - header_size < glyph_bytes)
        die(font.name + ": file ends inside the glyphs");
    font.rows.assign(d.begin() + header_size, d.begin() + static_cast<std::ptrdiff_t>(header_size + glyph_bytes));
    if (!(flags & 0x01)) return;
    const std::string_view table(reinterpret_cast<const char*>(d.data()) + header_size + glyph_bytes,
                                 d.size() - header_size - glyph_bytes);
    std::size_t at = 0;
    for (std::size_t glyph = 0; glyph < font.glyph_count && at < table.size(); ++glyph) {
        bool in_sequence = false;
        while (at < table.size()) {
            const auto byte = static_cast<uint8_t>(table[at]);
            if (byte == 0xFF) {
                ++at;
                break;
            }
            if (byte == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            const char32_t c = fonttools::next_utf8(table, at);
            if (!in_sequence) add_mapping(font, c, glyph);
        }
    }
}

SourceFont load_source(const std::string& source, const std::vector<std::filesystem::path>& dirs) {
    const std::size_t colon = source.find(':');
    SourceFont font;
    font.name = source.substr(0, colon);
    const std::string code_page = colon == std::string::npos ? "" : source.substr(colon + 1);

    std::optional<std::filesystem::path> path;
    for (const auto& dir : dirs)
        for (const char* suffix : {"", ".psf.gz", ".psf"}) {
            const auto candidate = dir / (font.name + suffix);
            if (!path && std::filesystem::is_regular_file(candidate)) path = candidate;
        }
    if (!path) die("source font " + font.name + " not found (install the packages scripts/setup.sh lists)");

    const std::vector<uint8_t> d = read_maybe_gzipped(*path);
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04)
        parse_psf1(font, d);
    else if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86)
        parse_psf2(font, d);
    else
        die(font.name + ": not a PSF font");

    if (!code_page.empty()) {
        if (!font.glyph_of.empty()) die(font.name + ": has a Unicode table; name no code page");
        const std::array<char32_t, 256>* page = code_page == "cp437"   ? &fonttools::kCp437
                                                : code_page == "cp737" ? &fonttools::kCp737
                                                                       : nullptr;
        if (!page) die(font.name + ": unknown code page " + code_page);
        for (std::size_t i = 0; i < 256 && i < font.glyph_count; ++i) add_mapping(font, (*page)[i], i);
    } else if (font.glyph_of.empty()) {
        die(font.name + ": no Unicode table; name its code page (NAME:cp437 or NAME:cp737)");
    }
    return font;
}

// A recipe is a few lines; anything longer is no recipe.
constexpr std::size_t kMostRecipeBytes = 1 << 20;

std::vector<Recipe> read_recipe(const std::filesystem::path& path) {
    std::FILE* file = open_input(path);
    std::string text(kMostRecipeBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) die("cannot read recipe " + path.string());
    if (text.size() > kMostRecipeBytes) die(path.string() + ": larger than 1 MB, no recipe");
    std::istringstream in(text);
    std::vector<Recipe> records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Recipe r;
        if (!(words >> r.height)) {
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                die(path.string() + ":" + std::to_string(number) + ": expected a glyph height");
            continue;
        }
        for (std::string source; words >> source;) r.sources.push_back(source);
        if (r.height < 1 || r.height > kMaxHeight || r.sources.empty())
            die(path.string() + ":" + std::to_string(number) + ": a height of 1 to 20 and at least one source");
        records.push_back(std::move(r));
    }
    if (records.empty() || records.size() > 61) die("a recipe has 1 to 61 records");
    return records;
}

std::string hex(int byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// One record: header, glyphs in code page 437 order, zeros after them.
std::vector<uint8_t> build_record(const Recipe& recipe, const std::vector<SourceFont>& sources, bool quiet) {
    const auto height = static_cast<std::size_t>(recipe.height);
    std::vector<uint8_t> record(kRecordSize, 0);
    record[4] = static_cast<uint8_t>(recipe.height);
    for (const SourceFont& s : sources)
        if (s.height != recipe.height)
            die(s.name + " is " + std::to_string(s.height) + " rows high, the record " + std::to_string(recipe.height));

    std::vector<uint8_t> fallback(height, 0);
    if (const auto replacement = sources.front().find(0xFFFD)) {
        std::memcpy(fallback.data(), sources.front().glyph(*replacement), height);
    } else {
        for (std::size_t r = 1; r + 1 < height; ++r) fallback[r] = 0x42;
        fallback[1] = fallback[height - 2] = 0x7E;
    }

    std::string look_alike_list, fallback_list;
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t c = fonttools::kCp437[static_cast<std::size_t>(byte)];
        const uint8_t* glyph = nullptr;
        bool look_alike = false;
        for (const SourceFont& s : sources) {
            if (const auto g = s.find(c)) {
                glyph = s.glyph(*g);
                break;
            }
            for (const char32_t alike : fonttools::look_alikes(c))
                if (const auto g = s.find(alike)) {
                    glyph = s.glyph(*g);
                    look_alike = true;
                    break;
                }
            if (glyph) break;
        }
        if (look_alike) look_alike_list += " " + hex(byte);
        if (!glyph) {
            glyph = fallback.data();
            fallback_list += " " + hex(byte);
        }
        std::memcpy(record.data() + kHeaderSize + static_cast<std::size_t>(byte) * height, glyph, height);
    }
    if (!quiet) {
        std::printf("8x%-2d from %s", recipe.height, recipe.sources.front().c_str());
        if (recipe.sources.size() > 1) std::printf(" (+%zu)", recipe.sources.size() - 1);
        std::printf("; look-alikes:%s; fallback glyph:%s\n", look_alike_list.empty() ? " none" : look_alike_list.c_str(),
                    fallback_list.empty() ? " none" : fallback_list.c_str());
    }
    return record;
}

void usage() {
    die("usage: mkfont --recipe FILE --fonts DIR [--fonts DIR]... --output FILE [--quiet]");
}

}  // namespace

static int run(int argc, char** argv) {
    qox_tools::standard_options(argc, argv,
        "usage: mkfont --recipe FILE --fonts DIR [--fonts DIR]... --output FILE [--quiet]\n"
        "Builds the font file BITMAPS.FNT from Linux console fonts (PSF, gzipped or\n"
        "not) as the recipe says: which fonts, at which heights, with which look-alike\n"
        "and fallback glyphs. The fonts are looked for in each --fonts directory.\n");
    std::filesystem::path recipe_path, output;
    std::vector<std::filesystem::path> dirs;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        if (arg == "--recipe") recipe_path = argv[++i];
        else if (arg == "--fonts") dirs.emplace_back(argv[++i]);
        else if (arg == "--output") output = argv[++i];
        else usage();
    }
    if (recipe_path.empty() || output.empty() || dirs.empty()) usage();

    std::vector<uint8_t> file;
    int number = 1;
    for (const Recipe& recipe : read_recipe(recipe_path)) {
        std::vector<SourceFont> sources;
        for (const std::string& source : recipe.sources) sources.push_back(load_source(source, dirs));
        if (!quiet) std::printf("font %2d: ", number);
        const std::vector<uint8_t> record = build_record(recipe, sources, quiet);
        file.insert(file.end(), record.begin(), record.end());
        ++number;
    }

    // Written beside the target and renamed, so that an interrupted build
    // leaves no half file that looks complete.
    const std::filesystem::path partial = output.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) die("cannot write " + partial.string());
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) die("cannot write " + output.string() + ": " + error.message());
    return 0;
}

int main(int argc, char** argv) {
    return qox_tools::guarded_main("mkfont", [&] { return run(argc, argv); });
}
