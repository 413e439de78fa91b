// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end end to end, each test under a virtual X server of its own
// (Xvfb): the window shows what the console's display shows (the frames of the same
// run, --frames), keys reach the game as console buttons, the leave dialog, the close
// button and signals (also while the console is stuck in host I/O), full screen, F12
// screenshots (also on a nearly full disk), no sound device and no display. Drives the
// window with xdotool, reads it back from the X server (x_display.h), and runs the real
// executable and a stand-in game (window_probe.cpp). Every wait is for a condition:
// a report of the game, a frame written, the window's picture; none for a set time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "test_files.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

using support::Lines;
using support::ReadFile;
using support::TraceLines;

// Generous limits for things to happen (a slow or sanitized build); not measurements.
constexpr auto kDeadline = std::chrono::seconds(30);
// Every run uses SDL's software renderer and its dummy sound device (unless a case
// says otherwise): the virtual X server's OpenGL (Mesa's llvmpipe) runs threads of its
// own that ThreadSanitizer reports, and there is no sound card.
const std::vector<std::string> kQuietDevices = {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0",
                                                "SDL_AUDIODRIVER=dummy"};

// Console button bits, as the game reads them.
constexpr unsigned kSelect = 0x0001, kStart = 0x0008, kUp = 0x0010, kRight = 0x0020, kDown = 0x0040,
                   kLeft = 0x0080, kL = 0x0100, kR = 0x0200, kTriangle = 0x1000, kCircle = 0x2000,
                   kCross = 0x4000, kSquare = 0x8000;

//----------------------------------------------------------------------------------
// Pictures: RGBA bytes as one uint32_t a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

bool ReadPng(const std::string& path, Picture* out) {
    support::Png png;
    if (!support::ReadWholePng(path, &png)) return false;
    *out = Picture{png.width, png.height, std::move(png.pixels)};
    return true;
}

// Each pixel as a scale x scale block, as the window shows the picture.
Picture Scaled(const Picture& in, int scale) {
    Picture out{in.width * scale, in.height * scale, {}};
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) out.pixels[size_t(y) * out.width + x] = in.pixels[size_t(y / scale) * in.width + x / scale];
    return out;
}

bool Uniform(const Picture& p) {
    return std::all_of(p.pixels.begin(), p.pixels.end(), [&](uint32_t c) { return c == p.pixels[0]; });
}

//----------------------------------------------------------------------------------
// Processes and tools.

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

bool WaitFor(const std::function<bool()>& condition) { return support::WaitFor(condition, kDeadline); }

// A started program (support::Process), in a fresh folder of its own that holds out,
// err, frames/ and home/ (its $HOME, where screenshots and the settings go).
struct Launched : support::Process {
    // The player has seen the first start's hint: its message would hide the picture.
    Launched() {
        fs::create_directory(Folder() / "home");
        WriteSettings("hint_shown = true\n");
    }

    fs::path Folder() const { return Dir(); }
    fs::path SettingsFile() const { return Folder() / "home" / ".config" / "tumblerwerk" / "settings.ini"; }
    void WriteSettings(const std::string& text) const {
        fs::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile()) << text;
    }
    fs::path Frames() const { return Folder() / "frames"; }

    // Starts program with HOME in the folder and no XDG folders of the user's. env:
    // "NAME=value" sets, "NAME" alone unsets; a file size limit in bytes (a nearly
    // full disk) when given.
    void Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env, long long fileSizeLimit = -1) {
        support::Launch launch;
        launch.args = args;
        launch.env = {"HOME=" + (Folder() / "home").string(), "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"};
        launch.env.insert(launch.env.end(), env.begin(), env.end());
        launch.fileSizeLimit = fileSizeLimit;
        Process::Start(program, launch);
    }

    // Waits for the program to end by itself; kills it past the deadline.
    int Wait() { return Process::Wait(std::chrono::duration_cast<std::chrono::seconds>(kDeadline)); }
};

// The id of our window, empty while there is none. Its title may carry the pace:
// "Tumblerwerk (paused)".
std::string WindowId() {
    auto lines = Lines(Capture("xdotool search --name '^Tumblerwerk( [(].*[)])?$' 2>/dev/null"));
    return lines.empty() ? "" : lines.front();
}

// What our window shows, read back from the X server.
bool Screenshot(Picture* out) {
    Picture shot;
    if (!window_test::GrabWindow(WindowId(), &shot.width, &shot.height, &shot.pixels)) return false;
    *out = std::move(shot);
    return true;
}

// The frames the console wrote so far, oldest first.
std::vector<fs::path> FramesWritten(const fs::path& dir) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        if (entry.path().extension() == ".png") frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The newest frames the console wrote, newest first.
std::vector<fs::path> NewestFrames(const fs::path& dir, size_t count) {
    std::vector<fs::path> frames = FramesWritten(dir);
    std::reverse(frames.begin(), frames.end());
    if (frames.size() > count) frames.resize(count);
    return frames;
}

// Waits until the console has shown `blanks` more vertical blanks (one frame is
// written at each): what is held meanwhile has been sampled that many times.
bool WaitForBlanks(const fs::path& frames, size_t blanks) {
    size_t before = FramesWritten(frames).size();
    return WaitFor([&] { return FramesWritten(frames).size() >= before + blanks; });
}

// Waits until the window shows, at the given scale, one of the console's latest frames
// that is not all one colour; returns that frame (empty if it never does).
Picture WaitForShownFrame(const Launched& run, int scale) {
    Picture match;
    std::string seen = "no window";
    WaitFor([&] {
        Picture shot;
        if (!Screenshot(&shot)) return false;
        seen = "a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
               (Uniform(shot) ? ", all one colour" : "") + "; " +
               std::to_string(FramesWritten(run.Frames()).size()) + " frames written";
        for (const fs::path& path : NewestFrames(run.Frames(), 8)) {
            Picture frame;
            if (ReadPng(path, &frame) && !Uniform(frame) && Scaled(frame, scale) == shot) {
                match = frame;
                return true;
            }
        }
        return false;
    });
    if (match.pixels.empty()) ADD_FAILURE() << "the window never showed a frame of the run; last seen: " << seen;
    return match;
}

