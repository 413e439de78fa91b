// The window back-end end to end, under a virtual X server: the window shows what the
// console's display shows (the frames of the same run, --frames), keys reach the game
// as console buttons, the leave dialog, full screen, F12 snapshots, no sound device and
// no display. Drives the window with xdotool, reads it back with ImageMagick's import,
// and runs the real executable and a stand-in game (window_probe.cpp).
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Generous limits for things to happen (a slow or sanitized build); not measurements.
constexpr auto kDeadline = std::chrono::seconds(30);
// How long a key stays held so the game samples it at several vertical blanks.
constexpr auto kHold = std::chrono::milliseconds(150);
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
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *out = std::move(picture);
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

bool WaitFor(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A started program, in a fresh folder of its own that holds out, err, frames/ and
// home/ (its $HOME, where snapshots go).
struct Launched {
    pid_t pid = -1;
    fs::path dir;
    int status = -1;  // exit status once it has ended; -2 killed

    Launched() {
        char pattern[] = "/tmp/tw-window-XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
        fs::create_directory(dir / "home");
    }
    ~Launched() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty() && !getenv("TW_KEEP_TEST_FILES")) fs::remove_all(dir);
    }

    std::string Out() const { return ReadFile(dir / "out"); }
    std::string Err() const { return ReadFile(dir / "err"); }
    fs::path Frames() const { return dir / "frames"; }

    // Starts program. env: "NAME=value" sets, "NAME" alone unsets.
    void Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env) {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            setenv("HOME", (dir / "home").c_str(), 1);
            unsetenv("XDG_PICTURES_DIR");
            for (const std::string& e : env) {
                size_t eq = e.find('=');
                if (eq == std::string::npos) unsetenv(e.c_str());
                else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            if (!freopen((dir / "out").c_str(), "w", stdout) || !freopen((dir / "err").c_str(), "w", stderr))
                _exit(126);
            execv(raw[0], raw.data());
            _exit(127);
        }
    }

    // Waits for the program to end by itself; kills it past the deadline.
    int Wait() {
        if (pid <= 0) return status;
        bool ended = WaitFor([&] {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) != pid) return false;
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
            return true;
        });
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            status = -2;
        }
        pid = -1;
        return status;
    }
};

// The id of our window, empty while there is none.
std::string WindowId() {
    auto lines = Lines(Capture("xdotool search --name '^Tumblerwerk$' 2>/dev/null"));
    return lines.empty() ? "" : lines.front();
}

bool Screenshot(const fs::path& path, Picture* out) {
    std::string window = WindowId();
    if (window.empty()) return false;
    std::string command = "timeout 20 import -window " + window + " '" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && ReadPng(path, out);
}

// The newest frames the console wrote, newest first.
std::vector<fs::path> NewestFrames(const fs::path& dir, size_t count) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) frames.push_back(entry.path());
    std::sort(frames.rbegin(), frames.rend());
    if (frames.size() > count) frames.resize(count);
    return frames;
}

