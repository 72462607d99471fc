// SPDX-License-Identifier: MIT
#include "platform/dos/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/hardware/host_link.h"

extern char** environ;

namespace platform::dos {
namespace {

int g_last_exit_code = 0;
// The process group of the child being waited for, 0 when none: read by
// kill_running_program from a signal handler.
volatile sig_atomic_t g_running_group = 0;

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
    // A directory the child removed stays left; there is nothing to go back to.
    std::string current;
    for (const std::string& dir : dirs) {
        if (dir.front() == drive) current = dir;
        else (void)change_dir(dir);
    }
    if (!current.empty()) (void)change_dir(current);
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

bool catches_end_signals() {
    struct sigaction action {};
    return ::sigaction(SIGTERM, nullptr, &action) == 0 && action.sa_handler != SIG_DFL &&
           action.sa_handler != SIG_IGN;
}

// waitpid without waiting: the child when it has ended (status set), 0
// while it runs, -1 when it cannot be waited for.
pid_t reap(pid_t child, int& status) {
    pid_t done = 0;
    do {
        done = ::waitpid(child, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    return done;
}

// Whether a process of the group is left, its ended members reaped first:
// those this program adopted (see adopt_orphans) are its children then.
bool group_alive(pid_t group) {
    int status = 0;
    while (::waitpid(-group, &status, WNOHANG) > 0) {
    }
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

// The programs a child started are this program's children once the child
// ended, not init's: so the end of a group can be waited for, and none is
// left a zombie that still counts as the group's.
void adopt_orphans() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

// Waits for the child, looking at the end flag every few milliseconds: a
// signal for this program is passed on to the child's own process group,
// which gets kChildGrace to end before the whole group is killed, so that
// no program it started outlives it, also one that ignores the signal
// while the child itself ended at once. After a signal the wait lasts
// until the group is gone. False when the child cannot be waited for.
bool wait_for(pid_t child, int& status, bool own_group) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPoll = std::chrono::milliseconds(2);
    constexpr auto kChildGrace = std::chrono::milliseconds(500);
    // A group member killed hard is gone within this; one that is not (a
    // process stuck in the kernel) is not waited for longer.
    constexpr auto kKillWait = std::chrono::milliseconds(500);
    enum class Ending { kNo, kSignalled, kKilled } ending = Ending::kNo;
    Clock::time_point deadline{};
    bool waited = false;
    for (;;) {
        if (!waited) {
            const pid_t done = reap(child, status);
            if (done < 0) return false;
            waited = done == child;
        }
        if (waited && ending == Ending::kNo && (!own_group || host::pending_end_signal() == 0)) return true;
        if (waited && !group_alive(child)) return true;
        const int signal_number = host::pending_end_signal();
        if (!own_group) {
            // Nothing to pass on: the signals are the system's.
        } else if (ending == Ending::kNo && signal_number != 0) {
            ::kill(-child, signal_number);
            ending = Ending::kSignalled;
            deadline = Clock::now() + kChildGrace;
        } else if (ending == Ending::kSignalled && Clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            ending = Ending::kKilled;
            deadline = Clock::now() + kKillWait;
        } else if (ending == Ending::kKilled && waited && Clock::now() > deadline) {
            return true;
        }
        std::this_thread::sleep_for(kPoll);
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

    // A program that ends on signals itself gives the child, and what that
    // starts, a process group of their own: an end signal reaches all of
    // them once, passed on by this program, and a key on the terminal
    // signals this program alone. One that leaves signals to the system
    // shares its group, so that what ends it ends its child too.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    const bool own_group = catches_end_signals();
    // The file size limit's signal, which this program ignores, is the
    // child's own affair again.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
        adopt_orphans();
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&attributes, 0);
    }
    ::posix_spawnattr_setflags(&attributes, flags);
    pid_t child = 0;
    const int err = ::posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (err != 0) return error_of_spawn(err);
    g_running_group = own_group ? child : 0;
    int status = 0;
    const bool waited = wait_for(child, status, own_group);
    g_running_group = 0;
    if (!waited) return kOk;
    g_last_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
    // An end signal while it ran ends this program too, after the child:
    // nothing runs after it.
    host::act_on_end_signal();
    return kOk;
}

int last_exit_code() { return g_last_exit_code; }

void kill_running_program() {
    if (const pid_t group = g_running_group; group > 0) ::kill(-group, SIGKILL);
}

void register_program(std::string_view dos_name, ProgramMain main) {
    const std::string name = expand_path(dos_name);
    if (main) registered_programs()[name] = std::move(main);
    else registered_programs().erase(name);
}

}  // namespace platform::dos