Picture WindowPicture() {
    Picture shot;
    Screenshot(&shot);
    return shot;
}

// Width and height of a window.
std::pair<int, int> Size(const std::string& window) {
    int width = 0, height = 0;
    for (const std::string& line : Lines(Capture("xdotool getwindowgeometry --shell " + window))) {
        std::sscanf(line.c_str(), "WIDTH=%d", &width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &height);
    }
    return {width, height};
}

// Gives our window the keyboard focus, once per run: every change of focus makes SDL
// let go of the keys held and take them up again a moment later, which would blur
// what a test holds and when.
bool Focus() {
    std::string window = WindowId();
    if (window.empty()) return false;
    std::system(("xdotool windowfocus " + window + " >/dev/null 2>&1").c_str());
    return WaitFor([&] { return Lines(Capture("xdotool getwindowfocus 2>/dev/null")) == std::vector{window}; });
}

// Hands a key action ("keydown", "keyup", "key" for both) to the X keyboard, as a
// person's fingers.
void Key(const std::string& action, const std::string& key) {
    std::system(("xdotool " + action + " " + key + " >/dev/null 2>&1").c_str());
}

// The button masks the probe reported, in order.
std::vector<unsigned> Reports(const Launched& run) {
    std::vector<unsigned> masks;
    for (const std::string& line : Lines(run.Out())) {
        unsigned mask;
        if (std::sscanf(line.c_str(), "buttons 0x%x", &mask) == 1) masks.push_back(mask);
    }
    return masks;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

//----------------------------------------------------------------------------------
// A virtual X server of the test's own.

// Xvfb on a display number it picks itself (-displayfd: no two tests ever share a
// server, or wait for one another's); DISPLAY names it for the test and for every
// program it starts. No reset when the last client leaves (the server would refuse
// connections meanwhile), no TCP.
class XServer {
public:
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Start(std::string* why) {
        int ready[2];
        if (pipe(ready) != 0) return Fail(why, "no pipe");
        std::string fd = std::to_string(ready[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-noreset", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, int(std::chrono::milliseconds(kDeadline).count())) == 1 && read(ready[0], &c, 1) == 1 &&
               c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty()) return Fail(why, "the virtual X server (Xvfb) did not start");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

private:
    static bool Fail(std::string* why, const char* what) {
        *why = what;
        return false;
    }
    pid_t pid_ = -1;
};

// Each windowed test: its own X server, and the tools that drive and read the window.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
        std::string why;
        ASSERT_TRUE(server_.Start(&why)) << why;
    }

private:
    XServer server_;
};

//----------------------------------------------------------------------------------
// The real game: its window shows what its display shows, at any scale.

class RealGame : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(RealGame, WindowShowsTheFramesOfTheRun) {
    const int scale = GetParam();
    Launched run;
    run.Start(TW_GAME, {"--scale", std::to_string(scale), "--frames", run.Frames()}, kQuietDevices);
    Picture shown = WaitForShownFrame(run, scale);
    EXPECT_FALSE(shown.pixels.empty()) << run.Err();
    EXPECT_EQ(Size(WindowId()), std::make_pair(480 * scale, 272 * scale));
    // An interrupt is taken as HOME confirmed: the game leaves through its exit callback.
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Scales, RealGame, testing::Values(1, 2));

//----------------------------------------------------------------------------------
// The stand-in game: shows text over colour bars and prints the buttons it reads.

class Probe : public WindowTest {
protected:
    // Starts the probe at scale 1 and waits for its picture in the window.
    void Launch(const std::vector<std::string>& gameArgs = {}, const std::vector<std::string>& env = {},
                const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {"--scale", "1", "--frames", run.Frames()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), gameArgs.begin(), gameArgs.end());
        std::vector<std::string> environment = kQuietDevices;
        environment.insert(environment.end(), env.begin(), env.end());
        run.Start(TW_PROBE, args, environment);
        picture = WaitForShownFrame(run, 1);
        ASSERT_FALSE(picture.pixels.empty()) << run.Err();
        ASSERT_TRUE(Focus()) << "the window did not take the keyboard focus";
        ASSERT_TRUE(WaitFor([&] { return !Reports(run).empty(); })) << "the probe never read its buttons";
    }
    // Waits until the probe reports mask after its first `after` reports.
    bool WaitForReport(unsigned mask, size_t after) {
        return WaitFor([&] {
            auto masks = Reports(run);
            return std::find(masks.begin() + long(std::min(after, masks.size())), masks.end(), mask) != masks.end();
        });
    }
    // Presses a key the game reads: held until the game reports its button, then let
    // go until it reports none.
    bool Press(const std::string& key, unsigned button) {
        size_t before = Reports(run).size();
        Key("keydown", key);
        bool seen = WaitForReport(button, before);
        Key("keyup", key);
        size_t held = Reports(run).size();
        return WaitForReport(0, held - 1) && seen;
    }
    // Holds two keys together until the game reports both their buttons, then lets them
    // go (the second first) until it reports none.
    void Chord(const std::string& first, const std::string& second, unsigned buttons) {
        size_t before = Reports(run).size();
        Key("keydown", first);
        Key("keydown", second);
        EXPECT_TRUE(WaitForReport(buttons, before)) << first << " with " << second;
        Key("keyup", second);
        Key("keyup", first);
        EXPECT_TRUE(WaitForReport(0, before)) << first << " with " << second << " let go";
    }
    // Waits until the window shows the dialog over the picture, or the picture again.
    bool WaitForDialog(bool open) {
        return WaitFor([&] {
            Picture shot = WindowPicture();
            return shot.width == 480 && (shot == picture) != open;
        });
    }
    Launched run;
    Picture picture;  // what the probe's display shows
};

struct KeyCase {
    const char* key;  // as xdotool names it
    unsigned button;
};

TEST_F(Probe, KeysReachTheGameAsConsoleButtons) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const KeyCase cases[] = {
        {"Up", kUp}, {"Down", kDown}, {"Left", kLeft}, {"Right", kRight}, {"z", kCross},
        {"x", kCircle}, {"a", kSquare}, {"s", kTriangle}, {"Return", kStart}, {"BackSpace", kSelect},
        {"q", kL}, {"w", kR},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(Press(c.key, c.button));
    }
    // Two keys at once give both buttons.
    Chord("Left", "z", kLeft | kCross);
}

