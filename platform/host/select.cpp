// SPDX-License-Identifier: MIT
#include "platform/host/select.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/dos/runtime.h"
#include "platform/host/end_signals.h"
#include "platform/host/headless/headless_backend.h"
#include "platform/host/script.h"

#ifdef QOX_HAVE_SDL
#include "platform/host/sdl/sdl_backend.h"
#endif
#ifdef __EMSCRIPTEN__
#include "platform/host/web/web_backend.h"
#endif

namespace platform::host {
namespace {

// Chooses the backend a program runs on from its environment variables and installs it.
// select_backend sends some text programs straight to the headless backend; otherwise it takes the
// backend named in the environment or the first available row of kBackends. The create functions
// answer with a BackendSelection: a backend, perhaps with a note, or a null backend with an exit
// code and message. install_backend_from_environment prints the message, exits on a null backend
// and otherwise makes the choice current. For a headless backend it also hooks the exit procedure,
// keeping the previous one in saved_exit for end_recording_at_exit.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which a std::string cannot be built from; unset and
    // empty therefore look the same to the rest of the code.
    return value ? value : "";
}

// Leaves backend null, which is what the callers test for; the exit code counts only in that case.
BackendSelection refuse(int code, std::string message) {
    BackendSelection s;
    s.exit_code = code;
    s.message = std::move(message);
    return s;
}

BackendSelection select_sdl(const BackendEnvironment& env, const std::string& who) {
    // Reached only when QOX_BACKEND names sdl: with it unset, a script makes the headless row win
    // first. The test stands before the build check, so every build gives this answer.
    if (!env.script.empty())
        return refuse(kExitNoBackend, who + ": QOX_SCRIPT is played by the headless backend only; "
                                            "unset QOX_BACKEND or set it to headless.");
#ifdef QOX_HAVE_SDL
    BackendSelection s;
    s.backend = make_sdl_backend(who.c_str(), env.record);
    // The backend has said why on stderr.
    if (!s.backend) return refuse(kExitNoBackend, who + ": the desktop backend cannot run; QOX_SCRIPT=FILE or "
                                                        "QOX_BACKEND=headless runs the program without it.");
    // A note beside a working backend, not a refusal: the program still runs, and the installer
    // prints the line.
    if (!env.wav.empty()) s.message = who + ": QOX_WAV is recorded by the headless backend only; ignored.";
    return s;
#else
    (void)env;
#ifdef QOX_SDL_LEFT_OUT
    const char* why = "it was built without the desktop backend, QOX_WITH_SDL=OFF";
#else
    const char* why = "SDL2's development files were not found when it was built";
#endif
    return refuse(kExitNoBackend, who + ": this build has no desktop backend (" + why + ").\n" + who +
                                      ": set QOX_SCRIPT=FILE to run it from a script.");
#endif
}

BackendSelection select_headless(const BackendEnvironment& env, const std::string& who) {
    InputSequence steps;
    // Refused before the script is read or the WAV file is created, so this refusal touches no
    // file.
    if (!env.record.empty())
        return refuse(kExitNoBackend, who + ": QOX_RECORD records the desktop backend's input only; "
                                            "unset it, or run on the desktop (QOX_BACKEND=sdl).");
    if (!env.script.empty()) {
        Script script = load_script(env.script);
        if (!script.ok()) {
            std::string message;
            // Newlines go between the errors, none after the last, because the installer adds the
            // final one.
            for (const ScriptError& e : script.errors) message += (message.empty() ? "" : "\n") + e.message;
            return refuse(kExitBadScript, message);
        }
        steps = std::move(script.steps);
    }
    // Without a script, steps is empty and scripted is false: a program can run headless with no
    // input at all.
    auto backend = std::make_unique<HeadlessBackend>(
        std::move(steps),
        HeadlessOptions{.polls_per_step = kProgramPollsPerStep,
                        .polls_after_end = kProgramPollsAfterEnd,
                        .scripted = !env.script.empty(),
                        .end_on_recording_failure = true});
    // Comes after the script has loaded, so a bad script is refused before the WAV file is
    // created.
    if (!env.wav.empty()) {
        std::string error;
        if (!backend->record_wav(env.wav, error))
            return refuse(kExitNoBackend, who + ": QOX_WAV=" + env.wav + " cannot be written: " + error + ".");
    }
    BackendSelection s;
    s.backend = std::move(backend);
    return s;
}

// The browser build (scripts/web.sh) runs in a page, which is its display.
#ifdef __EMSCRIPTEN__
constexpr bool kInBrowser = true;
#else
// A constant in every build, so the table keeps its web row and QOX_BACKEND=web gets select_web's
// own message instead of being called unknown.
constexpr bool kInBrowser = false;
#endif

BackendSelection select_web(const BackendEnvironment& env, const std::string& who) {
    if (!env.script.empty())
        return refuse(kExitNoBackend, who + ": QOX_SCRIPT is played by the headless backend only; "
                                            "unset QOX_BACKEND or set it to headless.");
#ifdef __EMSCRIPTEN__
    BackendSelection s;
    s.backend = make_web_backend();
    return s;
#else
    return refuse(kExitNoBackend, who + ": the web backend runs in the browser build only (scripts/web.sh).");
#endif
}

// The backends, in the order they are tried when QOX_BACKEND is unset:
// the first available one in the environment is created.
struct BackendChoice {
    const char* name;  // QOX_BACKEND's value for it
    // Asked only when QOX_BACKEND is unset or empty; a backend chosen by name goes straight to
    // create, which must make its own checks.
    bool (*available)(const BackendEnvironment& env);
    BackendSelection (*create)(const BackendEnvironment& env, const std::string& who);
};

// The order is a rule: headless stands before sdl so that a script wins even when a display is
// there.
constexpr BackendChoice kBackends[] = {
    {"headless", [](const BackendEnvironment& env) { return !env.script.empty(); }, select_headless},
    {"sdl", [](const BackendEnvironment& env) { return env.display; }, select_sdl},
    {"web", [](const BackendEnvironment&) { return kInBrowser; }, select_web},
};

std::string backend_names() {
    std::string names;
    // The separator depends on the position: none before the first name, " or " before the last, a
    // comma between; three rows give "headless, sdl or web".
    for (std::size_t i = 0; i < std::size(kBackends); ++i)
        names += (i == 0 ? "" : i + 1 == std::size(kBackends) ? " or " : ", ") + std::string(kBackends[i].name);
    return names;
}

// The exit procedure found when end_recording_at_exit was hooked; set only for a headless backend.
ExitProc saved_exit = nullptr;

// The recording's end at the program's end, with its exit code.
void end_recording_at_exit() {
    // The earlier procedure goes back first, so this one is no longer installed while the
    // recording is being ended.
    set_exit_proc(saved_exit);
    if (auto* headless = dynamic_cast<HeadlessBackend*>(&backend())) headless->end_recording();
}

}  // namespace

