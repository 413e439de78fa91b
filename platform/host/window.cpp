// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end: the console's screen in a desktop window (window_video.h), its
// controller on the keyboard and game controllers (window_input.h) and its sound on the
// sound device (window_sound.h), held together here by the back-end's contract
// (backend.h), the state record and the event loop. What the player meets around the
// game (the leave dialog, the key help, the pause) is the shell's (shell.h), which the
// page shares. Rests on SDL2; the console's wall clock paces the game, never the monitor.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "host/backend.h"
#include "host/presses.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/window_cues.h"
#include "host/window_help.h"
#include "host/window_input.h"
#include "host/window_pace.h"
#include "host/window_settings.h"
#include "host/window_sound.h"
#include "host/window_video.h"
#include "leave.h"
#include "messages.h"

namespace console {
namespace {

using namespace window;

// Everything the back-end owns. The event loop (the process's main thread) alone
// touches the SDL objects and the shell; the console's threads meet it through the
// picture's stage, the atomics and SDL's thread-safe calls (SDL_PushEvent, the audio
// queue).
struct Window {
    Video video;
    Picture picture;  // staged at the vertical blanks, shown by the event loop
    Sound sound;
    Input input;      // the keys' bindings, the pads
    Uint32 wakeEvent = 0;  // our user event: a new picture is staged
    Uint32 endEvent = 0;   // our user event: the console is ending
    Uint32 messageEvent = 0;  // our user event: a message came, or the game fell asleep

    settings::PlayerFile settings;  // as read, and as they stand now (saved on exit)

    bool redraw = true;
    host::Shell shell;  // the leave dialog, the key help, the pause, what is held

