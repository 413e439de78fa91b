// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end: the SDL plumbing that puts the console's screen in a desktop
// window, its controller on the keyboard and game controllers and its sound on the
// sound device; what the player meets around the game (the leave dialog, the key help,
// the pause) is the shell's (shell.h), which the page shares. Rests on SDL2; the
// console's wall clock paces the game, never the monitor.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "host/backend.h"
#include "host/screenshot.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/user_folders.h"
#include "host/window_input.h"
#include "host/window_keys_down.h"
#include "leave.h"
#include "messages.h"
#include "pspctrl.h"
#include "whole_file.h"

namespace console {
namespace {

using namespace window;
using host::kPictureHeight;
using host::kPictureWidth;

constexpr int kTitleBarAllowance = 40;      // room left for the window's title bar
constexpr int kDeviceFrames = 1024;         // the sound device's buffer, in frames
constexpr int kMaxQueuedFrames = kAudioRate;  // a stalled device holds at most 1 s
constexpr int kScaleFrames = 256;           // frames scaled to the player's volume at a time

// The picture handed over at the vertical blanks, waiting for the event loop.
struct Stage {
    std::mutex mutex;
    host::KeptPicture kept;
    bool fresh = false;  // changed since the event loop took it
};

// Everything the back-end owns. The event loop (the process's main thread) alone
// touches the SDL objects and the shell; the console's threads meet it through the
// stage, the atomics and SDL's thread-safe calls (SDL_PushEvent, the audio queue).
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool controllers = false;  // the controller subsystem is up
    std::vector<SDL_GameController*> pads;
    Uint32 wakeEvent = 0;  // our user event: a new picture is staged
    Uint32 endEvent = 0;   // our user event: the console is ending
    Uint32 messageEvent = 0;  // our user event: a message came, or the game fell asleep

    // The player's settings: as read, and as they stand now (saved on exit when they
    // differ, or when there was no file; never over a broken one).
    std::string settingsPath;
    settings::Found found = settings::Found::Missing;
    settings::Settings loaded;
    settings::Settings now;
    Bindings bindings = DefaultBindings();
    int openedScale = 0;  // the window's scale as opened

    uint32_t shown[kPictureWidth * kPictureHeight] = {};  // the game's picture on show
    uint32_t composed[kPictureWidth * kPictureHeight] = {};
    bool redraw = true;
    bool fullscreen = false;
    int windowedWidth = 0, windowedHeight = 0;  // the window's size before full screen
    host::Shell shell;  // the leave dialog, the key help, the pause, what is held
    StaleKeys stale;    // keys down before the window had the keyboard

    std::atomic<bool> open{false};
    std::atomic<bool> wakePending{false};
    std::atomic<bool> asleepNoted{false};  // the game's main thread was seen asleep for good
    std::atomic<int> volume{100};     // per cent, 0 while muted
    std::atomic<uint32_t> buttons{0};  // what the game sees, published by the event loop

    // --record: the buttons the console sampled, as script lines, written at the end.
    std::string recordPath;
    script::Recorder recorder;  // touched at vertical blanks only (the processor), then at close
};

Stage gStage;
Window gWin;

//----------------------------------------------------------------------------------
// Opening and closing.

// The largest whole scale at which the picture fits the display's usable area.
int FittingScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
    int scale = std::min(usable.w / kPictureWidth, (usable.h - kTitleBarAllowance) / kPictureHeight);
    return std::max(scale, 1);
}

// True when SDL found no display and fell back to a driver that shows nothing; a
// driver the user asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool InvisibleVideoDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return invisible && !(asked && std::strcmp(asked, driver) == 0);
}

// Why SDL found no display: the one named in the environment refused us, or none is named.
std::string NoDisplayReason() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string("cannot connect to the display ") + value;
    }
    return "no display found";
}