BackendEnvironment BackendEnvironment::from_process() {
    BackendEnvironment env;
    env.backend = variable("QOX_BACKEND");
    env.script = variable("QOX_SCRIPT");
    env.wav = variable("QOX_WAV");
    env.record = variable("QOX_RECORD");
    // A variable that is set but empty counts as no display.
    env.display = !variable("DISPLAY").empty() || !variable("WAYLAND_DISPLAY").empty();
    return env;
}

BackendSelection select_backend(const BackendEnvironment& env, const char* program_name, ProgramKind kind) {
    // A null or empty name becomes "qox", so each message has a prefix and no string is built from
    // null.
    const std::string who = program_name && *program_name ? program_name : "qox";
    const bool text = kind == ProgramKind::kText;
    // Decided ahead of the table, where a display would give a WAV request to sdl, which does not
    // record it, and no display could end in the refusal below.
    if (text && env.backend.empty() && (!env.wav.empty() || !env.display)) return select_headless(env, who);
    if (!env.backend.empty()) {
        for (const BackendChoice& choice : kBackends)
            if (env.backend == choice.name) return choice.create(env, who);
        return refuse(kExitNoBackend,
                      who + ": QOX_BACKEND=" + env.backend + " is not a backend (" + backend_names() + ").");
    }
    // The first available row decides: for a graphics program its refusal is returned as it is,
    // and later rows are not tried.
    for (const BackendChoice& choice : kBackends) {
        if (!choice.available(env)) continue;
        BackendSelection s = choice.create(env, who);
        // A text program wanted the sound card only: it still runs, silently.
        if (!s.backend && text) {
            BackendSelection quiet = select_headless(env, who);
            quiet.message = s.message + "\n" + who + ": running without sound.";
            return quiet;
        }
        return s;
    }
    return refuse(kExitNoBackend,
                  who + ": there is no display to show the program on.\n" + who +
                      ": set QOX_SCRIPT=FILE to run it from an input script, or QOX_BACKEND=headless to run it "
                      "without input, or run it under a display (DISPLAY or WAYLAND_DISPLAY).");
}

void install_backend_from_environment(const char* program_name, ProgramKind kind) {
    BackendSelection s = select_backend(BackendEnvironment::from_process(), program_name, kind);
    // Printed before the exit below, since the message may be the reason for it as well as a mere
    // note.
    if (!s.message.empty()) std::fprintf(stderr, "%s\n", s.message.c_str());
    if (!s.backend) std::exit(s.exit_code);
    // Must come before the cast below, which looks at the installed backend through backend().
    set_backend(std::move(s.backend));
    catch_end_signals();
    // Hooked before the program's own handlers, so it runs after them,
    // last of all: what they sounded is in the recording.
    if (dynamic_cast<HeadlessBackend*>(&backend()) != nullptr) {
        saved_exit = exit_proc();
        set_exit_proc(end_recording_at_exit);
    }
}

}  // namespace platform::host