    std::atomic<bool> open{false};
    std::atomic<bool> wakePending{false};
    std::atomic<bool> asleepNoted{false};  // the game's main thread was seen asleep for good
    host::Presses presses;             // what the game sees, published by the event loop
    Pace pace;                         // the hold, the steps, the game speed
    Cues cues;                         // the rumble and the flash where a sound effect starts
    script::Recording recording;       // --record
};

Window gWin;

// Wakes the event loop with one of our events (any thread).
void Wake(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

// A message was posted (any thread): the event loop draws it.
void WakeForMessage() {
    if (gWin.open) Wake(gWin.messageEvent);
}

//----------------------------------------------------------------------------------
// Opening and closing.

void WindowClose() {
    messages::SetListener(nullptr);
    if (gWin.open) {
        // A window the player resized keeps its size next time.
        if (int scale = ResizedScale(gWin.video)) gWin.settings.now.scale = scale;
        settings::SaveIfChanged(gWin.settings);
        // A game left through the window (dialog, close button, signal) ends its
        // script with HOME at the blank that took the leave.
        script::WriteRecording(gWin.recording, Ending() && leave::Requested() ? VblankCount() : 0);
    }
    gWin.open = false;
    CloseSound(gWin.sound);
    CloseControllers(gWin.input);
    CloseVideo(gWin.video);
    SDL_Quit();
}

bool WindowOpen(const Options& options) {
    // SIGINT and SIGTERM are the console's own (leave.h): SDL is not to turn them into
    // its quit event, which the event loop would only see once it runs again.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(0) != 0) {
        Report("display", "cannot open a window (%s); run with --headless", SDL_GetError());
        return false;
    }
    gWin.settings = LoadPlayerSettings(&gWin.input.bindings, gWin.sound);
    gWin.recording = script::Recording{options.recordPath, {}};
    gWin.video.cueBorder = gWin.settings.now.visibleCue ? kCueBorder : 0;
    if (!OpenVideo(gWin.video, options.scale > 0 ? options.scale : gWin.settings.now.scale,
                   options.fullscreen || gWin.settings.now.fullscreen)) {
        WindowClose();
        return false;
    }
    gWin.wakeEvent = SDL_RegisterEvents(3);
    gWin.endEvent = gWin.wakeEvent + 1;
    gWin.messageEvent = gWin.wakeEvent + 2;
    gWin.cues.event = SDL_RegisterEvents(1);
    OpenControllers(gWin.input);
    OpenSound(gWin.sound);
    ResetPicture(gWin.picture);
    gWin.redraw = true;
    gWin.shell = host::Shell{.hasSettings = true,
                             .speed = options.speed ? options.speed : gWin.settings.now.speed,
                             .playAgain = true};
    SetWholeScale(gWin.video, gWin.settings.now.wholeScale);
    if (gWin.shell.speed != 100) SetGameSpeed(gWin.shell.speed);
    gWin.asleepNoted = false;
    host::ResetPresses(gWin.presses);
    ResetPace(gWin.pace);
    TookKeyboard(gWin.input, gWin.shell, gWin.video.window);
    gWin.open = true;
    messages::SetListener(WakeForMessage);
    PostHintOnce(gWin.input.bindings, gWin.settings.now);
    return true;
}

//----------------------------------------------------------------------------------
// The console's side: called at vertical blanks and audio periods, on its threads.

// Stages the picture; wakes the event loop only when it changed, one wake-up pending
// at a time, and once when the game has fallen asleep for good (the ended notice).
void WindowPresent(const Frame& frame) {
    const bool changed = StagePicture(gWin.picture, frame.picture, frame.noted);
    if (frame.mainAsleep && !gWin.asleepNoted.exchange(true)) WakeForMessage();
    if (changed && gWin.open && !gWin.wakePending.exchange(true)) Wake(gWin.wakeEvent);
}

uint32_t WindowSample(uint64_t vblank, bool awaited) {
    const uint32_t buttons = host::ShownAtBlank(gWin.presses, awaited);
    script::RecordSample(gWin.recording, vblank, buttons);
    return buttons;
}

void WindowAudio(const int16_t* pairs, int count, int) { QueuePeriod(gWin.sound, pairs, count); }

int WindowQueued() { return QueuedPairs(gWin.sound); }

// Right after the period went to the sound device: the cue comes when it is heard.
void WindowCue(uint64_t, int pair) {
    if (gWin.open) ScheduleCue(gWin.cues, CueDelayMs(QueuedPairs(gWin.sound), kPeriodPairs, pair));
}

// Wakes the event loop and the watchdog, which then see that the console has ended.
void WindowEnding() {
    leave::WakeWatch();
    if (gWin.open) Wake(gWin.endEvent);
}

//----------------------------------------------------------------------------------
// The event loop's side.

void PublishButtons() { host::PublishHeld(gWin.presses, host::GameButtons(gWin.shell)); }

// What the settings overlay reads and changes.
SettingsParts Parts() { return {gWin.shell, gWin.settings.now, gWin.sound, gWin.video, gWin.input.bindings}; }

// Carries out what a key pressed does (KeyDown decides; the open settings overlay takes
// every key but full screen and screenshot).
void OnKeyDown(const SDL_KeyboardEvent& key) {
    const KeyAction action =
        KeyDown(gWin.input.bindings, key.keysym.scancode, key.keysym.sym, key.keysym.mod, key.repeat != 0);
    if (action.does != KeyDoes::Fullscreen && action.does != KeyDoes::Screenshot &&
        SettingsTakeKey(Parts(), action, key.keysym.scancode, key.repeat != 0)) {
        gWin.redraw = true;
        return;
    }
    if (action.does == KeyDoes::Nothing) return;
    if (action.does == KeyDoes::Fullscreen) {
        gWin.settings.now.fullscreen = ToggleFullscreen(gWin.video);
        SwallowKeys(gWin.shell.held, action.swallow);
        gWin.redraw = true;
    } else if (action.does == KeyDoes::Screenshot) {
        SaveScreenshot(gWin.picture);
    } else if (host::KeyPressed(gWin.shell, action.shellKey, action.ctrl)) {
        gWin.redraw = true;
    } else if (action.does == KeyDoes::Mute) {
        SetVolume(gWin.sound, gWin.settings.now, gWin.settings.now.volume, !gWin.settings.now.mute);
    } else if (action.does == KeyDoes::Volume) {
        SetVolume(gWin.sound, gWin.settings.now, gWin.settings.now.volume + action.volumeStep, false);
    } else if (action.does == KeyDoes::Shell) {
        // The game's key: a press, even if the keyboard's state read with it already has
        // the key let go (a short tap taken in one go with its release).
        if (host::GameSeesButtons(gWin.shell))
            host::NotePressed(gWin.presses, KeyButton(gWin.input.bindings, key.keysym.scancode));
    } else {
        PaceKey(gWin.shell, gWin.settings.now, action);
    }
}

void HandleEvent(const SDL_Event& event) {
    if (event.type == gWin.messageEvent) {
        gWin.redraw = true;
    } else if (event.type == gWin.cues.event) {
        if (OnCueEvent(gWin.cues, gWin.video, gWin.input.pads, gWin.settings.now, event.user)) gWin.redraw = true;
    } else if (event.type == gWin.wakeEvent) {
        gWin.wakePending = false;
        if (TakePicture(gWin.picture)) gWin.redraw = true;
    } else if (const Taken taken = TakeInputEvent(gWin.input, gWin.shell.held, gWin.video.window, event); taken.held) {
        if (event.type == SDL_KEYDOWN && !taken.stale) OnKeyDown(event.key);
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            const auto button = SDL_GameControllerButton(event.cbutton.button);
            // A press the game sees when it saw buttons before the shell took it and after.
            const bool toGame = host::GameSeesButtons(gWin.shell);
            if (!SettingsTakePad(Parts(), button)) host::PadPressed(gWin.shell, ShellPadButton(button));
            if (toGame && host::GameSeesButtons(gWin.shell)) host::NotePressed(gWin.presses, taken.pressed);
            gWin.redraw = true;
        }
        PublishButtons();
    } else if (event.type == SDL_QUIT) {  // the window's close button: leave at once
        host::ConfirmLeave(gWin.shell);
        PublishButtons();
    } else if (event.type == SDL_WINDOWEVENT) {
        const bool lost = event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
        if (lost || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            host::HoldWhileAway(gWin.shell, lost, gWin.settings.now.pauseOnFocusLoss, false);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            TookKeyboard(gWin.input, gWin.shell, gWin.video.window);
            PublishButtons();
        }
        gWin.redraw = true;
    }
}

// The game's picture with what the window has to say over it.
void Render() {
    gWin.shell.ended = gWin.asleepNoted.load();
    ShowComposed(gWin.video, gWin.picture, gWin.shell,
                 gWin.shell.help       ? HelpLines(gWin.input.bindings, gWin.settings.path)
                 : gWin.shell.settings ? SettingsOverlayLines(gWin.shell, gWin.settings.now)
                                       : std::vector<std::string>());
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
            if (FollowHold(gWin.pace, gWin.shell, gWin.video, gWin.sound)) gWin.redraw = true;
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
    .cue = WindowCue,
    .audioQueueTarget = kSoundQueueTarget,
    .run = WindowRun,
    .ending = WindowEnding,
    .close = WindowClose,
    .realClock = true,
    .audioAhead = false,
};

}  // namespace

const Backend* WindowBackend() { return &kWindow; }

}  // namespace console
