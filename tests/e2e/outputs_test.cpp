// SPDX-License-Identifier: GPL-2.0-or-later
// The game's outputs in hostile surroundings, end to end: targets that cannot be
// written are refused before the run (exit status 2); a write error during the run
// gives one line naming the file and exit status 3, with every other output whole;
// signals end the run as a confirmed leave does, with every output whole, and a
// console stuck in host I/O is ended all the same; closed standard streams are never
// taken over by an output. "Whole": the WAV's header tells its true sizes, the trace
// ends with a whole line, every frame is a whole PNG and no scratch file is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game_run.h"
#include "process.h"
#include "test_files.h"

namespace e2e {
using namespace support;
namespace {

namespace fs = std::filesystem;

// The lines of standard error that are the console's own reports or the game's: not
// the usage text that follows a refused option.
std::vector<std::string> ReportLines(const std::string& err) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(err)) {
        if (line.rfind("usage:", 0) == 0) break;
        // The stand-in game's build folder holds none of its data files: not this test's matter.
        if (line.rfind("start-up: no game data in ", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every frame in the folder is a whole PNG of the screen, and nothing else is there
// (no scratch file of a frame cut short). Returns how many there are.
size_t CheckFrames(const std::string& dir) {
    size_t count = 0;
    for (const std::string& name : FilesIn(dir)) {
        EXPECT_EQ(name.size(), 10u) << "not a frame: " << name;
        EXPECT_TRUE(name.ends_with(".png")) << name;
        Png png;
        EXPECT_TRUE(ReadWholePng(dir + "/" + name, &png)) << name << " is not a whole PNG";
        EXPECT_EQ(png.width, 480) << name;
        count++;
    }
    return count;
}

void CheckTrace(const std::string& path) {
    std::string trace = ReadFile(path);
    ASSERT_FALSE(trace.empty()) << path;
    EXPECT_EQ(trace.back(), '\n') << "the trace ends in the middle of a line";
    for (const std::string& line : Lines(trace)) {
        std::string event = line.substr(0, line.find(' '));
        static const char* const kEvents[] = {"vblank", "ctrl", "sprite", "copy", "clear", "flip", "print", "audio",
                                              "exit"};
        bool known = std::find_if(std::begin(kEvents), std::end(kEvents),
                                  [&](const char* e) { return event == e; }) != std::end(kEvents);
        ASSERT_TRUE(known) << "not a trace line: " << line;
    }
}

void CheckWav(const std::string& path) {
    Wav wav = ReadWav(path);
    EXPECT_TRUE(WavIsTrue(wav)) << path << ": the header says " << wav.dataBytes << " bytes of sound, the file holds "
                                << wav.fileBytes;
}

//----------------------------------------------------------------------------------
// Refused before the run: exit status 2, one line that names what is wrong, no run.

struct Refused {
    const char* name;
    // The arguments after --headless --max-frames 5, given the test's folder (which
    // the case may fill first).
    std::vector<std::string> (*args)(const std::string& dir);
    const char* line;  // the first line on standard error; "DIR" stands for the folder
};

std::string LongFolder(const std::string& dir, size_t length) {
    std::string path = dir;
    while (path.size() + 201 < length) path.append(1, '/').append(200, 'd');
    path.append(1, '/').append(length - path.size() - 1, 'e');
    fs::create_directories(path);
    return path;
}

const Refused kRefused[] = {
    {"FramesIntoDevNull", [](const std::string&) { return std::vector<std::string>{"--frames", "/dev/null"}; },
     "frames: cannot write frames into /dev/null: not a folder"},
    {"FramesIntoAFile",
     [](const std::string& dir) {
         std::ofstream(dir + "/plain") << "x";
         return std::vector<std::string>{"--frames", dir + "/plain"};
     },
     "frames: cannot write frames into DIR/plain: not a folder"},
    {"FramesIntoAFolderThatCannotBeWritten",
     [](const std::string& dir) {
         // Root writes into any folder of its own: then a folder of the kernel's (/proc,
         // which a chroot of a new root mounts too, where /sys may be a plain folder).
         if (geteuid() == 0) return std::vector<std::string>{"--frames", "/proc"};
         fs::create_directory(dir + "/locked");
         chmod((dir + "/locked").c_str(), 0555);
         return std::vector<std::string>{"--frames", dir + "/locked"};
     },
     "frames: cannot write frames into "},
    {"FramesFolderWithoutItsParent",
     [](const std::string& dir) { return std::vector<std::string>{"--frames", dir + "/no/such"}; },
     "frames: cannot make the folder DIR/no/such: No such file or directory"},
    {"FramesPathLeavingNoRoomForTheNames",
     [](const std::string& dir) { return std::vector<std::string>{"--frames", LongFolder(dir, PATH_MAX - 12)}; },
     "frames: cannot write frames into DIR/ddd"},
    {"TraceIntoAFolder", [](const std::string& dir) { return std::vector<std::string>{"--trace", dir}; },
     "trace: cannot write DIR: Is a directory"},
    {"TraceIntoAPipeNobodyReads",
     [](const std::string& dir) {
         mkfifo((dir + "/pipe").c_str(), 0644);
         return std::vector<std::string>{"--trace", dir + "/pipe"};
     },
     "trace: cannot write DIR/pipe: no program reads this pipe"},
    {"AudioIntoAPipe",
     [](const std::string& dir) {
         mkfifo((dir + "/pipe").c_str(), 0644);
         return std::vector<std::string>{"--audio-out", dir + "/pipe"};
     },
     "audio: cannot write DIR/pipe: a pipe cannot hold a WAV file"},
    {"AudioIntoAFolder", [](const std::string& dir) { return std::vector<std::string>{"--audio-out", dir}; },
     "audio: cannot write DIR: Is a directory"},
    {"ScriptIsAFolder", [](const std::string& dir) { return std::vector<std::string>{"--script", dir}; },
     "DIR: cannot read the script: it is a folder"},
    {"EmptyTraceName", [](const std::string&) { return std::vector<std::string>{"--trace", ""}; },
     "tumblerwerk: empty value for --trace"},
    {"EmptyNameAfterEquals", [](const std::string&) { return std::vector<std::string>{"--frames="}; },
     "tumblerwerk: empty value for --frames"},
    {"ShortOption", [](const std::string&) { return std::vector<std::string>{"-h"}; },
     "tumblerwerk: unknown option (the game's own arguments follow --): -h"},
    {"OptionWithOneDash", [](const std::string&) { return std::vector<std::string>{"-headless"}; },
     "tumblerwerk: unknown option (the game's own arguments follow --): -headless"},
    {"ScaleZero", [](const std::string&) { return std::vector<std::string>{"--scale", "0"}; },
     "tumblerwerk: --scale takes a whole number from 1 to 64, not 0"},
    {"ScaleTooLarge", [](const std::string&) { return std::vector<std::string>{"--scale=65"}; },
     "tumblerwerk: --scale takes a whole number from 1 to 64, not 65"},
};

class RefusedBeforeTheRun : public testing::TestWithParam<Refused> {};

TEST_P(RefusedBeforeTheRun, WithOneLineAndStatusTwo) {
    const Refused& c = GetParam();
    Process run;
    Launch launch;
    launch.args = {"--headless", "--max-frames", "5", "--audio-out", run.Path("sound.wav")};
    for (const std::string& a : c.args(run.Dir())) launch.args.push_back(a);
    run.Start(Executable(), launch);
    EXPECT_EQ(run.Wait(), 2) << run.Err();
    std::vector<std::string> lines = ReportLines(run.Err());
    ASSERT_EQ(lines.size(), 1u) << run.Err();
    std::string expected = c.line;
    if (size_t at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, run.Dir());
    EXPECT_EQ(lines[0].substr(0, expected.size()), expected);
    EXPECT_EQ(run.Out(), "") << "the game never ran";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedBeforeTheRun, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

// Options that are taken: a value after an equals sign, a folder path that leaves room
// for the frames' names however close to the system's limit, the game's own arguments
// after "--".
TEST(CommandLine, ValuesAfterEqualsAndLongFolderPathsAreTaken) {
    Process run;
    std::string frames = LongFolder(run.Dir(), PATH_MAX - 40);
    run.Start(Executable(), {{"--headless", "--max-frames=4", "--scale=2", "--frames=" + frames, "--", "-h"}});
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(FilesIn(frames), (std::vector<std::string>{"000001.png", "000002.png", "000003.png", "000004.png"}))
        << "one file a frame, each with its whole name";
}

// A script read through a pipe is read once: the game gets its buttons.
TEST(CommandLine, ScriptFromAPipeIsReadOnce) {
    Process run;
    Launch launch;
    launch.args = {"--headless", "--script", "/dev/stdin", "--max-frames", "100", "--trace", run.Path("trace")};
    launch.pipeIn = true;
    run.Start(Executable(), launch);
    std::string script = "0 START\n30 -\n40 RIGHT\n43 -\n";
    ASSERT_EQ(write(run.InPipe(), script.data(), script.size()), ssize_t(script.size()));
    run.CloseInPipe();
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    std::string trace = ReadFile(run.Path("trace"));
    EXPECT_TRUE(Contains(trace, " 0x0008\n")) << "START was read";
    EXPECT_TRUE(Contains(trace, " 0x0020\n")) << "RIGHT was read";
}

// With no script and no frame limit a headless run goes on until HOME: it says so,
// and an interrupt is that HOME.
TEST(CommandLine, HeadlessWithoutScriptSaysItRunsUntilHome) {
    Process run;
    run.Start(Executable(), {{"--headless", "--trace", run.Path("trace")}});
    ASSERT_TRUE(WaitFor([&] { return FileSize(run.Path("trace")) > 0; })) << run.Err();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    std::vector<std::string> lines = ReportLines(run.Err());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("headless: no --script and no --max-frames: the run goes on until HOME", 0), 0u)
        << lines[0];
}

//----------------------------------------------------------------------------------
// A write error during the run: one line naming the file, exit status 3, the other
// outputs whole.

struct WriteError {
    const char* name;
    const char* failing;        // "trace", "frames" or "audio"
    long long fileSizeLimit;    // bytes, -1: none
    bool traceToFullDevice;     // --trace /dev/full
    const char* line;           // the one line; "DIR" stands for the test's folder
};

const WriteError kWriteErrors[] = {
    {"TraceOnAFullDevice", "trace", -1, true, "trace: cannot write /dev/full: No space left on device"},
    // The title's frame (the third) is the first one past 100 KB.
    {"FramesPastTheFileSizeLimit", "frames", 100000, false, "frames: cannot write DIR/frames/000003.png: File too large"},
    // Six seconds of sound pass 1 MB long before the trace or a frame does.
    {"AudioPastTheFileSizeLimit", "audio", 1000000, false, "audio: cannot write DIR/sound.wav: File too large"},
};

class WriteErrors : public testing::TestWithParam<WriteError> {};

TEST_P(WriteErrors, EndTheRunWithOneLineAndStatusThree) {
    const WriteError& c = GetParam();
    Process run;
    std::ofstream(run.Path("win.script")) << WinScript();
    Launch launch;
    launch.args = {"--headless", "--script", run.Path("win.script"), "--max-frames", "1000",
                   "--trace", c.traceToFullDevice ? "/dev/full" : run.Path("trace"), "--audio-out",
                   run.Path("sound.wav")};
    if (std::string(c.failing) == "frames") {
        launch.args.push_back("--frames");
        launch.args.push_back(run.Path("frames"));
    }
    launch.fileSizeLimit = c.fileSizeLimit;
    run.Start(Executable(), launch);
    EXPECT_EQ(run.Wait(), 3) << run.Err();
    std::string expected = c.line;
    if (size_t at = expected.find("DIR"); at != std::string::npos) expected.replace(at, 3, run.Dir());
    std::vector<std::string> ours;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind("trace:", 0) == 0 || line.rfind("frames:", 0) == 0 || line.rfind("audio:", 0) == 0)
            ours.push_back(line);
    EXPECT_EQ(ours, std::vector<std::string>{expected}) << run.Err();
    // The run ended soon after: not at --max-frames.
    if (!c.traceToFullDevice) {
        CheckTrace(run.Path("trace"));
        EXPECT_FALSE(Contains(ReadFile(run.Path("trace")), "vblank 1000\n")) << "the run went on";
    }
    CheckWav(run.Path("sound.wav"));
    if (std::string(c.failing) == "audio") {
        Wav wav = ReadWav(run.Path("sound.wav"));
        EXPECT_GT(wav.dataBytes, 44100u * 4 * 5) << "the seconds written before the error are kept";
        EXPECT_LE(wav.fileBytes, uint64_t(c.fileSizeLimit));
    }
    if (std::string(c.failing) == "frames") {
        EXPECT_EQ(CheckFrames(run.Path("frames")), 2u) << "the two frames before the title";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteErrors, testing::ValuesIn(kWriteErrors),
                         [](const testing::TestParamInfo<WriteError>& p) { return std::string(p.param.name); });

// The trace goes to a pipe whose reader leaves after one line (`| head -1`): a write
// error of the trace, not a silent death that leaves the WAV unreadable.
TEST(WriteErrors, TraceToAPipeWhoseReaderLeaves) {
    Process run;
    Launch launch;
    launch.args = {"--headless", "--max-frames", "100000", "--trace", "/dev/stdout", "--audio-out",
                   run.Path("sound.wav")};
    launch.pipeOut = true;
    run.Start(Executable(), launch);
    char first[16] = {};
    ASSERT_GT(read(run.OutPipe(), first, sizeof first), 0);
    run.CloseOutPipe();
    EXPECT_EQ(run.Wait(), 3) << run.Err();
    std::vector<std::string> lines;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind("trace:", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{"trace: cannot write /dev/stdout: Broken pipe"}) << run.Err();
    CheckWav(run.Path("sound.wav"));
}

//----------------------------------------------------------------------------------
// Signals: the run ends as a confirmed leave, every output whole.

struct SignalCase {
    const char* name;
    int signal;
};

class Signals : public testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheRunAsHomeWithEveryOutputWhole) {
    Process run;
    run.Start(Executable(), {{"--realtime", "--trace", run.Path("trace"), "--frames", run.Path("frames"),
                              "--audio-out", run.Path("sound.wav")}});
    // A second and a half in: the trace's first second and the sound's first are out.
    ASSERT_TRUE(WaitFor([&] { return FileSize(run.Path("sound.wav")) > 44 && FileSize(run.Path("trace")) > 0; }))
        << run.Err();
    run.Signal(GetParam().signal);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    std::vector<std::string> trace = Lines(ReadFile(run.Path("trace")));
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().rfind("exit ", 0), 0u) << "the game left through its exit callback: " << trace.back();
    CheckTrace(run.Path("trace"));
    CheckWav(run.Path("sound.wav"));
    EXPECT_GE(CheckFrames(run.Path("frames")), 59u) << "the frames up to the trace's first second, at least";
    EXPECT_FALSE(Contains(run.Err(), "console:")) << "the game left by itself, the watchdog had nothing to do";
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM}),
                         [](const testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// Killed outright, the WAV is still readable up to its last second: its header never
// claims more than the file holds, and at most one chunk less (the sound is written a
// second at a time, in whole audio periods, and the header after each chunk).
TEST(Signals, KilledTheWavIsReadableUpToItsLastSecond) {
    Process run;
    run.Start(Executable(), {{"--realtime", "--audio-out", run.Path("sound.wav")}});
    // Killed once the header itself claims two seconds: the file may have grown past it.
    const unsigned twoSeconds = 2u * 44100 * 4;
    ASSERT_TRUE(WaitFor([&] {
        Wav now = ReadWav(run.Path("sound.wav"));
        return now.canonical && now.dataBytes >= twoSeconds;
    })) << run.Err();
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
    Wav wav = ReadWav(run.Path("sound.wav"));
    ASSERT_TRUE(wav.canonical);
    EXPECT_EQ(wav.riffBytes, wav.dataBytes + 36);
    EXPECT_EQ(wav.dataBytes % 4, 0u);
    EXPECT_LE(wav.dataBytes + 44ull, wav.fileBytes);
    const unsigned long long chunkBytes = (44100ull + 1024) * 4;  // a second and at most a period
    EXPECT_GE(wav.dataBytes + 44ull + chunkBytes, wav.fileBytes);
    EXPECT_GE(wav.dataBytes, twoSeconds);
}

// A console stuck in a host call (the stand-in game opens a named pipe nobody writes)
// cannot take the leave: the watchdog ends the process a few seconds later, or at once
// when asked a second time, after closing the outputs.
struct StuckCase {
    const char* name;
    std::vector<int> signals;  // sent one after the other (two of one kind would merge)
    const char* line;
};

class StuckConsole : public testing::TestWithParam<StuckCase> {};

TEST_P(StuckConsole, IsEndedByTheWatchdog) {
    const StuckCase& c = GetParam();
    Process run;
    mkfifo(run.Path("pipe").c_str(), 0644);
    // The watchdog ends the process with _exit and leaves the console's threads as they
    // are, which is its point: the thread sanitizer would report them as leaked.
    const char* tsan = std::getenv("TSAN_OPTIONS");
    run.Start(TW_STARTUP_PROBE, {{"--headless", "--max-frames", "100000", "--frames", run.Path("frames"),
                                  "--audio-out", run.Path("sound.wav"), "--trace", run.Path("trace"), "stuck",
                                  run.Path("pipe")},
                                 {std::string("TSAN_OPTIONS=") + (tsan ? tsan : "") + ":report_thread_leaks=0"}});
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Out(), "\nstuck\n"); })) << run.Err();
    for (int signal : c.signals) run.Signal(signal);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    std::vector<std::string> lines = ReportLines(run.Err());
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    CheckWav(run.Path("sound.wav"));
    CheckTrace(run.Path("trace"));
    EXPECT_EQ(CheckFrames(run.Path("frames")), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StuckConsole,
    testing::Values(StuckCase{"AskedOnce", {SIGTERM}, "console: the game did not leave within 3 s of being asked: ending it"},
                    StuckCase{"AskedTwice", {SIGINT, SIGTERM},
                              "console: asked again to leave: ending without waiting for the game"}),
    [](const testing::TestParamInfo<StuckCase>& p) { return std::string(p.param.name); });

