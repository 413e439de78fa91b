// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the command line (see options.h).
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "host/script.h"
#include "pspmoduleinfo.h"

namespace console::options {

// Turns the program's words into a CommandLine in one pass from left to right, keeping the game's
// own words apart from the console's options. Each option takes or rejects its value through two
// small lambdas, and paths and numbers go through helpers that normalise or range-check them.
// Every refusal runs through one function that fills the error text and yields false, so the
// reader stops at the first mistake. Rules that concern two options wait until the pass is over,
// and the script is loaded last.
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
    "  --speed PERCENT     game speed: 100, 75, 50 or 25 (the sound keeps its pitch)\n"
    "  --cues              trace a \"cue\" line where each sound effect starts\n"
    "  --help, --version\n"
    "An option's value may also follow an equals sign (--scale=2). Exit status: 0 when the\n"
    "game is left through HOME or --max-frames ends the run; 1 when no window can be opened;\n"
    "2 for a bad option, script or output; 3 when an output could not be written.\n";

namespace {

// A refused option: its line, then the usage.
bool Refuse(std::string* error, const std::string& what, const char* arg = nullptr) {
    *error = "tumblerwerk: " + what + (arg ? std::string(" ") + arg : "") + "\n" + kUsage;
    // The constant false lets a caller set the error and leave in one return statement, or use the
    // call as the failing side of a condition.
    return false;
}

// Joining keeps an already absolute path and puts cwd before a relative one: with cwd /home/a,
// "../t.txt" becomes /home/t.txt and /tmp/t.txt stays. The work is on the text alone, so an output
// need not exist yet.
std::string Absolute(const std::string& path, const std::string& cwd) {
    // An empty path means "option not given" to the checks in Read; joined with cwd it would look
    // like a real one.
    if (path.empty()) return path;
    return (std::filesystem::path(cwd) / path).lexically_normal().string();
}

bool ParseCount(const std::string& option, const std::string& text, long long low, long long high, long long* out,
                std::string* error) {
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it. For --max-frames the
    // clamped result, LLONG_MAX, lies within the range, so without this test 99999999999999999999
    // would pass as a count.
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno || text.empty() || *end || value < low || value > high) {
        // LLONG_MAX as the upper bound means "no limit" in the message: --max-frames -1 is told
        // "from 0 up", --scale 65 "from 1 to 64".
        std::string range = high == LLONG_MAX ? "a whole number from " + std::to_string(low) + " up"
                                              : "a whole number from " + std::to_string(low) + " to " +
                                                    std::to_string(high);
        return Refuse(error, option + " takes " + range + ", not", text.empty() ? "\"\"" : text.c_str());
    }
    *out = value;
    return true;
}

}  // namespace

// On false *line may be half filled and must not be used. gameArgs holds argv's own pointers, so
// argv must outlive it.
bool Read(int argc, char* argv[], const std::string& cwd, CommandLine* line, std::string* error) {
    *line = CommandLine();
    Options& options = line->options;
    line->gameArgs = {argv[0]};
    bool optionsDone = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (optionsDone || arg.empty() || arg[0] != '-') {
            // A game word does not end the options: "prog level1 --scale 2 -- --x" gives the game
            // prog, level1 and --x, and still sets the scale.
            line->gameArgs.push_back(argv[i]);
            continue;
        }
        // Before "--" every word that begins with "-" is one of ours: "-h" or "-headless"
        // is refused, never handed to the game by mistake.
        if (arg.rfind("--", 0) != 0)
            return Refuse(error, "unknown option (the game's own arguments follow --):", argv[i]);
        std::string value;
        bool hasInline = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            // Cut at the first "=", so --trace=a=b names the file "a=b"; arg keeps the bare name
            // for the comparisons below.
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasInline = true;
        }
        // The option's value, from after "=" or the next word; false when it has none.
        auto next = [&]() {
            if (!hasInline) {
                if (i + 1 >= argc) return Refuse(error, "missing value for", arg.c_str());
                // Moves the loop's own index, so the value is not read again as an option or a
                // game word.
                value = argv[++i];
            }
            if (value.empty()) return Refuse(error, "empty value for", arg.c_str());
            return true;
        };
        auto flag = [&]() { return !hasInline || Refuse(error, "no value expected for", arg.c_str()); };
        long long count = 0;
        if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            // Returns at once: later words stay unread and the closing checks do not run, but a
            // bad option before it has already been refused.
            line->help = true;
            return true;
        } else if (arg == "--version") {
            line->version = true;
            return true;
        } else if (arg == "--headless") {
            if (!flag()) return false;
            options.headless = true;
        } else if (arg == "--realtime") {
            if (!flag()) return false;
            // Implies headless, so --realtime satisfies --script and rules out --record below.
            options.headless = options.realtime = true;
        } else if (arg == "--fullscreen") {
            if (!flag()) return false;
            options.fullscreen = true;
        } else if (arg == "--cues") {
            if (!flag()) return false;
            options.cues = true;
        } else if (arg == "--speed") {
            if (!next()) return false;
            // Compared as text, so "075" or "+75" is refused although it equals a known speed as a
            // number.
            const auto known = std::find_if(std::begin(kGameSpeeds), std::end(kGameSpeeds),
                                            [&](int speed) { return value == std::to_string(speed); });
            if (known == std::end(kGameSpeeds)) return Refuse(error, "--speed takes 100, 75, 50 or 25, not", value.c_str());
            options.speed = *known;
        } else if (arg == "--script" || arg == "--record" || arg == "--trace" || arg == "--frames" ||
                   arg == "--audio-out") {
            if (!next()) return false;
            std::string path = Absolute(value, cwd);
            if (arg == "--script") options.scriptPath = path;
            else if (arg == "--record") options.recordPath = path;
            else if (arg == "--trace") options.tracePath = path;
            else if (arg == "--frames") options.framesDir = path;
            else options.audioOutPath = path;
        } else if (arg == "--max-frames") {
            // next() must come first, as it fills the value ParseCount reads.
            if (!next() || !ParseCount(arg, value, 0, LLONG_MAX, &count, error)) return false;
            options.maxFrames = count;
        } else if (arg == "--scale") {
            if (!next() || !ParseCount(arg, value, 1, 64, &count, error)) return false;
            // The cast loses nothing, since the value is already between 1 and 64.
            options.scale = int(count);
        } else {
            // Shows the word as typed, because arg has lost any "=value".
            return Refuse(error, "unknown option", argv[i]);
        }
    }
    // Checked after the loop so that the order of the options does not matter.
    if (!options.recordPath.empty() && options.headless)
        return Refuse(error, "--record writes what is played in the window; drop", "--headless");
    if (!options.scriptPath.empty() && !options.headless)
        return Refuse(error, "--script drives a headless run; add", "--headless");
    // Read once, here: a script may come through a pipe (--script /dev/stdin).
    if (!options.scriptPath.empty() && !script::Load(options.scriptPath, &options.script, error)) {
        *error += "\n";
        return false;
    }
    return true;
}

std::string VersionLine() {
    return std::string(module_info.name) + " " + std::to_string(module_info.versionMajor) + "." +
           std::to_string(module_info.versionMinor);
}

}  // namespace console::options