// Reads the player's settings; command-line options win over them for this run.
void LoadSettings() {
    gWin.settingsPath = settings::Path();
    gWin.found = settings::Load(gWin.settingsPath, &gWin.loaded);
    gWin.now = gWin.loaded;
    gWin.bindings = DefaultBindings();
    std::string error;
    if (!ApplyBindings(gWin.loaded.keys, &gWin.bindings, &error)) {
        Report("settings", "%s: %s; the standard keys are used (the file is left as it is)",
               gWin.settingsPath.c_str(), error.c_str());
        gWin.found = settings::Found::Broken;
    }
    gWin.volume = gWin.now.mute ? 0 : gWin.now.volume;
    messages::SetShownFor(std::chrono::seconds(gWin.now.messageSeconds));
}

// Saves the settings that changed (or all, when there was no file yet); a broken file
// stays as the player left it.
void SaveSettings() {
    if (gWin.settingsPath.empty() || gWin.found == settings::Found::Broken) return;
    if (gWin.found == settings::Found::Read && gWin.now == gWin.loaded) return;
    if (settings::Save(gWin.settingsPath, gWin.now)) {
        gWin.loaded = gWin.now;
        gWin.found = settings::Found::Read;
    }
}

// Which display SDL is to try. With no Wayland display named, SDL's Wayland driver is
// not probed (the Wayland library would print a line of its own about XDG_RUNTIME_DIR
// before ours); with no display named at all, none is tried.
bool ChooseVideoDriver() {
    auto named = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (named("SDL_VIDEODRIVER")) return true;  // the user's choice
    if (named("WAYLAND_DISPLAY")) return true;
    if (!named("DISPLAY")) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

bool OpenVideo(const Options& options) {
    if (!ChooseVideoDriver()) {
        Report("display", "cannot open a window (%s); run with --headless", NoDisplayReason().c_str());
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Report("display", "cannot open a window (%s: %s); run with --headless", NoDisplayReason().c_str(),
               SDL_GetError());
        return false;
    }
    if (InvisibleVideoDriver()) {
        Report("display", "cannot open a window (%s); run with --headless", NoDisplayReason().c_str());
        return false;
    }
    int scale = options.scale > 0 ? options.scale : gWin.now.scale > 0 ? gWin.now.scale : FittingScale();
    gWin.openedScale = scale;
    gWin.windowedWidth = kPictureWidth * scale;
    gWin.windowedHeight = kPictureHeight * scale;
    const bool fullscreen = options.fullscreen || gWin.now.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    gWin.window = SDL_CreateWindow("Tumblerwerk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kPictureWidth * scale, kPictureHeight * scale, flags);
    if (gWin.window) gWin.renderer = SDL_CreateRenderer(gWin.window, -1, 0);  // no vsync
    if (gWin.renderer) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        gWin.texture = SDL_CreateTexture(gWin.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         kPictureWidth, kPictureHeight);
    }
    if (!gWin.texture) {
        Report("display", "cannot open a window (%s); run with --headless", SDL_GetError());
        return false;
    }
    // The picture's alpha means nothing to the display: copy, don't blend.
    SDL_SetTextureBlendMode(gWin.texture, SDL_BLENDMODE_NONE);
    // Whole-number scaling with black bars, in the renderer's own (HiDPI) pixels.
    SDL_RenderSetLogicalSize(gWin.renderer, kPictureWidth, kPictureHeight);
    SDL_RenderSetIntegerScale(gWin.renderer, SDL_TRUE);
    SDL_SetWindowMinimumSize(gWin.window, kPictureWidth, kPictureHeight);
    gWin.fullscreen = fullscreen;
    SDL_ShowCursor(gWin.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    return true;
}

// Controllers come and go through hot-plug events, those present at start included.
// SDL reads extra mappings (SDL_GAMECONTROLLERCONFIG, SDL_GAMECONTROLLERCONFIG_FILE)
// as the subsystem starts.
void OpenControllers() {
    gWin.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!gWin.controllers) Report("controller", "no game controllers (%s); keyboard only", SDL_GetError());
}

void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Report("audio", "no sound device (%s), running silent", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = nullptr;  // queued: the console's audio hardware pushes its periods
    SDL_AudioSpec have{};
    gWin.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if need be
    if (gWin.audio == 0) {
        Report("audio", "no sound device (%s), running silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(gWin.audio, 0);
}

void WindowClose();
void WriteRecording();
void ReadKeys();
void TakeKeyboard();

// A message was posted (any thread): the event loop draws it.
void WakeForMessage() {
    if (!gWin.open) return;
    SDL_Event event{};
    event.type = gWin.messageEvent;
    SDL_PushEvent(&event);
}

Binding BindingOf(uint32_t button) {
    for (const Binding& binding : gWin.bindings)
        if (binding.button == button) return binding;
    return Binding{button, {}};
}

// The first start's hint: the keys that matter, as the player's keyboard labels them.
void ShowHint() {
    std::string hint = LayoutNames(BindingOf(PSP_CTRL_CROSS)) + ": set the pin  " +
                       LayoutNames(BindingOf(PSP_CTRL_UP)) + ": lift  " + LayoutNames(BindingOf(PSP_CTRL_LEFT)) +
                       "/" + LayoutNames(BindingOf(PSP_CTRL_RIGHT)) + ": choose  F1: keys";
    messages::Post(hint);
}

bool WindowOpen(const Options& options) {
    // SIGINT and SIGTERM are the console's own (leave.h): SDL is not to turn them into
    // its quit event, which the event loop would only see once it runs again.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(0) != 0) {
        Report("display", "cannot open a window (%s); run with --headless", SDL_GetError());
        return false;
    }
    LoadSettings();
    gWin.recordPath = options.recordPath;
    gWin.recorder = script::Recorder();
    if (!OpenVideo(options)) {
        WindowClose();
        return false;
    }
    gWin.wakeEvent = SDL_RegisterEvents(3);
    gWin.endEvent = gWin.wakeEvent + 1;
    gWin.messageEvent = gWin.wakeEvent + 2;
    OpenControllers();
    OpenAudio();
    host::ResetPicture(gStage.kept);
    gStage.fresh = false;
    std::memset(gWin.shown, 0, sizeof gWin.shown);
    gWin.redraw = true;
    gWin.shell = host::Shell();
    gWin.shell.playAgain = true;
    gWin.asleepNoted = false;
    gWin.buttons = 0;
    TakeKeyboard();
    gWin.open = true;
    messages::SetListener(WakeForMessage);
    if (!gWin.now.hintShown) {
        ShowHint();
        gWin.now.hintShown = true;
    }
    return true;
}

void WindowClose() {
    messages::SetListener(nullptr);
    if (gWin.open) {
        // A window the player resized keeps its size next time.
        if (!gWin.fullscreen && gWin.window) {
            int w = 0, h = 0;
            SDL_GetWindowSize(gWin.window, &w, &h);
            int scale = std::max(1, std::min(w / kPictureWidth, h / kPictureHeight));
            if (scale != gWin.openedScale) gWin.now.scale = scale;
        }
        SaveSettings();
        WriteRecording();
    }
    gWin.open = false;
    if (gWin.audio) SDL_CloseAudioDevice(gWin.audio);
    gWin.audio = 0;
    for (SDL_GameController* pad : gWin.pads) SDL_GameControllerClose(pad);
    gWin.pads.clear();
    if (gWin.texture) SDL_DestroyTexture(gWin.texture);
    if (gWin.renderer) SDL_DestroyRenderer(gWin.renderer);
    if (gWin.window) SDL_DestroyWindow(gWin.window);
    gWin.texture = nullptr;
    gWin.renderer = nullptr;
    gWin.window = nullptr;
    SDL_Quit();
}

//----------------------------------------------------------------------------------
// The console's side: called at vertical blanks and audio periods, on its threads.

// Stages the picture; wakes the event loop only when it differs from the last one, so
// a still screen costs no drawing (the shell's rule says when to look).
void WindowPresent(const uint32_t* pixels, uint64_t, bool noted) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(gStage.mutex);
        changed = host::KeepPicture(gStage.kept, pixels, noted);
        gStage.fresh = gStage.fresh || changed;
    }
    if (MainThreadAsleep() && !gWin.asleepNoted.exchange(true)) WakeForMessage();
    if (changed && gWin.open && !gWin.wakePending.exchange(true)) {
        SDL_Event event{};
        event.type = gWin.wakeEvent;
        SDL_PushEvent(&event);
    }
}

