// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end (see browser.h): the page's plumbing. The page's modules
// (web/) own the canvas, Web Audio and the page around the game; this side hands them
// the picture when it changed and the sound (browser_page.h), and feeds the keys and gamepads
// from emscripten's HTML5 events to the player's shell (shell.h), which the window
// shares: the leave dialog, what the game sees of the buttons held, the pace (the
// player's hold, one blank at a time while held, the game speed), as the window has
// them (window_pace.cpp); and tells the page the pace and what is on show, in words.
#include "host/browser.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "host/browser_input.h"
#include "host/browser_page.h"
#include "host/presses.h"
#include "host/shell.h"
#include "leave.h"
#include "pspctrl.h"

namespace console::browser {
namespace {

using host::kPictureHeight;
using host::kPictureWidth;

constexpr int kPixels = kPictureWidth * kPictureHeight;
constexpr int kMaxPads = 4;
// Every turn is a browser task whose wake-up alone costs about as much of the
// processor as the game's own work in it. Once the picture has stood still this many
// blanks with nothing held, a blank may wait kBlankLag blanks past its time: a turn
// takes three blanks (and the audio periods up to the next turn). A key or a touch
// ends it with a turn at once, which takes the blanks due with what it pressed.
constexpr int kStillBlanks = 60;
constexpr int kBlankLag = 2;

struct Page {
    host::KeptPicture shown;          // the game's picture on show, opaque
    uint32_t composed[kPixels] = {};  // the same with the leave dialog over it
    bool redraw = true;
    host::Shell shell;  // the leave dialog and what is held
    std::set<std::string> keys;  // KeyboardEvent.code of the keys held
    uint32_t padButtons[kMaxPads] = {};  // each pad's buttons at the last reading
    bool padsSeen = false;  // a pad has come (web/pads.js): the pads are read before each turn
    bool hidden = false;    // the page is hidden: the console holds, unless the player left
    bool holding = false;   // the clock is held (hidden, or the player holds the game)
    // What is on show, for the page's words (Describe): a picture has been shown, the
    // game has taken START since, the game sleeps for good.
    bool pictureShown = false;
    bool titleLeft = false;
    bool asleep = false;
    std::string paceTold;   // the pace mark and the words last told to the page
    std::string showsTold;
    // What those words were made from: the turns compare this, and make words only
    // when it changed (a turn comes about a hundred times a second).
    struct Told {
        bool pictureShown, titleLeft, asleep, dialog, help, onHold;
        int speed;
        bool operator==(const Told&) const = default;
    } told{false, false, false, false, false, false, 0};
    uint32_t sampled = 0;   // the buttons of the last sample
    int stillBlanks = 0;   // blanks since the picture last changed or a key came
    bool lagging = false;  // the blanks may wait (kBlankLag)
};

Page gPage;
// What the game sees of the presses: each for a whole pass of its reads, also one that
// comes and goes between two turns (the page's thread was busy meanwhile) or while the
// player holds the game. Apart from Page, which a run starts afresh by assignment.
host::Presses gPresses;

// The page's settings panel's say, kept across runs (Open starts a run's Page afresh).
struct Chosen {
    bool panelOpen = false;       // the panel is open: the game sees no button
    bool holdWhenHidden = true;   // a hidden page holds the game
};
Chosen gChosen;

// The buttons the game sees now: none while the settings panel is open.
uint32_t GameSees() { return gChosen.panelOpen ? 0 : host::GameButtons(gPage.shell); }

//----------------------------------------------------------------------------------
// The console's side: at vertical blanks and audio periods, during a turn.

// Keeps the picture when it changed (the shell's rule says when to look).
void Present(const Frame& frame) {
    const bool changed = host::KeepPicture(gPage.shown, frame.picture, frame.noted);
    gPage.redraw |= changed;
    gPage.stillBlanks = changed ? 0 : gPage.stillBlanks + 1;
    gPage.pictureShown |= frame.picture != nullptr;
    gPage.asleep = frame.mainAsleep;
}

// The buttons at a blank; a change is told to the page, which times input against
// the pictures it draws.
uint32_t Sample(uint64_t vblank, bool awaited) {
    const uint32_t buttons = host::ShownAtBlank(gPresses, awaited);
    // The title reads the buttons at every blank and goes to the lock on START, and
    // nothing brings it back but a new run: START in a sample once a picture is on show
    // is the title's end. (The platform sees the game's pictures and reads, not its
    // scenes; the dialog and the help hide START from both.)
    if (gPage.pictureShown && (buttons & PSP_CTRL_START)) gPage.titleLeft = true;
    if (buttons != gPage.sampled) page::Sampled(vblank);
    gPage.sampled = buttons;
    return buttons;
}

void Audio(const int16_t* pairs, int count, int ahead) { page::Audio(pairs, count, ahead); }

int AudioQueued() { return page::AudioQueued(); }

// Right after the period went to the page's sound: the page cues when it is heard.
void Cue(uint64_t vblank, int pair) { page::Cue(vblank, CueDelayMs(page::AudioQueued(), kPeriodPairs, pair)); }

void Run() {}     // the page's main loop drives the console (browser_main.cpp)
void Ending() {}  // the main loop sees the end at its next turn

//----------------------------------------------------------------------------------
// The page's side: keys and gamepads, between turns.

// The blanks on time again, from a turn at once, after a key or a touch (the blanks
// due meanwhile see what it pressed) or a pad's coming.
void Stir() {
    gPage.stillBlanks = 0;
    if (!gPage.lagging) return;
    gPage.lagging = false;
    SetBlankLag(0);
    WakeTurns();
}

// After a turn: the blanks may wait while the picture stands still and nothing is held,
// unless a pad is read (only at turns) or the player holds the game.
void FollowStillness() {
    const bool lag = gPage.stillBlanks >= kStillBlanks && gPage.sampled == 0 && !host::PressPending(gPresses) &&
                     !gPage.padsSeen && !gPage.holding;
    if (lag == gPage.lagging) return;
    gPage.lagging = lag;
    SetBlankLag(lag ? kBlankLag : 0);
}

void PublishKeys() {
    uint32_t raw = 0;
    for (const std::string& code : gPage.keys) raw |= KeyButton(code.c_str());
    host::UpdateKeys(gPage.shell.held, raw);
}

// Hands what the game may see now to the samples (after a key or the pads were taken
// in, and after the shell has swallowed what is not the game's).
void Publish() { host::PublishHeld(gPresses, GameSees()); }

// While the page is hidden the console holds, as the window's does on focus loss (the
// page suspends the sound meanwhile, web/sound.js), and while the player holds the game
// (P); it goes on when the page shows again and the player lets go, or once the player
// has left: the console takes a leave at a vertical blank.
void UpdateHold() {
    host::HoldWhileAway(gPage.shell, gPage.hidden, gChosen.holdWhenHidden, leave::Requested());
    if (host::Holding(gPage.shell) == gPage.holding) return;
    gPage.holding = !gPage.holding;
    HoldClock(gPage.holding);
    if (!gPage.holding) WakeTurns();
}

// What is on show, in words: the scene, and what the shell has over it.
std::string Describe() {
    std::string text = gPage.asleep       ? "The lock is open: you won. Escape leaves the game"
                       : gPage.titleLeft  ? "A lock: its pins to pick, one by one"
                       : gPage.pictureShown ? "The title of Tumblerwerk"
                                            : "Tumblerwerk is starting";
    if (gPage.shell.dialog) text += ". Over it, the leave dialog: quit the game?";
    if (gPage.shell.help) text += ". Over it, the keys";
    if (gPage.shell.onHold) text += ". Paused";
    return text;
}

// Tells the page the pace and what is on show, when they changed; `said`: the words
// for a change the player made.
void TellPage(const std::string& said = "") {
    const Page::Told now{gPage.pictureShown, gPage.titleLeft,    gPage.asleep,      gPage.shell.dialog,
                         gPage.shell.help,   gPage.shell.onHold, gPage.shell.speed};
    if (now == gPage.told && said.empty()) return;
    gPage.told = now;
    const std::string mark = host::PaceMark(gPage.shell);
    if (mark != gPage.paceTold || !said.empty()) {
        gPage.paceTold = mark;
        page::Pace(gPage.shell.onHold, mark.c_str(), said.c_str());
    }
    std::string shows = Describe();
    if (shows == gPage.showsTold) return;
    gPage.showsTold = std::move(shows);
    page::Shows(gPage.showsTold.c_str());
}

// The pace keys (P or Pause, the period key, [ and ]; any other action does nothing):
// the hold on or off, one blank let through while held (a turn at once runs it), the
// game speed. True when the key was one of them.
bool PaceKey(const host::KeyAction& action) {
    if (action.does == host::KeyDoes::Pause) {
        host::ToggleHold(gPage.shell, leave::Requested());
        UpdateHold();
        TellPage(host::HoldSaid(gPage.shell));
    } else if (action.does == host::KeyDoes::Step) {
        if (!gPage.shell.onHold) return true;
        StepClock();
        WakeTurns();
    } else if (action.does == host::KeyDoes::Speed) {
        if (!host::StepSpeed(gPage.shell, action.speedStep)) return true;
        SetGameSpeed(gPage.shell.speed);
        page::Speed(gPage.shell.speed);
        TellPage(host::SpeedSaid(gPage.shell));
    } else {
        return false;
    }
    return true;
}

bool KeyDown(const EmscriptenKeyboardEvent* e) {
    std::string code = e->code;
    bool handled = KeyButton(e->code) != 0;
    bool seen = gPage.keys.count(code) != 0;
    gPage.keys.insert(code);
    PublishKeys();
    if (e->repeat) {
        // A key whose press the page never saw (it was down before the page had the
        // keyboard) is not the game's until pressed again.
        if (!seen) host::SwallowKeys(gPage.shell.held, KeyButton(e->code));
        // The step key held down steps on, one blank a repeat, as in the window.
        const host::KeyAction step = host::KeyDown(PageBindings(), {.code = code, .label = e->key, .repeat = true},
                                                   host::kInPage);
        return step.does == host::KeyDoes::Step ? PaceKey(step) : handled;
    }
    const host::KeyAction action =
        host::KeyDown(PageBindings(), {.code = code, .label = e->key, .ctrl = e->ctrlKey != 0, .alt = e->altKey != 0},
                      host::kInPage);
    if (action.does == host::KeyDoes::Fullscreen) {
        page::ToggleFullscreen();
        host::SwallowKeys(gPage.shell.held, action.swallow);  // an Alt+Enter is not the game's
        handled = true;
    } else if (action.does == host::KeyDoes::Screenshot) {
        page::Screenshot(gPage.shown.pixels);
        handled = true;
    } else if (host::KeyPressed(gPage.shell, action.shellKey, action.ctrl)) {
        gPage.redraw = true;
        handled = true;
        UpdateHold();  // a leave lets a held console go on to take it
    } else if (PaceKey(action)) {
        handled = true;
    } else if (action.does == host::KeyDoes::Mute || action.does == host::KeyDoes::Volume) {
        // The sound is the page's settings' (kept in its storage, shown in its panel).
        if (action.does == host::KeyDoes::Mute) page::ToggleMute();
        else page::StepVolume(action.volumeStep);
        handled = true;
    } else if (action.shellKey == host::Key::Settings && !gPage.shell.dialog) {
        page::Settings();
        handled = true;
    }
    return handled;
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    Stir();
    // While the settings panel is open its controls take the keys as they come (no
    // default prevented) and the game sees none; the settings key closes it.
    if (gChosen.panelOpen) {
        if (e->repeat || host::ShellKey(e->code, host::kInPage) != host::Key::Settings) return false;
        page::Settings();
        return true;
    }
    bool handled = KeyDown(e);
    Publish();
    return handled;
}

EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
    Stir();
    gPage.keys.erase(e->code);
    PublishKeys();
    Publish();
    return KeyButton(e->code) != 0;
}

// Keys let go while the page had no focus never report it: forget them all.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
    gPage.keys.clear();
    PublishKeys();
    Publish();
    return false;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    gPage.hidden = e->hidden;
    UpdateHold();
    return false;
}