// The probe turns its bars with plain stores into the shown buffer: the window notices
// without any drawing call to tell it.
TEST_F(Probe, ThePictureChangedByTheProcessorAloneIsShown) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const int x = 60, y = 230;  // inside the first bar
    ASSERT_EQ(picture.pixels[size_t(y) * 480 + x], 0xFF0000FFu);
    ASSERT_TRUE(Press("z", kCross));
    uint32_t seen = 0;
    EXPECT_TRUE(WaitFor([&] {
        Picture shot = WindowPicture();
        if (shot.width != 480 || shot.height != 272) return false;
        seen = shot.pixels[size_t(y) * 480 + x];
        return seen == 0xFF00FF00u;
    })) << "the first bar stayed 0x" << std::hex << seen;
}

// Full screen itself needs a window manager, which the virtual X server lacks; what
// is checked here is that the Enter of Alt+Enter stays the window's own: held with Z
// until the game has seen Z at several vertical blanks, it never shows as START.
TEST_F(Probe, TheEnterOfAltEnterNeverReachesTheGame) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    for (const char* enter : {"Return", "KP_Enter"}) {
        SCOPED_TRACE(enter);
        size_t before = Reports(run).size();
        Key("keydown", "alt");
        Key("keydown", enter);
        Key("keydown", "z");
        EXPECT_TRUE(WaitForReport(kCross, before));
        EXPECT_TRUE(WaitForBlanks(run.Frames(), 3));
        Key("keyup", "z");
        Key("keyup", enter);
        Key("keyup", "alt");
        EXPECT_TRUE(WaitForReport(0, before + 1));
    }
    Key("key", "F11");
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask & kStart, 0u) << "the game saw the Enter of Alt+Enter";
    // A plain Enter still is START.
    EXPECT_TRUE(Press("Return", kStart));
}

TEST_F(Probe, LeaveDialogHidesTheGameAndEscapeReturnsToIt) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    Key("key", "Escape");
    ASSERT_TRUE(WaitForDialog(true)) << "no dialog over the picture";
    Picture dialog = WindowPicture();
    // The dialog is the platform's: the console's display still shows the game's picture.
    Picture frame;
    ASSERT_TRUE(ReadPng(NewestFrames(run.Frames(), 1).front(), &frame));
    EXPECT_EQ(frame, picture);
    // Outside its box the picture is dimmed: a bar's pure colour is no longer there.
    EXPECT_NE(dialog.pixels[260 * 480 + 10], picture.pixels[260 * 480 + 10]);

    // While it is open the game sees no buttons; what is held as it closes stays hidden.
    size_t before = Reports(run).size();
    Key("keydown", "z");
    EXPECT_TRUE(WaitForBlanks(run.Frames(), 3)) << "Z held over three vertical blanks";
    Key("key", "Escape");
    EXPECT_TRUE(WaitForDialog(false)) << "the dialog did not close";
    EXPECT_TRUE(WaitForBlanks(run.Frames(), 3)) << "Z still held over three vertical blanks";
    Key("keyup", "z");
    EXPECT_TRUE(Press("x", kCircle));
    auto masks = Reports(run);
    for (size_t i = before; i < masks.size(); i++) EXPECT_EQ(masks[i] & kCross, 0u) << "the game saw a hidden key";
}

//----------------------------------------------------------------------------------
// Leaving: the dialog, the window's close button, SIGINT and SIGTERM all leave as HOME
// confirmed, through the exit callback when the game has one; with the console stuck
// in host I/O the watchdog ends the game a few seconds later.

struct LeaveCase {
    const char* name;
    bool callback;    // the game registered an exit callback
    const char* how;  // "dialog": Escape then Enter; "close": the close button; "interrupt"; "terminate"
    bool stuck;       // the console's thread is stuck in host I/O
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class Leaving : public Probe, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, EndsTheGameWithStatusZero) {
    const LeaveCase& c = GetParam();
    std::vector<std::string> args;
    if (c.callback) args.push_back("callback");
    if (c.stuck) {
        mkfifo((run.Folder() / "pipe").c_str(), 0644);
        args.insert(args.end(), {"stuck", (run.Folder() / "pipe").string()});
    }
    ASSERT_NO_FATAL_FAILURE(Launch(args));
    if (c.stuck) {
        ASSERT_TRUE(WaitFor([&] { return Contains(run.Out(), "stuck\n"); }));
    }
    std::string how = c.how;
    if (how == "dialog") {
        Key("key", "Escape");
        ASSERT_TRUE(WaitForDialog(true));
        Key("key", "Return");
    } else if (how == "close") {
        ASSERT_EQ(std::system((std::string(TW_CLOSE_WINDOW) + " " + WindowId()).c_str()), 0);
    } else {
        run.Signal(how == "interrupt" ? SIGINT : SIGTERM);
    }
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(Contains(run.Out(), "exit callback\n"), c.callback && !c.stuck);
    EXPECT_EQ(Contains(run.Err(), "console: the game did not leave within 3 s of being asked: ending it\n"), c.stuck)
        << run.Err();
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask & kStart, 0u) << "the confirming Enter reached the game";
    for (const fs::path& frame : FramesWritten(run.Frames())) {
        Picture whole;
        EXPECT_TRUE(ReadPng(frame, &whole)) << frame << " is not a whole PNG";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving,
                         testing::Values(LeaveCase{"DialogWithCallback", true, "dialog", false},
                                         LeaveCase{"DialogWithoutCallback", false, "dialog", false},
                                         LeaveCase{"CloseWithCallback", true, "close", false},
                                         LeaveCase{"CloseWithoutCallback", false, "close", false},
                                         LeaveCase{"InterruptWithCallback", true, "interrupt", false},
                                         LeaveCase{"TerminateWithoutCallback", false, "terminate", false},
                                         LeaveCase{"CloseWhileStuck", true, "close", true},
                                         LeaveCase{"InterruptWhileStuck", true, "interrupt", true},
                                         LeaveCase{"DialogWhileStuck", false, "dialog", true}),
                         [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

//----------------------------------------------------------------------------------
// F12: the picture on show as the next numbered screenshot, or one line saying why
// not; the game plays on either way.

struct ScreenshotCase {
    const char* name;
    bool folderThere;  // $XDG_PICTURES_DIR names a folder that exists
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.name; }

class Screenshots : public Probe, public testing::WithParamInterface<ScreenshotCase> {};

TEST_P(Screenshots, AreSavedWholeAndNumberedOrReported) {
    const ScreenshotCase& c = GetParam();
    const fs::path folder = run.Folder() / "pictures";
    if (c.folderThere) fs::create_directory(folder);
    ASSERT_NO_FATAL_FAILURE(Launch({}, {"XDG_PICTURES_DIR=" + folder.string()}));
    fs::path first = folder / "tumblerwerk-0001.png", second = folder / "tumblerwerk-0002.png";
    if (c.folderThere) {
        Key("key", "F12");
        ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "screenshot: saved " + first.string() + "\n"); }))
            << run.Err();
        Key("key", "F12");
        ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "screenshot: saved " + second.string() + "\n"); }))
            << run.Err();
        for (const fs::path& path : {first, second}) {
            Picture saved;
            ASSERT_TRUE(ReadPng(path, &saved)) << path;
            EXPECT_EQ(saved, picture) << path;
        }
    } else {
        Key("key", "F12");
        std::string line = "screenshot: cannot write " + first.string() + ": No such file or directory\n";
        ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), line); })) << run.Err();
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_TRUE(Press("z", kCross)) << "the game plays on";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Cases, Screenshots,
                         testing::Values(ScreenshotCase{"Saved", true}, ScreenshotCase{"FolderGone", false}),
                         [](const testing::TestParamInfo<ScreenshotCase>& p) { return std::string(p.param.name); });

