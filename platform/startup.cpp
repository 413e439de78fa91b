// The process's main: the console's start-up. Reads the options, makes the game's data
// folder (datafolder.h) the working directory, opens the chosen back-end and runs the
// game's main on the console thread "user_main" with the remaining arguments.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "datafolder.h"
#include "pspmoduleinfo.h"
#include "script.h"

namespace {

const char kUsage[] =
    "usage: tumblerwerk [options] [arguments for the game]\n"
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
    "  --help, --version\n";

[[noreturn]] void UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "tumblerwerk: %s%s%s\n%s", what, arg ? " " : "", arg ? arg : "", kUsage);
    std::exit(2);
}

// Options' paths are given relative to where the user stands; the game's working
// directory changes, so they are made absolute first.
std::string Absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

long long ParseCount(const char* option, const char* text, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno || !*text || *end || value < low || value > high) UsageError("bad number for", option);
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

}  // namespace

int main(int argc, char* argv[]) {
    console::Options options;
    std::vector<char*> gameArgs = {argv[0]};
    char cwdBuffer[PATH_MAX];
    std::string cwd = getcwd(cwdBuffer, sizeof cwdBuffer) ? cwdBuffer : ".";

    bool optionsDone = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (optionsDone || arg.rfind("--", 0) != 0) {
            gameArgs.push_back(argv[i]);
            continue;
        }
        std::string value;
        bool hasInline = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasInline = true;
        }
        auto next = [&]() -> std::string {
            if (hasInline) return value;
            if (i + 1 >= argc) UsageError("missing value for", arg.c_str());
            return argv[++i];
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
    if (!options.scriptPath.empty() && !options.headless)
        UsageError("--script drives a headless run; add", "--headless");
    if (!options.scriptPath.empty()) {
        std::vector<console::script::Line> lines;
        std::string error;
        if (!console::script::Load(options.scriptPath, &lines, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    console::DataFolder data = console::FindDataFolder(console::ExecutableFolder(argv[0]), TW_INSTALLED_DATA, TW_DATA_FILES);
    if (!data.found && !data.searched.empty())
        console::Report("start-up", "no game data in %s", data.searched.c_str());
    const std::string& folder = data.path;
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        console::Report("start-up", "cannot enter %s: %s", folder.c_str(), std::strerror(errno));

    const console::Backend* backend = options.headless ? console::HeadlessBackend() : console::WindowBackend();
    if (!backend->open(options)) return options.headless ? 2 : 1;
    if (gameArgs.size() > 19) gameArgs.resize(19);
    int status = console::RunConsole(options, backend, PspUserMain, int(gameArgs.size()), gameArgs.data());
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
