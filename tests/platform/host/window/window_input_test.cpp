// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's pieces that need no display: key bindings, what a key pressed
// does, the keys held, and the pad buttons the shell answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "key_action_print.h"
#include "pspctrl.h"
#include "host/window_input.h"
#include "virtual_pad.h"

namespace {

// KeyButton gives the console button a key is bound to, or 0. ApplyBindings takes a
// comma-separated list of SDL key names for each button, and either applies the whole map or
// changes nothing.
TEST(KeyBindings, TakeSdlNamesAndRefuseUnknownOnes) {
    using namespace console::window;
    Bindings bindings = DefaultBindings();
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_Z), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_KP_ENTER), unsigned(PSP_CTRL_START));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_F1), 0u);
    std::string error;
    ASSERT_TRUE(ApplyBindings({{"CROSS", "C, Space"}, {"L", "1"}}, &bindings, &error)) << error;
    // A new list replaces the button's keys rather than adding to them, so Z, the default for
    // CROSS, is now free.
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_Z), 0u);
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_C), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_SPACE), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_1), unsigned(PSP_CTRL_LTRIGGER));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_X), unsigned(PSP_CTRL_CIRCLE)) << "the others as they were";
    // Taken after the successful change, so that a failed one must leave the player's own keys in
    // place and not fall back to the defaults.
    const Bindings before = bindings;
    // In turn: a key SDL does not know, a button that does not exist, HOME, which cannot be bound,
    // an empty name after a comma, and a good entry beside a bad one. The map is sorted, so in the
    // last case CROSS comes before R; its valid Z must still not be kept once R fails.
    for (auto change : std::vector<std::map<std::string, std::string>>{
             {{"CROSS", "NoSuchKey"}}, {{"JUMP", "Z"}}, {{"HOME", "H"}}, {{"CROSS", "Z,"}}, {{"CROSS", "Z"}, {"R", "?"}}}) {
        SCOPED_TRACE(change.begin()->first + " = " + change.begin()->second);
        EXPECT_FALSE(ApplyBindings(change, &bindings, &error));
        EXPECT_FALSE(error.empty());
        // Compared button by button, since the change may have touched a button other than the one
        // whose name was wrong.
        for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(bindings[i].codes, before[i].codes) << "left as they were";
    }
}

// code is the key's place on the keyboard and sym what the player's layout puts there. The two
// differ on layouts other than US, and KeyDown needs both.
struct KeyDownCase {
    const char* what;
    SDL_Scancode code;
    SDL_Keycode sym;
    Uint16 mod;
    bool repeat;
    // Fields left out of a case keep their defaults and are part of the expectation. An empty {}
    // is what a key gives when its repeat is to be ignored.
    console::window::KeyAction action;
};