// Waits until the window shows, at the given scale, one of the console's latest frames
// that is not all one colour; returns that frame (empty if it never does).
Picture WaitForShownFrame(const Launched& run, int scale) {
    Picture match;
    std::string seen = "no window";
    WaitFor([&] {
        Picture shot;
        if (!Screenshot(run.dir / "shot.png", &shot)) return false;
        seen = "a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
               (Uniform(shot) ? ", all one colour" : "") + "; " +
               std::to_string(NewestFrames(run.Frames(), 1000000).size()) + " frames written";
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

Picture WindowPicture(const Launched& run) {
    Picture shot;
    Screenshot(run.dir / "shot.png", &shot);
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

// Hands a key action ("keydown", "keyup") to the X keyboard, as a person's fingers.
void Key(const std::string& action, const std::string& key) {
    std::system(("xdotool " + action + " " + key + " >/dev/null 2>&1").c_str());
}

// Holds a key long enough for the game to sample it at several vertical blanks.
void Press(const std::string& key) {
    Key("keydown", key);
    std::this_thread::sleep_for(kHold);
    Key("keyup", key);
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

// Whether we can run here: an X display (xvfb-run) and the two X tools.
bool CanRun(std::string* why) {
    if (!getenv("DISPLAY")) *why = "no X display (run under xvfb-run)";
    for (const char* tool : {"xdotool", "import"})
        if (why->empty() && !Have(tool)) *why = std::string(tool) + " is not installed";
    return why->empty();
}

#define SKIP_WITHOUT_X()                              \
    do {                                              \
        std::string why;                              \
        if (!CanRun(&why)) GTEST_SKIP() << why;       \
    } while (0)

//----------------------------------------------------------------------------------
// The real game: its window shows what its display shows, at any scale.

class RealGame : public testing::TestWithParam<int> {};

TEST_P(RealGame, WindowShowsTheFramesOfTheRun) {
    SKIP_WITHOUT_X();
    const int scale = GetParam();
    Launched run;
    run.Start(TW_GAME, {"--scale", std::to_string(scale), "--frames", run.Frames()}, kQuietDevices);
    Picture shown = WaitForShownFrame(run, scale);
    EXPECT_FALSE(shown.pixels.empty()) << run.Err();
    EXPECT_EQ(Size(WindowId()), std::make_pair(480 * scale, 272 * scale));
    // An interrupt is taken as the window's close: the game leaves through its exit callback.
    kill(run.pid, SIGINT);
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

INSTANTIATE_TEST_SUITE_P(Scales, RealGame, testing::Values(1, 2));

//----------------------------------------------------------------------------------
// The stand-in game: shows text over colour bars and prints the buttons it reads.

class Probe : public testing::Test {
protected:
    // Starts the probe at scale 1 and waits for its picture in the window.
    void Launch(const std::vector<std::string>& gameArgs = {}, const std::vector<std::string>& env = {}) {
        std::vector<std::string> args = {"--scale", "1", "--frames", run.Frames()};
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
    Launched run;
    Picture picture;  // what the probe's display shows
};

struct KeyCase {
    const char* key;  // as xdotool names it
    unsigned button;
};

TEST_F(Probe, KeysReachTheGameAsConsoleButtons) {
    SKIP_WITHOUT_X();
    ASSERT_NO_FATAL_FAILURE(Launch());
    const KeyCase cases[] = {
        {"Up", kUp}, {"Down", kDown}, {"Left", kLeft}, {"Right", kRight}, {"z", kCross},
        {"x", kCircle}, {"a", kSquare}, {"s", kTriangle}, {"Return", kStart}, {"BackSpace", kSelect},
        {"q", kL}, {"w", kR},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        size_t before = Reports(run).size();
        Key("keydown", c.key);
        EXPECT_TRUE(WaitForReport(c.button, before));
        Key("keyup", c.key);
        EXPECT_TRUE(WaitForReport(0, before));
    }
    // Two keys at once give both buttons.
    size_t before = Reports(run).size();
    Key("keydown", "Left");
    Key("keydown", "z");
    EXPECT_TRUE(WaitForReport(kLeft | kCross, before));
    Key("keyup", "z");
    Key("keyup", "Left");
    EXPECT_TRUE(WaitForReport(0, before));
}

// The probe turns its bars with plain stores into the shown buffer: the window notices
// without any drawing call to tell it.
TEST_F(Probe, ThePictureChangedByTheProcessorAloneIsShown) {
    SKIP_WITHOUT_X();
    ASSERT_NO_FATAL_FAILURE(Launch());
    const int x = 60, y = 230;  // inside the first bar
    ASSERT_EQ(picture.pixels[size_t(y) * 480 + x], 0xFF0000FFu);
    Press("z");
    uint32_t seen = 0;
    EXPECT_TRUE(WaitFor([&] {
        Picture shot = WindowPicture(run);
        if (shot.width != 480 || shot.height != 272) return false;
        seen = shot.pixels[size_t(y) * 480 + x];
        return seen == 0xFF00FF00u;
    })) << "the first bar stayed 0x" << std::hex << seen;
}

// Full screen itself needs a window manager, which the virtual X server lacks; what
// is checked here is that the Enter of Alt+Enter stays the window's own.
TEST_F(Probe, TheEnterOfAltEnterNeverReachesTheGame) {
    SKIP_WITHOUT_X();
    ASSERT_NO_FATAL_FAILURE(Launch());
    Press("alt+Return");
    Press("F11");
    Press("alt+KP_Enter");
    // Something the game does see, to know it has read everything before it.
    size_t before = Reports(run).size();
    Key("keydown", "z");
    EXPECT_TRUE(WaitForReport(kCross, before));
    Key("keyup", "z");
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask & kStart, 0u) << "the game saw the Enter of Alt+Enter";
    // A plain Enter still is START.
    Key("keydown", "Return");
    EXPECT_TRUE(WaitForReport(kStart, before));
    Key("keyup", "Return");
}

TEST_F(Probe, LeaveDialogHidesTheGameAndEscapeReturnsToIt) {
    SKIP_WITHOUT_X();
    ASSERT_NO_FATAL_FAILURE(Launch());
    Press("Escape");
    Picture dialog;
    EXPECT_TRUE(WaitFor([&] {
        dialog = WindowPicture(run);
        return dialog.width == 480 && !(dialog == picture);
    })) << "no dialog over the picture";
    // The dialog is the platform's: the console's display still shows the game's picture.
    Picture frame;
    ASSERT_TRUE(ReadPng(NewestFrames(run.Frames(), 2).back(), &frame));
    EXPECT_EQ(frame, picture);
    // Outside its box the picture is dimmed: a bar's pure colour is no longer there.
    EXPECT_NE(dialog.pixels[260 * 480 + 10], picture.pixels[260 * 480 + 10]);

    // While it is open the game sees no buttons; what is held as it closes stays hidden.
    size_t before = Reports(run).size();
    Key("keydown", "z");
    std::this_thread::sleep_for(kHold);
    Press("Escape");
    EXPECT_TRUE(WaitFor([&] { return WindowPicture(run) == picture; })) << "the dialog did not close";
    std::this_thread::sleep_for(kHold);
    Key("keyup", "z");
    Press("x");
    EXPECT_TRUE(WaitForReport(kCircle, before));
    auto masks = Reports(run);
    for (size_t i = before; i < masks.size(); i++) EXPECT_EQ(masks[i] & kCross, 0u) << "the game saw a hidden key";
}

struct LeaveCase {
    const char* name;
    bool callback;       // the game registered an exit callback
    const char* how;     // "dialog": Escape then Enter; "close": the window's close
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class Leaving : public Probe, public testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, EndsTheGameWithStatusZero) {
    SKIP_WITHOUT_X();
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch(c.callback ? std::vector<std::string>{"callback"} : std::vector<std::string>{}));
    if (std::string(c.how) == "dialog") {
        Press("Escape");
        ASSERT_TRUE(WaitFor([&] { return !(WindowPicture(run) == picture); }));
        Press("Return");
    } else {
        kill(run.pid, SIGINT);  // SDL turns it into the same quit event as the close button
    }
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(Contains(run.Out(), "exit callback\n"), c.callback);
    for (unsigned mask : Reports(run)) EXPECT_EQ(mask & kStart, 0u) << "the confirming Enter reached the game";
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving,
                         testing::Values(LeaveCase{"DialogWithCallback", true, "dialog"},
                                         LeaveCase{"DialogWithoutCallback", false, "dialog"},
                                         LeaveCase{"CloseWithCallback", true, "close"},
                                         LeaveCase{"CloseWithoutCallback", false, "close"}),
                         [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

TEST_F(Probe, F12SavesTheShownPictureAsNumberedSnapshots) {
    SKIP_WITHOUT_X();
    ASSERT_NO_FATAL_FAILURE(Launch());
    const fs::path home = run.dir / "home";
    fs::path first = home / "tumblerwerk-0001.png", second = home / "tumblerwerk-0002.png";
    Press("F12");
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "snapshot: saved " + first.string() + "\n"); })) << run.Err();
    Press("F12");
    ASSERT_TRUE(WaitFor([&] { return Contains(run.Err(), "snapshot: saved " + second.string() + "\n"); })) << run.Err();
    for (const fs::path& path : {first, second}) {
        Picture saved;
        ASSERT_TRUE(ReadPng(path, &saved)) << path;
        EXPECT_EQ(saved, picture) << path;
    }
}

struct AudioCase {
    const char* name;
    const char* driver;  // SDL_AUDIODRIVER
    bool device;         // a sound device opens
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

class Sound : public Probe, public testing::WithParamInterface<AudioCase> {};

TEST_P(Sound, WithOrWithoutADeviceTheGameRuns) {
    SKIP_WITHOUT_X();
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
}

INSTANTIATE_TEST_SUITE_P(Drivers, Sound,
                         testing::Values(AudioCase{"Device", "dummy", true}, AudioCase{"NoDevice", "no-such-driver", false}),
                         [](const testing::TestParamInfo<AudioCase>& p) { return std::string(p.param.name); });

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

}  // namespace