// While the settings panel is open a pad's D-pad and B are the panel's.
void PanelPadButton(int button) {
    static const char* const kMoves[] = {"", "up", "down", "left", "right"};  // host::Move's order
    const host::Move move = host::MoveOf(PadButton(button));
    if (move != host::Move::None) page::SettingsMove(kMoves[int(move)]);
    else if (ShellPadButton(button) == host::PadButton::Back) page::SettingsMove("back");
}

void OnPadButtonDown(int button) {
    if (gChosen.panelOpen) {
        PanelPadButton(button);
        return;
    }
    host::PadPressed(gPage.shell, ShellPadButton(button));
    gPage.redraw = true;
    UpdateHold();
}

bool Open(const Options& options) {
    gPage = Page();
    host::ResetPresses(gPresses);
    if (options.speed > 0) gPage.shell.speed = options.speed;
    host::ResetPicture(gPage.shown);
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, true, OnKeyDown);
    emscripten_set_keyup_callback(target, nullptr, true, OnKeyUp);
    emscripten_set_blur_callback(target, nullptr, true, OnBlur);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    // A page opened hidden holds from its first turn on (the console starts after this).
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) gPage.hidden = visibility.hidden;
    return true;
}

void Close() { emscripten_html5_remove_all_event_listeners(); }

