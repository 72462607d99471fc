#include "platform/dos/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace platform::dos {
namespace {

int g_last_exit_code = 0;

// Programs run in this process, by their DOS name in expand_path's form.
std::map<std::string, ProgramMain>& registered_programs() {
    static std::map<std::string, ProgramMain> programs;
    return programs;
}

// Runs a registered program as a child would run: what it changes of the
// current drive and directories is undone when it returns.
void run_registered(const ProgramMain& main, const std::vector<std::string>& arguments) {
    const char drive = current_drive();
    std::vector<std::string> dirs;
    for (char d = 'A'; d <= 'Z'; ++d) {
        std::string dir;
        if (!drive_root(d).empty() && current_dir(d, dir) == kOk) dirs.push_back(std::move(dir));
    }
    std::fflush(stdout);
    const int code = main(arguments);
    std::fflush(stdout);
    std::fflush(stderr);
    std::string current;
    for (const std::string& dir : dirs) {
        if (dir.front() == drive) current = dir;
        else change_dir(dir);
    }
    if (!current.empty()) change_dir(current);
    g_last_exit_code = code & 0xFF;  // as a process's status keeps it
}

bool is_drive_variable(std::string_view entry) {
    return entry.starts_with("QOX_CURRENT_DRIVE=") ||
           (entry.size() > 12 && entry.starts_with("QOX_DRIVE_") && entry[11] == '=');
}

// This program's environment with its drives in place of any it was given.
std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (!is_drive_variable(*e)) env.emplace_back(*e);
    }
    for (std::string& drive : drive_environment()) env.push_back(std::move(drive));
    return env;
}

// The host file of the program, or the error that stops it.
Error program_file(std::string_view program, std::string& path) {
    if (program.empty()) return kFileNotFound;  // an unset COMSPEC, say
    if (!program.empty() && program.front() == '/') {
        path = std::string(program);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? kFileNotFound : kPathNotFound;
        return S_ISDIR(st.st_mode) ? kAccessDenied : kOk;
    }
    path = host_path(program);
    if (path.empty()) return kPathNotFound;
    if (directory_exists(program)) return kAccessDenied;
    if (!exists(program)) {
        struct stat st {};
        // A name that exists on the host but is refused: a link leaving its drive.
        return ::lstat(path.c_str(), &st) == 0 ? kAccessDenied : kFileNotFound;
    }
    return kOk;
}

Error error_of_spawn(int err) {
    switch (err) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR: return kPathNotFound;
        case ENOEXEC: return kBadFormat;
        case ENOMEM:
        case EAGAIN: return kNotEnoughMemory;
        default: return kAccessDenied;
    }
}

}  // namespace

std::string get_env(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
}

Error execute(std::string_view program, const std::vector<std::string>& arguments) {
    std::string path;
    if (const Error e = program_file(program, path); e != kOk) return e;
    if (program.front() != '/') {
        const auto& programs = registered_programs();
        if (const auto it = programs.find(expand_path(program)); it != programs.end()) {
            run_registered(it->second, arguments);
            return kOk;
        }
    }

    std::vector<std::string> env = child_environment();
    std::vector<char*> argv, envp;
    argv.push_back(path.data());
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    const int err = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (err != 0) return error_of_spawn(err);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return kOk;
    }
    g_last_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    return kOk;
}

int last_exit_code() { return g_last_exit_code; }

void register_program(std::string_view dos_name, ProgramMain main) {
    const std::string name = expand_path(dos_name);
    if (main) registered_programs()[name] = std::move(main);
    else registered_programs().erase(name);
}

}  // namespace platform::dos