// With the default keys, only the volume keys act again while held. Repeats of fullscreen, mute
// and the game's keys give an empty action; otherwise holding F11 would keep switching the window
// back and forth.
TEST(KeyDown, SaysWhatTheWindowDoes) {
    using namespace console::window;
    using console::host::Key;
    using console::settings::kVolumeStep;
    // Both Enter keys are START by default. Alt+Enter names that button in swallow, so that
    // switching to fullscreen does not also press START in the game.
    const uint32_t start = PSP_CTRL_START;
    // Mute and volume go by the layout's symbol: M counts at the place US keys have the semicolon,
    // and plus at the right bracket. Equals counts as plus because US keys need Shift for the real
    // one. R goes to the shell with or without Control, and only the ctrl flag tells the two
    // apart.
    const KeyDownCase cases[] = {
        {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false, {.does = KeyDoes::Fullscreen}},
        {"F11 repeating", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true, {}},
        {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, false,
         {.does = KeyDoes::Fullscreen, .swallow = start}},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, false,
         {.does = KeyDoes::Fullscreen, .swallow = start}},
        {"Alt+Enter repeating", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true, {}},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, false, {.does = KeyDoes::Screenshot}},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, false, {.does = KeyDoes::Shell, .shellKey = Key::Enter}},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, false,
         {.does = KeyDoes::Shell, .shellKey = Key::Escape}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, false, {.does = KeyDoes::Shell, .shellKey = Key::Help}},
        {"R", SDL_SCANCODE_R, SDLK_r, KMOD_NONE, false, {.does = KeyDoes::Shell, .shellKey = Key::PlayAgain}},
        {"Ctrl+R", SDL_SCANCODE_R, SDLK_r, KMOD_LCTRL, false,
         {.does = KeyDoes::Shell, .shellKey = Key::PlayAgain, .ctrl = true}},
        {"a game's key", SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, false, {.does = KeyDoes::Shell}},
        {"a game's key repeating", SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, true, {}},
        {"M", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, false, {.does = KeyDoes::Mute}},
        {"M repeating", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, true, {}},
        {"M where a French keyboard has it", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_NONE, false, {.does = KeyDoes::Mute}},
        {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, false,
         {.does = KeyDoes::Volume, .volumeStep = -kVolumeStep}},
        {"minus repeating", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, true,
         {.does = KeyDoes::Volume, .volumeStep = -kVolumeStep}},
        {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, false,
         {.does = KeyDoes::Volume, .volumeStep = -kVolumeStep}},
        {"equals, plus on US keys", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_NONE, false,
         {.does = KeyDoes::Volume, .volumeStep = kVolumeStep}},
        {"plus", SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS, KMOD_NONE, false,
         {.does = KeyDoes::Volume, .volumeStep = kVolumeStep}},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, false,
         {.does = KeyDoes::Volume, .volumeStep = kVolumeStep}},
    };
    for (const KeyDownCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyDown(DefaultBindings(), c.code, c.sym, c.mod, c.repeat), c.action);
    }
}

// A binding outranks mute and volume but not F11 or F12. Otherwise a player could bind away the
// way out of fullscreen.
TEST(KeyDown, BoundKeysAreTheGamesButTheWindowKeepsItsOwn) {
    using namespace console::window;
    Bindings bindings = DefaultBindings();
    std::string error;
    ASSERT_TRUE(ApplyBindings({{"CROSS", "M"}, {"CIRCLE", "-"}, {"SQUARE", "F11"}, {"TRIANGLE", "F12"}}, &bindings, &error))
        << error;
    // Bound to a button, minus goes to the shell and changes no volume, on its repeats as well.
    // The repeat of Z in the test above gives an empty action instead.
    const KeyDownCase cases[] = {
        {"M bound", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, false, {.does = KeyDoes::Shell}},
        {"minus bound", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, false, {.does = KeyDoes::Shell}},
        {"minus bound, repeating", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NONE, true, {.does = KeyDoes::Shell}},
        {"F11 bound", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false, {.does = KeyDoes::Fullscreen}},
        {"F12 bound", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, false, {.does = KeyDoes::Screenshot}},
    };
    for (const KeyDownCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyDown(bindings, c.code, c.sym, c.mod, c.repeat), c.action);
    }
}

// KeysHeld turns a keyboard state, one byte for each scancode as SDL reports it, into a mask of
// console buttons. AltEnterButtons picks out of the same state the buttons that belong to the
// window's Alt+Enter.
TEST(KeysHeld, AreTheBoundButtonsAndAltEnterIsTheWindows) {
    using namespace console::window;
    const Bindings bindings = DefaultBindings();
    Uint8 state[SDL_NUM_SCANCODES] = {};
    EXPECT_EQ(KeysHeld(bindings, state, SDL_NUM_SCANCODES), 0u);
    // F1 is down too but bound to nothing, so it adds no bit to the mask.
    state[SDL_SCANCODE_Z] = state[SDL_SCANCODE_LEFT] = state[SDL_SCANCODE_F1] = 1;
    EXPECT_EQ(KeysHeld(bindings, state, SDL_NUM_SCANCODES), unsigned(PSP_CTRL_CROSS | PSP_CTRL_LEFT));
    EXPECT_EQ(AltEnterButtons(bindings, state), 0u);
    state[SDL_SCANCODE_RETURN] = 1;
    EXPECT_EQ(AltEnterButtons(bindings, state), 0u) << "Enter alone is START";
    // The state carries over from step to step: Enter is still down here, and Alt stays down
    // through the steps that follow. START is set aside only while Alt and one of the Enter keys
    // are down together.
    state[SDL_SCANCODE_RALT] = 1;
    EXPECT_EQ(AltEnterButtons(bindings, state), unsigned(PSP_CTRL_START));
    state[SDL_SCANCODE_RETURN] = 0;
    EXPECT_EQ(AltEnterButtons(bindings, state), 0u) << "Alt alone";
    state[SDL_SCANCODE_KP_ENTER] = 1;
    EXPECT_EQ(AltEnterButtons(bindings, state), unsigned(PSP_CTRL_START));
}