uint32_t WindowSample(uint64_t vblank) {
    uint32_t buttons = gWin.buttons.load();
    if (!gWin.recordPath.empty()) script::Record(gWin.recorder, vblank, buttons);
    return buttons;
}

// The recorded game as a script: the headless run of it shows the same frames at the
// same vertical blanks. A game left through the window (dialog, close button, signal)
// ends with HOME at the blank that took the leave.
void WriteRecording() {
    if (gWin.recordPath.empty()) return;
    uint64_t leftAt = Ending() && leave::Requested() ? VblankCount() : 0;
    std::string text = script::Recorded(gWin.recorder, gWin.recordPath, leftAt);
    std::string error;
    if (!wholefile::WriteWhole(gWin.recordPath, std::vector<uint8_t>(text.begin(), text.end()), &error))
        Report("record", "cannot write %s: %s", gWin.recordPath.c_str(), error.c_str());
    else
        Report("record", "wrote %s", gWin.recordPath.c_str());
}

// Plays a period at the player's volume (the console's own output, and so the
// headless run's and the WAV capture's, is untouched).
void WindowAudio(const int16_t* frames, int count) {
    if (!gWin.audio) return;
    if (SDL_GetQueuedAudioSize(gWin.audio) / 4 > Uint32(kMaxQueuedFrames)) return;
    const int volume = gWin.volume.load();
    if (volume >= 100) {
        SDL_QueueAudio(gWin.audio, frames, Uint32(count) * 4);
        return;
    }
    // Scaled a piece at a time in a buffer on the stack: a period allocates nothing of ours.
    int16_t scaled[2 * kScaleFrames];
    for (int done = 0; done < count; done += kScaleFrames) {
        const int piece = std::min(kScaleFrames, count - done);
        const int16_t* from = frames + size_t(done) * 2;
        for (int i = 0; i < 2 * piece; i++) scaled[i] = int16_t(from[i] * volume / 100);
        SDL_QueueAudio(gWin.audio, scaled, Uint32(piece) * 4);
    }
}

