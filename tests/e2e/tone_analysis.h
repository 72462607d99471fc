// SPDX-License-Identifier: MIT
#pragma once
// The tones in a recording of the speaker: the headless backend's WAV file
// (16-bit PCM) or the raw 32-bit float samples of SDL's disk audio driver,
// cut into tones and silences, each tone's frequency measured over all its
// periods. For the end-to-end runs of the programs that play tones.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tone_analysis {

struct Recording {
    int rate = 0;
    std::vector<float> samples;  // -1 to 1
};

struct Tone {
    double hz = 0;
    double start_ms = 0;
    double length_ms = 0;
    double end_ms() const { return start_ms + length_ms; }
};

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A mono 16-bit PCM WAV file; false, with the reason, otherwise.
inline bool read_wav(const std::filesystem::path& path, Recording& out, std::string& error) {
    const std::vector<uint8_t> b = file_bytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = path.string() + " is not a WAV file";
        return false;
    }
    bool have_format = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        const std::size_t end = std::min<std::size_t>(b.size(), body + size);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            const int format = b[body] | b[body + 1] << 8, channels = b[body + 2] | b[body + 3] << 8;
            const int bits = b[body + 14] | b[body + 15] << 8;
            if (format != 1 || channels != 1 || bits != 16) {
                error = path.string() + " is not mono 16-bit PCM";
                return false;
            }
            out.rate = static_cast<int>(le32(b, body + 4));
            have_format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && have_format) {
            for (std::size_t i = body; i + 1 < end; i += 2)
                out.samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8) / 32768.0f);
            return true;
        }
        at = body + size + (size & 1);
    }
    error = path.string() + " has no format and data chunks";
    return false;
}

// Raw native 32-bit float mono samples at the given rate.
inline Recording read_raw_float(const std::filesystem::path& path, int rate) {
    const std::vector<uint8_t> b = file_bytes(path);
    Recording r;
    r.rate = rate;
    r.samples.resize(b.size() / sizeof(float));
    if (!r.samples.empty()) std::memcpy(r.samples.data(), b.data(), r.samples.size() * sizeof(float));
    return r;
}

// Tones in order. A silence is a run of at least 2 ms of samples within
// `quiet` of zero; between silences, the periods (rising edge to rising
// edge) are grouped while each stays within 2 samples or 10% of the group's
// mean, so a change of pitch without a pause starts a new tone. Groups of
// fewer than 3 periods (the joins) are left out, and neighbours of the
// same pitch (within 1%) are joined.
inline std::vector<Tone> tones(const Recording& rec, float quiet = 0.01f) {
    std::vector<Tone> found;
    if (rec.rate <= 0) return found;
    const double ms_per_sample = 1000.0 / rec.rate;
    const std::size_t min_silence = static_cast<std::size_t>(rec.rate / 500);
    const auto& s = rec.samples;

    const auto measure = [&](std::size_t from, std::size_t to) {
        std::vector<std::size_t> edges;
        int sign = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (std::fabs(s[i]) < quiet) continue;
            const int now = s[i] > 0 ? 1 : -1;
            if (sign < 0 && now > 0) edges.push_back(i);
            sign = now;
        }
        std::size_t group_start = 0;  // index into edges
        const auto close_group = [&](std::size_t last) {
            const std::size_t periods = last - group_start;
            if (periods >= 3) {
                const double samples = static_cast<double>(edges[last] - edges[group_start]);
                const Tone t{rec.rate * static_cast<double>(periods) / samples,
                             static_cast<double>(edges[group_start]) * ms_per_sample, samples * ms_per_sample};
                if (!found.empty() && std::fabs(found.back().hz - t.hz) < 0.01 * t.hz &&
                    t.start_ms - found.back().end_ms() < 2 * 1000.0 / t.hz) {
                    Tone& prev = found.back();
                    prev.hz = (prev.hz * prev.length_ms + t.hz * t.length_ms) / (prev.length_ms + t.length_ms);
                    prev.length_ms = t.end_ms() - prev.start_ms;
                } else {
                    found.push_back(t);
                }
            }
            group_start = last;
        };
        for (std::size_t k = 1; k < edges.size(); ++k) {
            const double period = static_cast<double>(edges[k] - edges[k - 1]);
            const std::size_t before = k - 1 - group_start;  // periods in the group so far
            const double mean =
                before > 0 ? static_cast<double>(edges[k - 1] - edges[group_start]) / static_cast<double>(before) : period;
            if (std::fabs(period - mean) > std::max(2.0, 0.1 * mean)) close_group(k - 1);
        }
        if (!edges.empty()) close_group(edges.size() - 1);
    };

    std::size_t run_start = 0, quiet_run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) < quiet) {
            if (++quiet_run == min_silence) {
                if (i + 1 - quiet_run > run_start) measure(run_start, i + 1 - quiet_run);
            }
            continue;
        }
        if (quiet_run >= min_silence) run_start = i;
        quiet_run = 0;
    }
    if (quiet_run < min_silence && s.size() > run_start) measure(run_start, s.size());
    return found;
}

inline double length_ms(const Recording& rec) {
    return rec.rate > 0 ? 1000.0 * static_cast<double>(rec.samples.size()) / rec.rate : 0;
}

inline std::string describe(const std::vector<Tone>& ts) {
    std::ostringstream out;
    for (const Tone& t : ts) out << " " << t.hz << " Hz at " << t.start_ms << " ms for " << t.length_ms << " ms;";
    return ts.empty() ? " none" : out.str();
}

}  // namespace tone_analysis