// A pad button under SDL's name, and the part it plays in the shell's dialog and help.
struct ShellPadCase {
    SDL_GameControllerButton button;
    console::host::PadButton role;
};

// A and START both confirm. A button without a part in the shell gives Other, for which the D-pad
// stands here.
TEST(ShellPadButton, ConfirmsGoesBackPlaysAgainAndOpensTheSettings) {
    using console::host::PadButton;
    const ShellPadCase cases[] = {
        {SDL_CONTROLLER_BUTTON_A, PadButton::Confirm},   {SDL_CONTROLLER_BUTTON_START, PadButton::Confirm},
        {SDL_CONTROLLER_BUTTON_B, PadButton::Back},      {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Home},
        {SDL_CONTROLLER_BUTTON_Y, PadButton::PlayAgain}, {SDL_CONTROLLER_BUTTON_X, PadButton::Settings},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::Other},
    };
    for (const ShellPadCase& c : cases) {
        // Names the button in a failure message, where the enum would show only as a number.
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        EXPECT_EQ(console::window::ShellPadButton(c.button), c.role);
    }
}

}  // namespace

// A game controller's button pressed and let go before the window takes the press in
// (both events in one go, a short press on a busy host): the pads read then hold
// nothing, yet the press is reported, so that it still reaches the game.
TEST(PadEvents, AShortPressTakenInOneGoWithItsReleaseIsAPress) {
    using namespace console::window;
    // The controller subsystem has to be up before the virtual pad is attached, and it also queues
    // the event by which the pad arrives.
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = window_test::AttachVirtualPad("short press pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    // A handle of the test's own for setting the pad's buttons. The input code opens the pad for
    // itself when it takes the arrival event.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    Input input;
    Held held;
    SDL_Event event;
    while (SDL_PollEvent(&event)) TakeInputEvent(input, held, nullptr, event);  // the pad comes
    // Stops here if the pad was not taken up, since no press could then reach the input code.
    ASSERT_EQ(input.pads.size(), 1u);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    // Setting a virtual button only stores its state; the pump makes SDL notice it and queue the
    // press. Without a pump between the two settings, the release would overwrite the press and no
    // event would come.
    SDL_PumpEvents();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_PumpEvents();
    uint32_t pressed = 0;
    bool down = false;
    // Press and release are both queued by now. Every event still goes through TakeInputEvent,
    // while the checks look only at the press.
    while (SDL_PollEvent(&event)) {
        const Taken taken = TakeInputEvent(input, held, nullptr, event);
        if (event.type != SDL_CONTROLLERBUTTONDOWN) continue;
        down = true;
        pressed |= taken.pressed;
        // held follows the pad as it is now, not as it was when the event was queued. A game fed
        // from held alone would miss the press, which is why it is also returned in taken.pressed.
        EXPECT_EQ(Visible(held), 0u) << "already let go in the pads' state";
    }
    // Tells a press that never arrived from one that arrived without its button, which the next
    // check alone would not.
    EXPECT_TRUE(down) << "no press came";
    EXPECT_EQ(pressed, unsigned(PSP_CTRL_CROSS));
    // Both the test's handle and those opened by the input code are closed before SDL_Quit, after
    // which they are no longer valid.
    SDL_JoystickClose(stick);
    CloseControllers(input);
    SDL_Quit();
}
