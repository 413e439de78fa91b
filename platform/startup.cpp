// SPDX-License-Identifier: GPL-2.0-or-later
// The process's main: the console's start-up. Reads the options, makes the game's data
// folder (datafolder.h) the working directory, opens the outputs and the chosen
// back-end and runs the game's main on the console thread "user_main" with the
// remaining arguments.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "host/backend.h"
#include "datafolder.h"
#include "leave.h"
#include "pspmoduleinfo.h"
#include "script.h"

namespace {

const char kUsage[] =
    "usage: tumblerwerk [options] [--] [arguments for the game]\n"
    "  --headless          no window and no sound device; virtual clock unless --realtime\n"
    "  --realtime          headless, but paced by the wall clock\n"
    "  --script FILE       controller input for a headless run: each line \"FRAME BUTTON...\"\n"
    "                      holds those buttons from vertical blank FRAME on; \"-\" holds none;\n"
    "                      START UP DOWN LEFT RIGHT CROSS CIRCLE SQUARE TRIANGLE L R SELECT HOME;\n"
    "                      \"#\" starts a comment\n"
    "  --max-frames N      end the run after N vertical blanks, exit status 0\n"
    "  --trace FILE        write the console's events, one a line\n"
    "  --frames DIR        write every frame shown as DIR/NNNNNN.png\n"
    "  --audio-out FILE    write the mixed audio output as a 16-bit stereo 44100 Hz WAV\n"
    "  --scale N           window size, N times 480 x 272 (default: the largest that fits)\n"
    "  --fullscreen        start in full screen (Alt+Enter or F11 toggles)\n"
    "  --record FILE       write the buttons of a windowed game as a script for --script\n"
    "  --help, --version\n"
    "An option's value may also follow an equals sign (--scale=2). Exit status: 0 when the\n"
    "game is left through HOME or --max-frames ends the run; 1 when no window can be opened;\n"
    "2 for a bad option, script or output; 3 when an output could not be written.\n";

[[noreturn]] void UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "tumblerwerk: %s%s%s\n%s", what, arg ? " " : "", arg ? arg : "", kUsage);
    std::exit(2);
}

// Options' paths are given relative to where the user stands; the game's working
// directory changes, so they are made absolute first.
std::string Absolute(const std::string& path, const std::string& cwd) {
    if (path.empty()) return path;
    return (std::filesystem::path(cwd) / path).lexically_normal().string();
}

long long ParseCount(const char* option, const char* text, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno || !*text || *end || value < low || value > high) {
        std::string range = high == LLONG_MAX ? "a whole number from " + std::to_string(low) + " up"
                                              : "a whole number from " + std::to_string(low) + " to " +
                                                    std::to_string(high);
        std::string what = std::string(option) + " takes " + range + ", not";
        UsageError(what.c_str(), *text ? text : "\"\"");
    }
    return value;
}

// The files whose presence marks the game's data folder (':'-separated) and the
// installed data folder relative to the installed executable; the build sets both.
#ifndef TW_DATA_FILES
#define TW_DATA_FILES ""
#endif
#ifndef TW_INSTALLED_DATA
#define TW_INSTALLED_DATA ""
#endif

// Standard input, output and error closed by whoever started us are opened on
// /dev/null, before anything else opens a file: an output file must never become
// descriptor 1 or 2 (and receive the text meant for a terminal), and a file read
// through descriptor 0 is a file like any other.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);  // cannot happen: the lowest is free
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    OpenClosedStandardStreams();
    console::Options options;
    std::vector<char*> gameArgs = {argv[0]};
    char cwdBuffer[PATH_MAX];
    std::string cwd = getcwd(cwdBuffer, sizeof cwdBuffer) ? cwdBuffer : ".";

    bool optionsDone = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-') {
            gameArgs.push_back(argv[i]);
            continue;
        }
        // Before "--" every word that begins with "-" is one of ours: "-h" or "-headless"
        // is refused, never handed to the game by mistake.
        if (arg.rfind("--", 0) != 0) UsageError("unknown option (the game's own arguments follow --):", argv[i]);
        std::string value;
        bool hasInline = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasInline = true;
        }
        auto next = [&]() -> std::string {
            if (!hasInline) {
                if (i + 1 >= argc) UsageError("missing value for", arg.c_str());
                value = argv[++i];
            }
            if (value.empty()) UsageError("empty value for", arg.c_str());
            return value;
        };
        auto flag = [&]() {
            if (hasInline) UsageError("no value expected for", arg.c_str());
        };
        if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%s %d.%d\n", module_info.name, module_info.versionMajor, module_info.versionMinor);
            return 0;
        } else if (arg == "--headless") {
            flag();
            options.headless = true;
        } else if (arg == "--realtime") {
            flag();
            options.headless = options.realtime = true;
        } else if (arg == "--fullscreen") {
            flag();
            options.fullscreen = true;
        } else if (arg == "--script") {
            options.scriptPath = Absolute(next(), cwd);
        } else if (arg == "--record") {
            options.recordPath = Absolute(next(), cwd);
        } else if (arg == "--trace") {
            options.tracePath = Absolute(next(), cwd);
        } else if (arg == "--frames") {
            options.framesDir = Absolute(next(), cwd);
        } else if (arg == "--audio-out") {
            options.audioOutPath = Absolute(next(), cwd);
        } else if (arg == "--max-frames") {
            std::string v = next();
            options.maxFrames = ParseCount("--max-frames", v.c_str(), 0, LLONG_MAX);
        } else if (arg == "--scale") {
            std::string v = next();
            options.scale = int(ParseCount("--scale", v.c_str(), 1, 64));
        } else {
            UsageError("unknown option", argv[i]);
        }
    }
    if (!options.recordPath.empty() && options.headless)
        UsageError("--record writes what is played in the window; drop", "--headless");
    if (!options.scriptPath.empty() && !options.headless)
        UsageError("--script drives a headless run; add", "--headless");
    // Read once, here: a script may come through a pipe (--script /dev/stdin).
    if (!options.scriptPath.empty()) {
        std::string error;
        if (!console::script::Load(options.scriptPath, &options.script, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    console::leave::Install();
    if (!console::capture::Open(options)) return 2;
    if (options.headless && options.scriptPath.empty() && options.maxFrames < 0)
        console::Report("headless", "no --script and no --max-frames: the run goes on until HOME (Ctrl+C, or a "
                                    "TERM signal, leaves as HOME does)");

    console::DataFolder data = console::FindDataFolder(console::ExecutableFolder(argv[0]), TW_INSTALLED_DATA, TW_DATA_FILES);
    if (!data.found && !data.searched.empty())
        console::Report("start-up", "no game data in %s", data.searched.c_str());
    const std::string& folder = data.path;
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        console::Report("start-up", "cannot enter %s: %s", folder.c_str(), std::strerror(errno));

    const console::Backend* backend = options.headless ? console::HeadlessBackend() : console::WindowBackend();
    if (!backend->open(options)) {
        console::capture::Close();
        return options.headless ? 2 : 1;
    }
    if (gameArgs.size() > 19) gameArgs.resize(19);
    int status = console::RunConsole(options, backend, PspUserMain, int(gameArgs.size()), gameArgs.data());
    if (console::capture::Failed()) status = 3;  // an output could not be written (already said)
    std::fflush(stdout);
    std::fflush(stderr);
    if (status == 0 && console::leave::ResetRequested()) {
        // The power cycle: the same program with the same arguments, so the game starts
        // from its first instruction with none of its memory kept.
        execv("/proc/self/exe", argv);
        console::Report("start-up", "cannot start the game again: %s", std::strerror(errno));
    }
    return status;
}