int WindowQueued() { return gWin.audio ? int(SDL_GetQueuedAudioSize(gWin.audio) / 4) : -1; }

// Wakes the event loop and the watchdog, which then see that the console has ended.
void WindowEnding() {
    leave::WakeWatch();
    if (!gWin.open) return;
    SDL_Event event{};
    event.type = gWin.endEvent;
    SDL_PushEvent(&event);
}

//----------------------------------------------------------------------------------
// The event loop's side.

void PublishButtons() { gWin.buttons = host::GameButtons(gWin.shell); }

// The window has just taken the keyboard (it opened, or got the focus back): keys
// already down (the Enter that started the game from a terminal) are not the game's
// until let go and pressed again, whether SDL knows of them now or only once they
// repeat.
void TakeKeyboard() {
    ReadKeys();
    host::KeyboardTaken(gWin.shell);
    window::TakeKeyboard(gWin.stale, WindowSystemKeysDown(gWin.window));
    WatchWindowSystem(gWin.stale);
}

// ReadKeys and ReadPads take in what is held; the caller publishes once it has
// decided what to swallow, so the game never glimpses a swallowed button.
void ReadKeys() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    uint32_t raw = 0;
    for (int code = 0; code < count; code++)
        if (state[code]) raw |= KeyButton(gWin.bindings, SDL_Scancode(code));
    UpdateKeys(gWin.shell.held, raw);
    // An Enter held with Alt is the window's (full screen) until it is let go, also
    // when the keyboard's state shows it before its own key event has been handled
    // (events that come together are all in the state at once).
    bool alt = state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
    if (alt && (state[SDL_SCANCODE_RETURN] || state[SDL_SCANCODE_KP_ENTER]))
        SwallowKeys(gWin.shell.held,
                    KeyButton(gWin.bindings, SDL_SCANCODE_RETURN) | KeyButton(gWin.bindings, SDL_SCANCODE_KP_ENTER));
}