struct AudioCase {
    const char* name;
    const char* driver;  // SDL_AUDIODRIVER
    bool device;         // a sound device opens
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

class Sound : public Probe, public testing::WithParamInterface<AudioCase> {};

TEST_P(Sound, WithOrWithoutADeviceTheGameRuns) {
    const AudioCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch({}, {std::string("SDL_AUDIODRIVER=") + c.driver}));
    std::string audioLines;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind("audio:", 0) == 0) audioLines += line + "\n";
    if (c.device) {
        EXPECT_EQ(audioLines, "");
    } else {
        EXPECT_EQ(Lines(audioLines).size(), 1u) << audioLines;
        EXPECT_EQ(audioLines.rfind("audio: no sound device (", 0), 0u) << audioLines;
        EXPECT_TRUE(Contains(audioLines, "), running silent\n")) << audioLines;
    }
    EXPECT_TRUE(Press("z", kCross)) << "the game runs";
}

INSTANTIATE_TEST_SUITE_P(Drivers, Sound,
                         testing::Values(AudioCase{"Device", "dummy", true}, AudioCase{"NoDevice", "no-such-driver", false}),
                         [](const testing::TestParamInfo<AudioCase>& p) { return std::string(p.param.name); });

//----------------------------------------------------------------------------------
// Playing again: Ctrl+R, or R in the leave dialog, starts the game afresh (the same
// program runs again); once the game's main thread sleeps for good the window says how.

// True when the window's rows [top, bottom) are the picture's.
bool SameRows(const Picture& shot, const Picture& picture, int top, int bottom) {
    if (shot.width != picture.width || shot.height != picture.height) return false;
    return std::equal(shot.pixels.begin() + long(top) * shot.width, shot.pixels.begin() + long(bottom) * shot.width,
                      picture.pixels.begin() + long(top) * picture.width);
}

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;  // the first bar, before and after it turns
constexpr int kBarX = 60, kBarY = 230;

uint32_t BarColor() {
    Picture shot = WindowPicture();
    return shot.width == 480 && shot.height == 272 ? shot.pixels[size_t(kBarY) * 480 + kBarX] : 0;
}

struct ResetCase {
    const char* name;
    // As xdotool names them, pressed in turn; after kSent, sent to the window as
    // events of another program (XSendEvent) rather than typed.
    std::vector<std::string> keys;
};
constexpr const char* kSent = "sent:";

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }

class Reset : public Probe, public testing::WithParamInterface<ResetCase> {};

TEST_P(Reset, AfterTheGameSleepsForGoodStartsItAfresh) {
    ASSERT_NO_FATAL_FAILURE(Launch({"sleep"}));
    ASSERT_TRUE(Press("z", kCross));
    ASSERT_TRUE(WaitFor([&] { return BarColor() == kGreen; })) << "the bars did not turn";
    // Held until the game has seen it: a tap may fall between two vertical blanks.
    Key("keydown", "z");
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Out(), "asleep\n"); }));
    Key("keyup", "z");
    // The notice at the top; the rest of the picture as the game left it: a frame
    // written after the bars turned (the writer may still be behind the console).
    Picture turned;
    ASSERT_TRUE(WaitFor([&] {
        std::vector<fs::path> newest = NewestFrames(run.Frames(), 1);
        return !newest.empty() && ReadPng(newest.front(), &turned) && turned.width == 480 &&
               turned.pixels[size_t(kBarY) * 480 + kBarX] == kGreen;
    })) << "no frame of the turned bars was written";
    Picture shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = WindowPicture();
        return !SameRows(shot, turned, 0, 40) && SameRows(shot, turned, 100, 272);
    })) << "no notice over the picture";
    for (const std::string& key : GetParam().keys) {
        if (key == "Escape") {
            Key("key", key);
            ASSERT_TRUE(WaitFor([&] { return !SameRows(WindowPicture(), turned, 100, 272); })) << "no dialog";
        } else if (key.rfind(kSent, 0) == 0) {
            Key("key --window " + WindowId(), key.substr(std::strlen(kSent)));
        } else {
            Key("key", key);
        }
    }
    // The game starts again from its first picture, in a new window.
    EXPECT_TRUE(WaitFor([&] { return BarColor() == kRed; })) << "the game did not start afresh\n" << run.Err();
    ASSERT_TRUE(Focus());
    size_t before = Reports(run).size();
    Key("keydown", "x");
    EXPECT_TRUE(WaitForReport(kCircle, before)) << "the game plays again";
    Key("keyup", "x");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_FALSE(Contains(run.Err(), "asked again")) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Keys, Reset,
                         testing::Values(ResetCase{"ControlR", {"ctrl+r"}}, ResetCase{"DialogR", {"Escape", "r"}},
                                         ResetCase{"SentControlR", {std::string(kSent) + "ctrl+r"}}),
                         [](const testing::TestParamInfo<ResetCase>& p) { return std::string(p.param.name); });