bool HeadlessOpen(const Options& options) {
    gPage = Page();
    host::ResetPicture(gPage.shown);
    return HeadlessBackend()->open(options);
}

Backend MakeHeadless() {
    Backend b = *HeadlessBackend();
    b.name = "browser-headless";
    b.open = HeadlessOpen;
    b.present = Present;
    b.cue = Cue;
    return b;
}

const Backend kPage = {
    .name = "browser",
    .open = Open,
    .present = Present,
    .sampleButtons = Sample,
    .audio = Audio,
    .audioQueued = AudioQueued,
    .cue = Cue,
    // The periods come ahead of their time (audioAhead), never late, so the queue (as
    // at each period's time) may be shorter than the window's by a quarter of a
    // period: that much less latency, its low point still three quarters of a period
    // (17 ms) above a break.
    .audioQueueTarget = kPeriodPairs + 3 * kPeriodPairs / 4,
    .run = Run,
    .ending = Ending,
    .close = Close,
    .realClock = true,
    .audioAhead = true,
};

}  // namespace

const Backend* PageBackend() { return &kPage; }

const Backend* PageHeadlessBackend() {
    static const Backend headless = MakeHeadless();
    return &headless;
}

namespace {

// Reads the gamepads into what is held, and carries out the buttons newly pressed.
void ReadPads() {
    int count = emscripten_get_num_gamepads();
    uint32_t raw = 0;
    uint32_t pressed[kMaxPads] = {};
    for (int i = 0; i < kMaxPads; i++) {
        EmscriptenGamepadEvent pad;
        uint32_t down = 0;
        if (i < count && emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected) {
            for (int b = 0; b < pad.numButtons && b < 32; b++) {
                if (!pad.digitalButton[b]) continue;
                down |= 1u << b;
                raw |= PadButton(b);
            }
            if (pad.numAxes >= 2) raw |= StickButtons(pad.axis[0], pad.axis[1]);
        }
        pressed[i] = down & ~gPage.padButtons[i];
        gPage.padButtons[i] = down;
    }
    host::UpdatePads(gPage.shell.held, raw);
    for (uint32_t buttons : pressed)
        for (int b = 0; b < 32; b++)
            if (buttons & (1u << b)) OnPadButtonDown(b);
}

}  // namespace