void ReadPads() {
    uint32_t raw = 0;
    for (SDL_GameController* pad : gWin.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            if (SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b)))
                raw |= PadButton(SDL_GameControllerButton(b));
        raw |= StickButtons(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                            SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    }
    UpdatePads(gWin.shell.held, raw);
}

void AddPad(int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : gWin.pads)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) gWin.pads.push_back(pad);
    else Report("controller", "cannot open %s (%s)", SDL_GameControllerNameForIndex(deviceIndex), SDL_GetError());
}

void RemovePad(SDL_JoystickID id) {
    for (size_t i = 0; i < gWin.pads.size(); i++) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gWin.pads[i])) == id) {
            SDL_GameControllerClose(gWin.pads[i]);
            gWin.pads.erase(gWin.pads.begin() + long(i));
            break;
        }
    }
    ReadPads();
    PublishButtons();
}

// F12: the picture on show as the next numbered screenshot, said where on stderr.
// Written on a thread of its own: a slow or hung disk never holds up the window (its
// close button included).
void SaveScreenshot() {
    auto picture = std::make_shared<std::vector<uint32_t>>(gWin.shown, gWin.shown + kPictureWidth * kPictureHeight);
    std::thread([picture] {
        std::string folder = host::PicturesFolder();
        if (folder.empty()) {
            Report("snapshot", "cannot save: no home folder (set HOME or XDG_PICTURES_DIR)");
            return;
        }
        std::string error;
        std::string path = host::SaveScreenshot(folder, picture->data(), &error);
        if (path.empty())
            Report("snapshot", "cannot write %s", error.c_str());
        else
            Report("snapshot", "saved %s", path.c_str());
    }).detach();
}