//----------------------------------------------------------------------------------
// Messages: what the platform reports shows over the picture as well as on standard
// error; a file the game cannot find names the folder it was looked for in.

// The message strip's text colour (0xAABBGGRR as the window draws it).
constexpr uint32_t kMessageText = 0xFF80E0FF;

size_t Count(const Picture& p, uint32_t color, int top, int bottom) {
    return size_t(std::count(p.pixels.begin() + long(top) * p.width, p.pixels.begin() + long(bottom) * p.width, color));
}

TEST_F(WindowTest, AMissingFileIsShownWithItsFolder) {
    Launched run;
    run.WriteSettings("hint_shown = true\nmessage_seconds = 600\n");
    run.Start(TW_PROBE, {"--scale", "1", "--frames", run.Frames(), "missing"}, kQuietDevices);
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Out(), "missing\n"); })) << run.Err();
    // The folder it was looked for in: the program's working folder, named in full.
    const std::string said = "files: missing-picture.png not found in ";
    std::string folder;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind(said, 0) == 0) folder = line.substr(said.size());
    EXPECT_TRUE(!folder.empty() && folder[0] == '/' && fs::is_directory(folder)) << run.Err();
    Picture shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = WindowPicture();
        return shot.width == 480 && Count(shot, kMessageText, 200, 272) > 100 && Count(shot, kMessageText, 0, 200) == 0;
    })) << "no message at the bottom of the window";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

//----------------------------------------------------------------------------------
// The settings file: read at the start (the command line wins for the run), what
// changed in play written into it on exit (what the player wrote there meanwhile kept),
// left alone when broken. The sound keys say what they did.

