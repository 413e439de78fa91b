// SPDX-License-Identifier: GPL-2.0-or-later
// The command line read without the executable (options.h): argument lists with the
// options and game's arguments they give, or the one line (with the usage after a
// refused option) they are refused with; the usage and the version line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options.h"
#include "pspmoduleinfo.h"
#include "test_files.h"

// The record --version reads: this test program's own.
PSP_MODULE_INFO("OptionsTest", 0, 3, 14);

namespace {

using console::options::CommandLine;

// The folder relative paths start from ("DIR" in the tables), with a script that
// holds START at blank 0 and nothing from 30 on, one with a bad second line, and a
// folder; removed when the program ends.
const std::string& Folder() {
    static const struct Made {
        std::string dir = support::ScratchDir();
        Made() {
            std::ofstream(dir + "/play.script") << "0 START\n30 -\n";
            std::ofstream(dir + "/bad.script") << "0 START\n10 JUMP\n";
            std::filesystem::create_directory(dir + "/folder");
        }
        ~Made() { std::filesystem::remove_all(dir); }
    } made;
    return made.dir;
}

std::string WithFolder(std::string text) {
    for (size_t at = 0; (at = text.find("DIR", at)) != std::string::npos; at += Folder().size())
        text.replace(at, 3, Folder());
    return text;
}

struct Outcome {
    bool accepted = false;
    CommandLine line;
    std::string error;
    std::vector<std::string> words;  // argv as handed over, the program's name first
    std::vector<char*> argv;
};

// Reads "tumblerwerk" and the arguments (DIR replaced) with the folder as the
// working directory.
void Read(const std::vector<std::string>& args, Outcome* out) {
    out->words = {"tumblerwerk"};
    for (const std::string& a : args) out->words.push_back(WithFolder(a));
    for (std::string& w : out->words) out->argv.push_back(w.data());
    out->argv.push_back(nullptr);
    out->accepted = console::options::Read(int(out->words.size()), out->argv.data(), Folder(), &out->line, &out->error);
}

// What a command line holds besides the defaults, in one line: "headless scale=2
// trace=PATH game "a" "b"" (the script with its lines as BLANK:BUTTONS).
std::string Describe(const CommandLine& line) {
    const console::Options& o = line.options;
    std::vector<std::string> parts;
    auto add = [&](bool set, const std::string& part) {
        if (set) parts.push_back(part);
    };
    add(o.headless, "headless");
    add(o.realtime, "realtime");
    add(o.fullscreen, "fullscreen");
    add(o.cues, "cues");
    add(o.speed != 0, "speed=" + std::to_string(o.speed));
    add(line.help, "help");
    add(line.version, "version");
    add(o.scale != 0, "scale=" + std::to_string(o.scale));
    add(o.maxFrames != -1, "max-frames=" + std::to_string(o.maxFrames));
    if (!o.scriptPath.empty()) {
        std::string held;
        for (const console::ScriptLine& s : o.script) {
            char one[40];
            std::snprintf(one, sizeof one, "%s%llu:0x%04x", held.empty() ? "" : " ", (unsigned long long)s.frame,
                          unsigned(s.buttons));
            held += one;
        }
        parts.push_back("script=" + o.scriptPath + " [" + held + "]");
    }
    add(!o.tracePath.empty(), "trace=" + o.tracePath);
    add(!o.framesDir.empty(), "frames=" + o.framesDir);
    add(!o.audioOutPath.empty(), "audio-out=" + o.audioOutPath);
    add(!o.recordPath.empty(), "record=" + o.recordPath);
    if (line.gameArgs.size() > 1) {
        std::string game = "game";
        for (size_t i = 1; i < line.gameArgs.size(); i++) game += std::string(" \"") + line.gameArgs[i] + "\"";
        parts.push_back(game);
    }
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
    return text;
}

//----------------------------------------------------------------------------------
// Taken: the options set, the game's own arguments passed on in order.

struct Taken {
    const char* name;
    std::vector<std::string> args;
    const char* gives;  // Describe's line; "DIR" stands for the folder
};

const Taken kTaken[] = {
    {"NothingGiven", {}, ""},
    {"Headless", {"--headless", "--max-frames", "5"}, "headless max-frames=5"},
    {"RealtimeIsHeadless", {"--realtime"}, "headless realtime"},
    {"Window", {"--fullscreen", "--scale", "3", "--record", "played.script"},
     "fullscreen scale=3 record=DIR/played.script"},
    {"ValuesAfterEquals", {"--headless", "--max-frames=0", "--trace=t.txt", "--frames=f", "--audio-out=a.wav"},
     "headless max-frames=0 trace=DIR/t.txt frames=DIR/f audio-out=DIR/a.wav"},
    {"PathsMadeAbsolute", {"--trace", "out/../t.txt", "--frames", "./f", "--audio-out", "/elsewhere/a.wav"},
     "trace=DIR/t.txt frames=DIR/f audio-out=/elsewhere/a.wav"},
    {"SmallestScale", {"--scale", "1"}, "scale=1"},
    {"SpeedsAndCues", {"--headless", "--speed", "50", "--cues"}, "headless cues speed=50"},
    {"SlowestSpeed", {"--speed=25"}, "speed=25"},
    {"LargestScale", {"--scale=64"}, "scale=64"},
    {"LargestFrameCount", {"--headless", "--max-frames", "9223372036854775807"},
     "headless max-frames=9223372036854775807"},
    {"LastValueWins", {"--scale", "2", "--scale", "3"}, "scale=3"},
    {"ScriptReadBeforeTheRun", {"--headless", "--script", "play.script"},
     "headless script=DIR/play.script [0:0x0008 30:0x0000]"},
    {"GameArgumentsAmongOptions", {"level2", "--headless", "easy"}, "headless game \"level2\" \"easy\""},
    {"EverythingAfterDoubleDashIsTheGames", {"--headless", "--", "--scale", "2", "-h", "--"},
     "headless game \"--scale\" \"2\" \"-h\" \"--\""},
    {"AnEmptyWordIsTheGames", {""}, "game \"\""},
    {"Help", {"--help"}, "help"},
    {"NothingAfterHelpIsRead", {"--help", "--bogus"}, "help"},
    {"Version", {"--version", "-x"}, "version"},
};

void PrintTo(const Taken& c, std::ostream* os) { *os << c.name; }

class OptionsTaken : public testing::TestWithParam<Taken> {};

TEST_P(OptionsTaken, GiveTheOptionsAndTheGamesArguments) {
    Outcome run;
    Read(GetParam().args, &run);
    ASSERT_TRUE(run.accepted) << run.error;
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(Describe(run.line), WithFolder(GetParam().gives));
    ASSERT_FALSE(run.line.gameArgs.empty());
    EXPECT_EQ(run.line.gameArgs[0], run.argv[0]) << "the game's argv[0] is the program";
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsTaken, testing::ValuesIn(kTaken),
                         [](const testing::TestParamInfo<Taken>& p) { return std::string(p.param.name); });

// True when the usage lists the option: "  --trace FILE", "  --help, --version".
bool InUsage(const std::string& option) {
    const std::string usage = console::options::kUsage;
    for (const char* before : {"  ", ", "})
        for (const char* after : {" ", ",", "\n"})
            if (usage.find(before + option + after) != std::string::npos) return true;
    return false;
}

// Every option a case above takes is listed in the usage that --help prints.
TEST(OptionsUsage, ListsEveryOptionTaken) {
    for (const Taken& c : kTaken) {
        for (const std::string& arg : c.args) {
            if (arg == "--") break;
            if (arg.rfind("--", 0) == 0) {
                EXPECT_TRUE(InUsage(arg.substr(0, arg.find('=')))) << arg << " (" << c.name << ")";
            }
            if (arg == "--help" || arg == "--version") break;  // nothing after them is read
        }
    }
}

TEST(OptionsVersion, IsTheModulesNameAndVersion) { EXPECT_EQ(console::options::VersionLine(), "OptionsTest 3.14"); }

//----------------------------------------------------------------------------------
// Refused options: the run must not start; one line "tumblerwerk: WHAT" saying what is
// wrong, then the usage. A table for each kind of fault.

struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* what;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

// Words that begin with "-" before "--" and are none of the options.
const Refused kNotOptions[] = {
    {"ShortOption", {"-h"}, "unknown option (the game's own arguments follow --): -h"},
    {"LongOptionWithOneDash", {"-headless"}, "unknown option (the game's own arguments follow --): -headless"},
    {"LoneDash", {"-"}, "unknown option (the game's own arguments follow --): -"},
    {"UnknownOption", {"--bogus"}, "unknown option --bogus"},
    {"UnknownOptionWithAValue", {"--bogus=1"}, "unknown option --bogus=1"},
    {"NoAbbreviations", {"--head"}, "unknown option --head"},
    {"BeforeHelpIsSeen", {"--bogus", "--help"}, "unknown option --bogus"},
};

// A value missing where one is needed, or given where none is.
const Refused kValues[] = {
    {"MissingPath", {"--trace"}, "missing value for --trace"},
    {"MissingNumber", {"--headless", "--max-frames"}, "missing value for --max-frames"},
    {"EmptyPath", {"--frames", ""}, "empty value for --frames"},
    {"EmptyAfterEquals", {"--scale="}, "empty value for --scale"},
    {"FlagWithAValue", {"--headless=yes"}, "no value expected for --headless"},
    {"FlagWithAnEmptyValue", {"--fullscreen="}, "no value expected for --fullscreen"},
    {"CuesWithAValue", {"--cues=on"}, "no value expected for --cues"},
};

// Numbers out of their option's range or not whole numbers at all.
const Refused kNumbers[] = {
    {"ScaleZero", {"--scale", "0"}, "--scale takes a whole number from 1 to 64, not 0"},
    {"ScaleTooLarge", {"--scale=65"}, "--scale takes a whole number from 1 to 64, not 65"},
    {"ScaleNegative", {"--scale", "-2"}, "--scale takes a whole number from 1 to 64, not -2"},
    {"ScaleWithALetter", {"--scale", "2x"}, "--scale takes a whole number from 1 to 64, not 2x"},
    {"ScaleAFraction", {"--scale", "1.5"}, "--scale takes a whole number from 1 to 64, not 1.5"},
    {"SpeedNotAChoice", {"--speed", "60"}, "--speed takes 100, 75, 50 or 25, not 60"},
    {"SpeedWithASign", {"--speed", "+50"}, "--speed takes 100, 75, 50 or 25, not +50"},
    {"FrameCountNegative", {"--headless", "--max-frames", "-1"}, "--max-frames takes a whole number from 0 up, not -1"},
    {"FrameCountPastTheLargest", {"--headless", "--max-frames", "9223372036854775808"},
     "--max-frames takes a whole number from 0 up, not 9223372036854775808"},
};

// Options that do not go together: --record is the window's, --script the headless run's.
const Refused kTogether[] = {
    {"RecordHeadless", {"--record", "r.script", "--headless"},
     "--record writes what is played in the window; drop --headless"},
    {"RecordRealtime", {"--realtime", "--record", "r.script"},
     "--record writes what is played in the window; drop --headless"},
    {"ScriptInTheWindow", {"--script", "play.script"}, "--script drives a headless run; add --headless"},
};

class OptionsRefused : public testing::TestWithParam<Refused> {};

TEST_P(OptionsRefused, WithOneLineAndTheUsage) {
    Outcome run;
    Read(GetParam().args, &run);
    EXPECT_FALSE(run.accepted) << Describe(run.line);
    EXPECT_EQ(run.error, std::string("tumblerwerk: ") + GetParam().what + "\n" + console::options::kUsage);
}

std::string CaseName(const testing::TestParamInfo<Refused>& p) { return p.param.name; }
INSTANTIATE_TEST_SUITE_P(NotOptions, OptionsRefused, testing::ValuesIn(kNotOptions), CaseName);
INSTANTIATE_TEST_SUITE_P(Values, OptionsRefused, testing::ValuesIn(kValues), CaseName);
INSTANTIATE_TEST_SUITE_P(Numbers, OptionsRefused, testing::ValuesIn(kNumbers), CaseName);
INSTANTIATE_TEST_SUITE_P(Together, OptionsRefused, testing::ValuesIn(kTogether), CaseName);

// A script that cannot be read or parsed stops the run too, with the script's own line
// and no usage (the options were right).
struct BadScript {
    const char* name;
    const char* file;  // in the folder
    const char* line;  // "DIR" stands for the folder
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

const BadScript kBadScripts[] = {
    {"Missing", "none.script", "DIR/none.script: cannot read the script: No such file or directory"},
    {"AFolder", "folder", "DIR/folder: cannot read the script: it is a folder"},
    {"ABadLine", "bad.script",
     "DIR/bad.script:2: unknown button 'JUMP' (START UP DOWN LEFT RIGHT CROSS CIRCLE SQUARE TRIANGLE L R SELECT HOME, "
     "or -)"},
};

class OptionsScript : public testing::TestWithParam<BadScript> {};

TEST_P(OptionsScript, RefusedWithItsLineAlone) {
    Outcome run;
    Read({"--headless", "--script", GetParam().file}, &run);
    EXPECT_FALSE(run.accepted) << Describe(run.line);
    EXPECT_EQ(run.error, WithFolder(GetParam().line) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionsScript, testing::ValuesIn(kBadScripts),
                         [](const testing::TestParamInfo<BadScript>& p) { return std::string(p.param.name); });

}  // namespace