void ToggleFullscreen() {
    if (!gWin.fullscreen) SDL_GetWindowSize(gWin.window, &gWin.windowedWidth, &gWin.windowedHeight);
    gWin.fullscreen = !gWin.fullscreen;
    gWin.now.fullscreen = gWin.fullscreen;
    SDL_SetWindowFullscreen(gWin.window, gWin.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nobody gives the window its old size back.
    if (!gWin.fullscreen) SDL_SetWindowSize(gWin.window, gWin.windowedWidth, gWin.windowedHeight);
    SDL_ShowCursor(gWin.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    gWin.redraw = true;
}

// M, minus, plus: the sound of the window, said as a message.
void SetVolume(int volume, bool mute) {
    gWin.now.volume = std::clamp(volume, 0, 100);
    gWin.now.mute = mute;
    gWin.volume = mute ? 0 : gWin.now.volume;
    if (mute) Report("sound", "muted (M: sound on)");
    else Report("sound", "volume %d%%", gWin.now.volume);
}

// The window lost or took back the keyboard focus: the console holds or goes on, with
// its sound where it stood.
void HoldForFocus(bool hold) {
    if (hold && !gWin.now.pauseOnFocusLoss) return;
    if (hold == gWin.shell.paused) return;
    gWin.shell.paused = hold;
    HoldClock(hold);
    if (gWin.audio) SDL_PauseAudioDevice(gWin.audio, hold ? 1 : 0);
    gWin.redraw = true;
}

// A path with "~" for the home folder, as the player knows it.
std::string ShortPath(const std::string& path) {
    const std::string home = host::HomeFolder();
    if (home.size() > 1 && path.rfind(home + "/", 0) == 0) return std::string("~").append(path, home.size());
    return path;
}

std::vector<std::string> HelpLines() {
    auto line = [](const char* what, uint32_t button) {
        std::string text = what;
        text.resize(10, ' ');
        return text + LayoutNames(BindingOf(button));
    };
    std::string dpad = LayoutNames(BindingOf(PSP_CTRL_UP)) + " " + LayoutNames(BindingOf(PSP_CTRL_DOWN)) + " " +
                       LayoutNames(BindingOf(PSP_CTRL_LEFT)) + " " + LayoutNames(BindingOf(PSP_CTRL_RIGHT));
    return {
        "Keys",
        std::string("D-pad     ") + dpad,
        line("Cross", PSP_CTRL_CROSS),
        line("Circle", PSP_CTRL_CIRCLE),
        line("Square", PSP_CTRL_SQUARE),
        line("Triangle", PSP_CTRL_TRIANGLE),
        line("Start", PSP_CTRL_START),
        line("Select", PSP_CTRL_SELECT),
        line("L, R", PSP_CTRL_LTRIGGER) + ", " + LayoutNames(BindingOf(PSP_CTRL_RTRIGGER)),
        "",
        "Esc: quit   Ctrl+R: play again   F1: this help",
        "F11: full screen   F12: screenshot",
        "M: mute   - +: volume (keypad too)",
        "Keys and more are set in the settings file:",
        "  " + (gWin.settingsPath.empty() ? std::string("(no home folder)") : ShortPath(gWin.settingsPath)),
    };
}

// The shell's key for a key of the window.
host::Key ShellKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return host::Key::Enter;
        case SDL_SCANCODE_ESCAPE: return host::Key::Escape;
        case SDL_SCANCODE_R: return host::Key::PlayAgain;
        case SDL_SCANCODE_F1: return host::Key::Help;
        default: return host::Key::Other;
    }
}

void OnKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Scancode code = key.keysym.scancode;
    // M, minus and plus by their labels on the player's layout (the game's keys go by place).
    const SDL_Keycode sym = key.keysym.sym;
    bool minus = sym == SDLK_MINUS || sym == SDLK_KP_MINUS;
    bool plus = sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS;  // "=" holds "+" on US keys
    bool volumeKey = minus || plus;
    if (key.repeat && !volumeKey) return;
    bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // The window's own keys, unless the player bound them to a console button.
    bool free = KeyButton(gWin.bindings, code) == 0;
    if (code == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT))) {
        ToggleFullscreen();
        if (enter) SwallowKeys(gWin.shell.held, KeyButton(gWin.bindings, code));  // this Enter is not the game's
    } else if (code == SDL_SCANCODE_F12) {
        SaveScreenshot();
    } else if (host::KeyPressed(gWin.shell, ShellKey(code), ctrl)) {
        gWin.redraw = true;
    } else if (free && sym == SDLK_m) {
        SetVolume(gWin.now.volume, !gWin.now.mute);
    } else if (free && volumeKey) {
        int step = minus ? -settings::kVolumeStep : settings::kVolumeStep;
        SetVolume(gWin.now.volume + step, false);
    }
}

void OnPadButtonDown(SDL_GameControllerButton button) {
    host::PadButton role = host::PadButton::Other;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START: role = host::PadButton::Confirm; break;
        case SDL_CONTROLLER_BUTTON_B: role = host::PadButton::Back; break;
        case SDL_CONTROLLER_BUTTON_GUIDE: role = host::PadButton::Home; break;
        case SDL_CONTROLLER_BUTTON_Y: role = host::PadButton::PlayAgain; break;
        default: break;
    }
    host::PadPressed(gWin.shell, role);
    gWin.redraw = true;
}