struct SettingsCase {
    const char* name;
    const char* file;          // the settings file before the run
    std::vector<std::string> args;
    int windowWidth;           // the window's width as opened
    const char* complaint;     // the one "settings:" line expected, or ""
    const char* saved;         // the file after the run; null: as it was
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class Settings : public Probe, public testing::WithParamInterface<SettingsCase> {};

TEST_P(Settings, AreReadKeptAndSavedOnExit) {
    const SettingsCase& c = GetParam();
    run.WriteSettings(c.file);
    std::vector<std::string> args = {"--frames", run.Frames()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run.Start(TW_PROBE, args, kQuietDevices);
    ASSERT_TRUE(WaitFor([&] { return !WindowId().empty() && Size(WindowId()).first == c.windowWidth; }))
        << "the window is " << Size(WindowId()).first << " wide\n" << run.Err();
    ASSERT_TRUE(Focus());
    Key("key", "m");
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "sound: muted (M: sound on)\n"); })) << run.Err();
    Key("key", "minus");
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "sound: volume "); })) << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    std::vector<std::string> complaints;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind("settings:", 0) == 0) complaints.push_back(line);
    if (*c.complaint) {
        ASSERT_EQ(complaints.size(), 1u) << run.Err();
        EXPECT_TRUE(Contains(complaints[0], c.complaint)) << complaints[0];
    } else {
        EXPECT_TRUE(complaints.empty()) << run.Err();
    }
    std::string saved = ReadFile(run.SettingsFile());
    // Minus after M: sound on again, as it was (mute is not written); the command line's
    // scale is for its run only.
    EXPECT_EQ(saved, c.saved ? c.saved : c.file);
    for (const auto& entry : fs::directory_iterator(run.SettingsFile().parent_path()))
        EXPECT_EQ(entry.path(), run.SettingsFile()) << "a scratch file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Settings,
    testing::Values(SettingsCase{"Read", "hint_shown = true\nscale = 2\nvolume = 50\n", {}, 960, "",
                                 "hint_shown = true\nscale = 2\nvolume = 40\n"},
                    SettingsCase{"CommandLineWins", "hint_shown = true\nscale = 2\n", {"--scale", "1"}, 480, "",
                                 "hint_shown = true\nscale = 2\nvolume = 90\n"},
                    SettingsCase{"Broken", "hint_shown = true\nvolume = loud\n", {"--scale", "1"}, 480,
                                 "line 2: bad value \"loud\" for volume; using the defaults", nullptr},
                    SettingsCase{"UnknownKey", "hint_shown = true\nkey.CROSS = NoSuchKey\n", {"--scale", "1"}, 480,
                                 "no key \"NoSuchKey\" for CROSS", nullptr}),
    [](const testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

// The player adds a line to settings.ini while the real game runs, and the volume is
// changed in the overlay: on leaving, the file keeps the player's line and its comment,
// and the volume is written on its own line. The speed, changed last, is the sign that
// the overlay took the keys before it (the title says so).
TEST_F(WindowTest, TheSettingsFileEditedWhileTheGameRunsKeepsThePlayersLineAndGetsTheVolume) {
    Launched run;
    run.WriteSettings("hint_shown = true\n# quieter at night\nvolume = 50\n");
    run.Start(TW_GAME, {"--scale", "1", "--frames", run.Frames()}, kQuietDevices);
    ASSERT_FALSE(WaitForShownFrame(run, 1).pixels.empty()) << "the title never showed\n" << run.Err();
    ASSERT_TRUE(Focus());
    std::ofstream(run.SettingsFile(), std::ios::app) << "key.CIRCLE = C\n";
    // The overlay opens on its first row, the game speed; the volume is its fifth.
    Key("key", "F2");
    for (const char* key : {"Down", "Down", "Down", "Down", "Right", "Up", "Up", "Up", "Up", "Left"}) Key("key", key);
    ASSERT_TRUE(WaitFor([&] {
        const std::string id = WindowId();
        return !id.empty() && Contains(Capture("xdotool getwindowname " + id), "(75 %)");
    })) << "the title never said 75 %\n" << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(ReadFile(run.SettingsFile()),
              "hint_shown = true\n# quieter at night\nvolume = 60\nkey.CIRCLE = C\nspeed = 75\n");
    for (const std::string& line : Lines(run.Err())) EXPECT_NE(line.rfind("settings:", 0), 0u) << line;
}

// A key bound in the settings file presses its button; the standard key no longer does.
TEST_F(Probe, KeysBoundInTheSettingsFilePressTheirButtons) {
    run.WriteSettings("hint_shown = true\nkey.CROSS = C, Space\n");
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(Press("c", kCross));
    EXPECT_TRUE(Press("space", kCross));
    EXPECT_TRUE(Press("x", kCircle)) << "the other keys as they were";
    size_t before = Reports(run).size();
    Key("keydown", "z");
    EXPECT_TRUE(WaitForBlanks(run.Frames(), 3));
    Key("keyup", "z");
    EXPECT_TRUE(Press("x", kCircle));
    auto masks = Reports(run);
    for (size_t i = before; i < masks.size(); i++) EXPECT_EQ(masks[i] & kCross, 0u) << "Z is no longer CROSS";
}

//----------------------------------------------------------------------------------
// Focus: the console holds while another window has the keyboard, and goes on after.

TEST_F(Probe, LosingTheFocusHoldsTheConsole) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    if (!Have("xmessage")) GTEST_SKIP() << "xmessage is not installed";
    FILE* other = popen("xmessage -name other 'another window' 2>/dev/null", "r");
    ASSERT_NE(other, nullptr);
    std::string otherId;
    ASSERT_TRUE(WaitFor([&] {
        auto ids = Lines(Capture("xdotool search --name '^other$|^xmessage$' 2>/dev/null"));
        if (!ids.empty()) otherId = ids.front();
        return !otherId.empty();
    }));
    std::system(("xdotool windowfocus " + otherId + " >/dev/null 2>&1").c_str());
    // The window says so, dimmed, and no vertical blank comes while it is on show.
    ASSERT_TRUE(WaitFor([&] {
        Picture shot = WindowPicture();
        return shot.width == 480 && !SameRows(shot, picture, 200, 272);
    })) << "no pause shown";
    size_t held = FramesWritten(run.Frames()).size();
    EXPECT_FALSE(SameRows(WindowPicture(), picture, 200, 272));
    EXPECT_EQ(FramesWritten(run.Frames()).size(), held) << "the console went on without the focus";
    ASSERT_TRUE(Focus());
    EXPECT_TRUE(WaitForBlanks(run.Frames(), 3)) << "the console did not go on";
    EXPECT_TRUE(WaitFor([&] { return WindowPicture() == picture; })) << "the pause is still shown";
    EXPECT_TRUE(Press("z", kCross));
    std::system(("xdotool windowkill " + otherId + " >/dev/null 2>&1").c_str());
    pclose(other);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// The player's hold (P): no blank comes while it holds, each step (the period key) lets
// exactly one pass, and a button tapped while it holds reaches the game at the three
// steps that follow (a whole pass of the game's reads), then no more; the leave dialog
// still works. Each step is seen done by its read in the trace (written out whenever
// the console holds) before the next.
TEST_F(Probe, ThePlayersHoldLetsOneBlankPassAStep) {
    const fs::path trace = run.Folder() / "trace.txt";
    ASSERT_NO_FATAL_FAILURE(Launch({}, {}, {"--trace", trace.string()}));
    Key("key", "p");
    ASSERT_TRUE(WaitFor([&] {
        const std::string id = WindowId();
        return !id.empty() && Capture("xdotool getwindowname " + id).find("(paused)") != std::string::npos;
    })) << "the title never said paused";
    // The reads so far: (blank, buttons).
    auto reads = [&] {
        std::vector<std::pair<uint64_t, unsigned>> all;
        for (const std::string& line : support::TraceLines(trace.string(), "ctrl")) {
            unsigned long long blank = 0;
            unsigned mask = 0;
            if (std::sscanf(line.c_str(), "ctrl %llu %x", &blank, &mask) == 2) all.emplace_back(blank, mask);
        }
        return all;
    };
    ASSERT_TRUE(WaitFor([&] { return !reads().empty(); })) << "no read before the hold";
    constexpr int kTaps = 2, kSteps = 4;
    for (int tap = 0; tap < kTaps; tap++) {
        Key("key", "z");  // let go before the step: it counts all the same
        for (int step = 0; step < kSteps; step++) {
            const size_t before = reads().size();
            Key("key", "period");
            ASSERT_TRUE(WaitFor([&] { return reads().size() > before; })) << "tap " << tap << ", step " << step;
            EXPECT_EQ(reads().size(), before + 1) << "a step lets one blank pass";
            EXPECT_EQ(reads().back().second & kCross, step < 3 ? kCross : 0u) << "tap " << tap << ", step " << step;
        }
    }
    Key("key", "Escape");
    ASSERT_TRUE(WaitForDialog(true)) << "no leave dialog while held";
    Key("key", "Return");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// The settings overlay, worked by the keyboard alone: F2 opens it on the game speed's
// row, Down and Up choose a row, Left slows the game a step at once (the title says
// so), Escape closes it; the speed is in settings.ini once the game has ended.
TEST_F(Probe, TheSettingsOverlayChangesTheSpeedAndKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    Key("key", "F2");
    ASSERT_TRUE(WaitForDialog(true)) << "no settings overlay";
    for (const char* key : {"Down", "Up", "Left"}) Key("key", key);
    EXPECT_TRUE(WaitFor([&] {
        const std::string id = WindowId();
        return !id.empty() && Contains(Capture("xdotool getwindowname " + id), "(75 %)");
    })) << "the title never said 75 %";
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask, 0u) << "the game saw a key of the overlay";
    Key("key", "Escape");
    ASSERT_TRUE(WaitForDialog(false)) << "the overlay did not close";
    Key("key", "Escape");
    ASSERT_TRUE(WaitForDialog(true)) << "no leave dialog";
    Key("key", "Return");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_TRUE(Contains(ReadFile(run.SettingsFile()), "\nspeed = 75\n")) << ReadFile(run.SettingsFile());
}

// A key already down when the window opens (the Enter that started the game from a
// terminal, held by the X server) is not the game's until it is let go and pressed
// again: the title is not skipped.
// A key held as the window takes the keyboard is not the game's while it is held, and
// is once let go and pressed again. Two orders, each made certain by the X server's own
// repeat delay: let go before the server repeats it (SDL hears neither its press nor
// its release), and after (SDL takes the first repeat for a press). At least 30 blanks,
// half a second, pass with the key held after the window has the keyboard.
struct HeldKeyCase {
    const char* name;
    unsigned delay;     // ms before a held key repeats
    unsigned interval;  // ms between repeats
};

void PrintTo(const HeldKeyCase& c, std::ostream* out) { *out << c.name; }

class HeldKey : public Probe, public testing::WithParamInterface<HeldKeyCase> {};

TEST_P(HeldKey, CountsOnlyOncePressedAgain) {
    ASSERT_TRUE(window_test::SetKeyRepeat(GetParam().delay, GetParam().interval)) << "cannot set the key repeat";
    Key("keydown", "Return");
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(WaitForBlanks(run.Frames(), 30));
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask & kStart, 0u) << "START while the old Enter was held";
    Key("keyup", "Return");
    EXPECT_TRUE(Press("Return", kStart)) << "pressed again, it is the game's";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Orders, HeldKey,
                         testing::Values(HeldKeyCase{"LetGoBeforeItRepeats", 60000, 25},
                                         HeldKeyCase{"LetGoAfterItRepeats", 20, 20}),
                         [](const testing::TestParamInfo<HeldKeyCase>& p) { return std::string(p.param.name); });

