// SPDX-License-Identifier: MIT
#pragma once
// A built program run whole by the end-to-end tests: the asset files copied
// into a run directory of the test's own, then the program started there as
// a child process under the headless backend with an input script, its
// standard output and error in out.txt of that directory. The child sees
// only QOX_BACKEND, QOX_SCRIPT and QOX_WAV changed; nothing in the test
// process is.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace program_run {

// Copies the regular files of the asset directory into DIR.
inline void copy_assets(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(QOX_ASSET_DIR))
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
}

// Writes SCRIPT to DIR/run.qs and runs PROGRAM (argv[0] NAME, then ARGS)
// in DIR with it. The speaker is recorded to the file WAV there, or not at
// all when WAV is null. IN_CHILD, when given, runs in the child just before
// the program starts. The program's exit code, or -1 when it did not exit by
// itself.
inline int run(const std::filesystem::path& dir, const char* program, const char* name, const std::string& script,
               const char* wav = nullptr, const std::function<void()>& in_child = {},
               const std::vector<std::string>& args = {}) {
    std::vector<char*> argv{const_cast<char*>(name)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::ofstream(dir / "run.qs", std::ios::binary) << script;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int out = ::creat("out.txt", 0644);
        if (out < 0) ::_exit(126);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("QOX_BACKEND", "headless", 1);
        ::setenv("QOX_SCRIPT", "run.qs", 1);
        if (wav != nullptr)
            ::setenv("QOX_WAV", wav, 1);
        else
            ::unsetenv("QOX_WAV");
        if (in_child) in_child();
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the last run in DIR wrote to its standard output and error.
inline std::string output(const std::filesystem::path& dir) {
    std::ifstream in(dir / "out.txt", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return {bytes.begin(), bytes.end()};
}

}  // namespace program_run