//----------------------------------------------------------------------------------
// Standard streams closed by whoever started the game: the outputs never take their
// descriptors (the game's debug text would go into them), and the tune still loads
// (its file would get descriptor 0). Without lock.png the game prints a line.

struct Streams {
    const char* name;
    bool in, out, err;
    bool outputs;  // --trace and --audio-out
};

class ClosedStreams : public testing::TestWithParam<Streams> {};

TEST_P(ClosedStreams, AreNeverTakenByAnOutput) {
    const Streams& c = GetParam();
    Process run;
    std::string assets = CopyOfAssets("streams", {"lock.png"});
    Shell("cp '" + Executable() + "' '" + assets + "/'");
    Launch launch;
    launch.args = {"--headless", "--max-frames", "120"};
    if (c.outputs) launch.args.insert(launch.args.end(), {"--trace", run.Path("trace"), "--audio-out", run.Path("sound.wav")});
    launch.closeIn = c.in;
    launch.closeOut = c.out;
    launch.closeErr = c.err;
    run.Start(assets + "/tumblerwerk", launch);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    if (!c.err) {
        EXPECT_TRUE(Contains(run.Err(), "Image load failed: lock.png\n")) << run.Err();
        EXPECT_FALSE(Contains(run.Err(), "Music load failed")) << run.Err();
    }
    if (c.outputs) {
        CheckTrace(run.Path("trace"));
        CheckWav(run.Path("sound.wav"));
        Wav wav = ReadWav(run.Path("sound.wav"));
        size_t loud = 0;
        for (int16_t s : wav.samples) loud += s != 0;
        EXPECT_GT(loud, 44100u) << "the tune plays";
    }
    Shell("rm -rf '" + assets + "'");
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStreams,
                         testing::Values(Streams{"InputAlone", true, false, false, false},
                                         Streams{"Input", true, false, false, true},
                                         Streams{"Output", false, true, false, true},
                                         Streams{"Error", false, false, true, true},
                                         Streams{"All", true, true, true, true}),
                         [](const testing::TestParamInfo<Streams>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