//----------------------------------------------------------------------------------
// A key acts once per press: Ctrl+R held down well past the X server's repeat plays
// again once (the program run afresh finds the keys still down and repeating, and
// takes no press from them); a TERM right after Ctrl+R ends the game, played again or
// not.

size_t Starts(const Launched& run) {
    const std::vector<std::string> lines = Lines(run.Out());
    return size_t(std::count(lines.begin(), lines.end(), "started"));
}

TEST_F(Probe, ControlRHeldPlaysAgainOnce) {
    const fs::path trace = run.Folder() / "trace.txt";
    ASSERT_NO_FATAL_FAILURE(Launch({}, {}, {"--trace", trace.string()}));
    ASSERT_TRUE(window_test::SetKeyRepeat(100, 40)) << "cannot set the key repeat";
    Key("keydown", "ctrl");
    Key("keydown", "r");
    ASSERT_TRUE(WaitFor([&] { return Starts(run) >= 2; })) << "Ctrl+R did not play again\n" << run.Err();
    // Held on through two seconds of the new run (its trace starts afresh, written out
    // every second): some fifty repeats.
    EXPECT_TRUE(WaitFor([&] { return TraceLines(trace.string(), "vblank").size() >= 120; }));
    Key("keyup", "r");
    Key("keyup", "ctrl");
    ASSERT_TRUE(Focus());
    EXPECT_TRUE(Press("x", kCircle)) << "the game plays on";
    EXPECT_EQ(Starts(run), 2u) << "played again at a repeat";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

TEST_F(Probe, ATermWithAPlayAgainPendingEndsTheGame) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    Key("key", "ctrl+r");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_FALSE(run.Running()) << "still running after a TERM";
}

//----------------------------------------------------------------------------------
// Every tap reaches the real game and does what it presses, at every speed and while
// the player holds the game: RIGHT, read once in the game's pass of three reads, moves
// the pick (the trace's next drawing) however short the tap. The trace is read as the
// game runs: it is written out every second of console time and whenever the console
// holds.

struct Played {
    std::vector<uint64_t> flips;  // the blanks pictures were drawn at
    uint64_t lastFlip = 0;        // the last of them
    uint64_t lastBlank = 0;
    // The moves of the pick since blank `from`: runs of drawings on blanks in a row (the
    // pick travels a step a blank; between two moves the game takes a pass of reads).
    size_t MovesSince(uint64_t from) const {
        size_t moves = 0;
        uint64_t last = 0;
        for (uint64_t blank : flips) {
            if (blank <= from) continue;
            if (blank != last + 1) moves++;
            last = blank;
        }
        return moves;
    }
};

Played ReadPlayed(const fs::path& trace) {
    Played played;
    for (const std::string& line : Lines(ReadFile(trace))) {
        unsigned long long blank = 0;
        if (std::sscanf(line.c_str(), "vblank %llu", &blank) == 1) played.lastBlank = blank;
        if (std::sscanf(line.c_str(), "flip %llu", &blank) == 1) {
            played.flips.push_back(blank);
            played.lastFlip = blank;
        }
    }
    return played;
}

// A key held for `ms` milliseconds, as a quick finger taps it.
void Tap(const std::string& key, int ms) {
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.3f", ms / 1000.0);
    Key("keydown", key + " sleep " + seconds + " keyup " + key);
}

bool TitleSays(const std::string& words) {
    const std::string id = WindowId();
    return !id.empty() && Contains(Capture("xdotool getwindowname " + id), words);
}