void BeforeTurn() {
    UpdateHold();
    if (gPage.padsSeen && emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) ReadPads();
    Publish();  // the pads, or what the shell lets through, may have changed since the last event
}

bool BlanksWait() { return gPage.lagging; }

bool ReadsPads() { return gPage.padsSeen; }

void PadsSeen() {
    gPage.padsSeen = true;
    Stir();
}

// Turns go on while the player holds the game (they read the pads, and a step runs in
// one); only a hidden page plans none.
bool Holding() { return gPage.shell.paused; }

// What was held as the panel opened or closed stays hidden until let go.
void SettingsPanel(bool open) {
    gChosen.panelOpen = open;
    host::SwallowAll(gPage.shell.held);
    Publish();
}

bool SetSpeed(int percent) {
    if (std::find(std::begin(kGameSpeeds), std::end(kGameSpeeds), percent) == std::end(kGameSpeeds)) return false;
    if (percent == gPage.shell.speed) return true;
    gPage.shell.speed = percent;
    SetGameSpeed(percent);
    TellPage();
    return true;
}

void HoldWhenHidden(bool hold) {
    gChosen.holdWhenHidden = hold;
    UpdateHold();
}

void DrawNow() {
    gPage.redraw = false;
    const uint32_t* picture = host::Compose(gPage.shell, gPage.shown.pixels, gPage.composed, {}, {});
    page::Draw(picture, VblankCount(), gPage.shell.dialog);
}

void AfterTurn() {
    if (gPage.redraw) DrawNow();
    TellPage();
    FollowStillness();
}

}  // namespace console::browser