void HandleEvent(const SDL_Event& event) {
    if (event.type == gWin.messageEvent) {
        gWin.redraw = true;
        return;
    }
    if (event.type == gWin.wakeEvent) {
        gWin.wakePending = false;
        std::lock_guard<std::mutex> lock(gStage.mutex);
        if (gStage.fresh) {
            std::memcpy(gWin.shown, gStage.kept.pixels, sizeof gWin.shown);
            gStage.fresh = false;
            gWin.redraw = true;
        }
        return;
    }
    switch (event.type) {
        case SDL_QUIT:  // the window's close button: leave at once
            host::ConfirmLeave(gWin.shell);
            PublishButtons();
            break;
        case SDL_KEYDOWN:
            ReadKeys();
            // A key that was down before the window had the keyboard, now repeating.
            if (!event.key.repeat && gWin.stale.keys.any() &&
                IsStalePress(gWin.stale, WindowSystemKeysDown(gWin.window), true))
                SwallowKeys(gWin.shell.held, KeyButton(gWin.bindings, event.key.keysym.scancode));
            WatchWindowSystem(gWin.stale);
            OnKeyDown(event.key);
            PublishButtons();
            break;
        case SDL_KEYUP:
            ReadKeys();
            if (gWin.stale.keys.any()) IsStalePress(gWin.stale, WindowSystemKeysDown(gWin.window), false);
            WatchWindowSystem(gWin.stale);
            PublishButtons();
            break;
        case SDL_SYSWMEVENT:  // a stale key let go, which SDL does not report
            WindowSystemEvent(gWin.stale, event.syswm.msg);
            WatchWindowSystem(gWin.stale);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            AddPad(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            RemovePad(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            ReadPads();
            OnPadButtonDown(SDL_GameControllerButton(event.cbutton.button));
            PublishButtons();
            break;
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            ReadPads();
            PublishButtons();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) HoldForFocus(true);
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                HoldForFocus(false);
                TakeKeyboard();
                PublishButtons();
            }
            gWin.redraw = true;
            break;
        default:
            break;
    }
}

// The game's picture with what the window has to say over it.
void Render() {
    gWin.shell.ended = gWin.asleepNoted.load();
    const bool help = gWin.shell.help;
    const uint32_t* picture =
        host::Compose(gWin.shell, gWin.shown, gWin.composed, help ? HelpLines() : std::vector<std::string>(),
                      messages::Current());
    SDL_UpdateTexture(gWin.texture, nullptr, picture, kPictureWidth * 4);
    SDL_SetRenderDrawColor(gWin.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gWin.renderer);
    SDL_RenderCopy(gWin.renderer, gWin.texture, nullptr, nullptr);
    SDL_RenderPresent(gWin.renderer);
    gWin.redraw = false;
}

// Sleeps until an event comes (a staged picture, input, the console's end: no polling)
// and draws only when something changed.
void WindowRun() {
    // The watchdog: a thread of its own, as this one runs the event loop.
    std::thread watchdog(leave::WatchUntilEnded);
    while (!Ending()) {
        SDL_Event event;
        // Waits for an event, or until the oldest message on show is to go.
        auto expiry = messages::NextExpiry();
        bool got;
        if (expiry == messages::Clock::time_point::max()) {
            got = SDL_WaitEvent(&event);
        } else {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(expiry - messages::Clock::now()).count();
            got = SDL_WaitEventTimeout(&event, int(std::clamp<long long>(left, 1, 60000)));
            if (!got) gWin.redraw = true;
        }
        if (got) {
            HandleEvent(event);
            while (SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (gWin.redraw) Render();
    }
    watchdog.join();  // the console has ended: it returns at once
}

const Backend kWindow = {
    .name = "window",
    .open = WindowOpen,
    .present = WindowPresent,
    .sampleButtons = WindowSample,
    .audio = WindowAudio,
    .audioQueued = WindowQueued,
    // Two periods: a period may come up to a blank late (see wakeForAudio).
    .audioQueueTarget = 2 * kPeriodPairs,
    .run = WindowRun,
    .ending = WindowEnding,
    .close = WindowClose,
    .realClock = true,
    .wakeForAudio = false,
};

}  // namespace

const Backend* WindowBackend() { return &kWindow; }

}  // namespace console