class Taps : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(Taps, EveryTapReachesTheGame) {
    const int speed = GetParam();
    Launched run;
    const fs::path trace = run.Folder() / "trace.txt";
    run.Start(TW_GAME, {"--scale", "1", "--speed", std::to_string(speed), "--trace", trace.string()}, kQuietDevices);
    ASSERT_TRUE(WaitFor([&] { return ReadPlayed(trace).flips.size() >= 1; })) << "no title\n" << run.Err();
    ASSERT_TRUE(Focus());
    Key("keydown", "Return");  // START, held until the lock is drawn
    ASSERT_TRUE(WaitFor([&] { return ReadPlayed(trace).flips.size() >= 2; })) << "the title did not go";
    Key("keyup", "Return");
    // The game is at rest once a whole pass of reads has gone by with nothing drawn.
    auto atRest = [&] {
        return WaitFor([&] {
            const Played played = ReadPlayed(trace);
            return played.lastBlank >= played.lastFlip + 6;
        });
    };
    ASSERT_TRUE(atRest());
    for (int ms : {30, 60, 100}) {
        const uint64_t from = ReadPlayed(trace).lastBlank;
        Tap("Right", ms);
        EXPECT_TRUE(WaitFor([&] { return ReadPlayed(trace).MovesSince(from) > 0; }))
            << "a tap of " << ms << " ms at " << speed << " % did not move the pick";
        ASSERT_TRUE(atRest());
        EXPECT_EQ(ReadPlayed(trace).MovesSince(from), 1u) << "a tap of " << ms << " ms moved the pick more than once";
    }
    // Held (P): a tap, then three steps (one pass of reads), then on.
    for (int ms : {30, 100}) {
        Key("key", "p");
        ASSERT_TRUE(WaitFor([&] { return TitleSays("paused"); })) << "not held";
        const uint64_t from = ReadPlayed(trace).lastBlank;
        Tap("Left", ms);
        for (int step = 0; step < 3; step++) {
            const uint64_t blank = ReadPlayed(trace).lastBlank;
            Key("key", "period");
            ASSERT_TRUE(WaitFor([&] { return ReadPlayed(trace).lastBlank > blank; })) << "step " << step;
        }
        Key("key", "p");
        ASSERT_TRUE(WaitFor([&] { return !TitleSays("paused"); })) << "still held";
        EXPECT_TRUE(WaitFor([&] { return ReadPlayed(trace).MovesSince(from) > 0; }))
            << "a tap of " << ms << " ms while held at " << speed << " % did not move the pick";
        ASSERT_TRUE(atRest());
        EXPECT_EQ(ReadPlayed(trace).MovesSince(from), 1u) << "a tap while held moved the pick more than once";
    }
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Speeds, Taps, testing::Values(100, 50, 25));

//----------------------------------------------------------------------------------
// --record: a game played in the window, written as a script; its headless run reads
// the same buttons and shows the same frames at the same vertical blanks. On the wall
// clock a busy host may wake the console late, and the blanks that came meanwhile pass
// in one go: the game then reads once, at the last of them, where the headless run
// reads at each. So every read of the window's game is compared (the headless run reads
// the same buttons at that blank), and every frame the window's game drew having read
// at the blank before; the blanks themselves are all compared.

// The blank of a trace line ("ctrl 12 0x0000": 12).
uint64_t BlankOf(const std::string& line) {
    size_t space = line.find(' ');
    return space == std::string::npos ? 0 : std::strtoull(line.c_str() + space + 1, nullptr, 10);
}

TEST_F(Probe, ARecordedGamePlaysTheSameHeadless) {
    const fs::path script = run.Folder() / "played.txt";
    ASSERT_NO_FATAL_FAILURE(Launch({}, {}, {"--record", script.string(), "--trace", (run.Folder() / "window.trace").string()}));
    EXPECT_TRUE(Press("z", kCross));  // the bars turn
    EXPECT_TRUE(Press("Left", kLeft));
    Chord("x", "Up", kCircle | kUp);
    run.Signal(SIGTERM);
    ASSERT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_TRUE(Contains(run.Err(), "record: wrote " + script.string() + "\n")) << run.Err();

    Launched headless;
    headless.Start(TW_PROBE, {"--headless", "--script", script.string(), "--trace", (headless.Folder() / "trace").string(),
                              "--frames", headless.Frames()}, {});
    ASSERT_EQ(headless.Wait(), 0) << headless.Err() << ReadFile(script);
    const auto windowCtrl = TraceLines(run.Folder() / "window.trace", "ctrl");
    const auto headlessCtrl = TraceLines(headless.Folder() / "trace", "ctrl");
    EXPECT_GT(windowCtrl.size(), 4u);
    std::set<uint64_t> readAt;  // the blanks at which the window's game read the buttons
    for (const std::string& line : windowCtrl) {
        readAt.insert(BlankOf(line));
        EXPECT_NE(std::find(headlessCtrl.begin(), headlessCtrl.end(), line), headlessCtrl.end())
            << "the headless run did not read " << line << "\n" << ReadFile(script);
    }
    EXPECT_EQ(TraceLines(headless.Folder() / "trace", "vblank"), TraceLines(run.Folder() / "window.trace", "vblank"));
    std::vector<fs::path> windowFrames = FramesWritten(run.Frames()), headlessFrames = FramesWritten(headless.Frames());
    ASSERT_EQ(windowFrames.size(), headlessFrames.size());
    size_t compared = 0;
    for (size_t i = 0; i < windowFrames.size(); i++) {
        SCOPED_TRACE(windowFrames[i].filename().string());
        ASSERT_EQ(windowFrames[i].filename(), headlessFrames[i].filename());
        if (!readAt.count(std::stoull(windowFrames[i].stem().string()) - 1)) continue;
        EXPECT_EQ(ReadFile(windowFrames[i]), ReadFile(headlessFrames[i]));
        compared++;
    }
    EXPECT_GT(compared, 4u);
}

//----------------------------------------------------------------------------------
// No display at all: one line that points to --headless, and exit status 1.

TEST(NoDisplay, SaysToRunHeadlessAndExitsWithStatusOne) {
    Launched run;
    run.Start(TW_GAME, {}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(run.Wait(), 1);
    // Only our own lines: the display libraries SDL probes may add their own complaints.
    std::vector<std::string> lines;
    for (const std::string& line : Lines(run.Err()))
        if (line.rfind("display:", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << run.Err();
    EXPECT_EQ(lines[0].rfind("display: cannot open a window (", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("); run with --headless")) << lines[0];
}

// No display named, and none that answers: our line alone says so, no library's before it
// (the Wayland library's complaint about XDG_RUNTIME_DIR, say).
TEST(NoDisplay, OnlyOurLineSaysSo) {
    struct Case {
        std::vector<std::string> env;
        const char* reason;
    } cases[] = {
        {{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}, "(no display found)"},
        {{"DISPLAY=:9999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}, "(cannot connect to the display :9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Launched run;
        run.Start(TW_GAME, {}, c.env);
        EXPECT_EQ(run.Wait(), 1);
        std::vector<std::string> lines = Lines(run.Err());
        ASSERT_EQ(lines.size(), 1u) << run.Err();
        EXPECT_EQ(lines[0].rfind(std::string("display: cannot open a window ") + c.reason, 0), 0u) << lines[0];
    }
}

}  // namespace
