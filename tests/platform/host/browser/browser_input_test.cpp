// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end's controller: the page's keys and a standard-layout gamepad
// give the console's buttons exactly as the same keys and pad buttons do in the window,
// keys it does not use give none, and the stick keeps the window's dead zone.
#include <gtest/gtest.h>

#include <cmath>

#include "host/browser_input.h"
#include "pspctrl.h"
#include "host/window_input.h"

namespace {

struct KeyCase {
    const char* code;       // KeyboardEvent.code
    SDL_Scancode scancode;  // the same key for SDL
};

TEST(BrowserKeys, AreTheWindowsKeys) {
    const KeyCase cases[] = {
        {"ArrowUp", SDL_SCANCODE_UP},        {"ArrowDown", SDL_SCANCODE_DOWN},
        {"ArrowLeft", SDL_SCANCODE_LEFT},    {"ArrowRight", SDL_SCANCODE_RIGHT},
        {"KeyZ", SDL_SCANCODE_Z},            {"KeyX", SDL_SCANCODE_X},
        {"KeyA", SDL_SCANCODE_A},            {"KeyS", SDL_SCANCODE_S},
        {"Enter", SDL_SCANCODE_RETURN},      {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
        {"Backspace", SDL_SCANCODE_BACKSPACE}, {"KeyQ", SDL_SCANCODE_Q},
        {"KeyW", SDL_SCANCODE_W},
        // Keys of neither: the back-ends' own (leave dialog, full screen, screenshot) and others.
        {"Escape", SDL_SCANCODE_ESCAPE},     {"F11", SDL_SCANCODE_F11},
        {"F12", SDL_SCANCODE_F12},           {"Space", SDL_SCANCODE_SPACE},
        {"KeyY", SDL_SCANCODE_Y},            {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    };
    uint32_t all = 0;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(console::browser::KeyButton(c.code), console::window::KeyButton(console::window::DefaultBindings(), c.scancode));
        all |= console::browser::KeyButton(c.code);
    }
    const uint32_t everyButton = PSP_CTRL_UP | PSP_CTRL_DOWN | PSP_CTRL_LEFT | PSP_CTRL_RIGHT | PSP_CTRL_CROSS |
                                 PSP_CTRL_CIRCLE | PSP_CTRL_SQUARE | PSP_CTRL_TRIANGLE | PSP_CTRL_START |
                                 PSP_CTRL_SELECT | PSP_CTRL_LTRIGGER | PSP_CTRL_RTRIGGER;
    EXPECT_EQ(all, everyButton) << "every button of the controller has a key";
    EXPECT_EQ(console::browser::KeyButton(""), 0u);
    EXPECT_EQ(console::browser::KeyButton(nullptr), 0u);
    EXPECT_EQ(console::browser::KeyButton("keyz"), 0u) << "codes are matched exactly";
}

struct PadCase {
    int index;  // in the Gamepad API's standard layout
    SDL_GameControllerButton button;
};

TEST(BrowserPads, AreTheWindowsPadButtons) {
    const PadCase cases[] = {
        {0, SDL_CONTROLLER_BUTTON_A},          {1, SDL_CONTROLLER_BUTTON_B},
        {2, SDL_CONTROLLER_BUTTON_X},          {3, SDL_CONTROLLER_BUTTON_Y},
        {4, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {5, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {8, SDL_CONTROLLER_BUTTON_BACK},       {9, SDL_CONTROLLER_BUTTON_START},
        {10, SDL_CONTROLLER_BUTTON_LEFTSTICK}, {11, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
        {12, SDL_CONTROLLER_BUTTON_DPAD_UP},   {13, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {14, SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {15, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {16, SDL_CONTROLLER_BUTTON_GUIDE},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(console::browser::PadButton(c.index), console::window::PadButton(c.button));
        EXPECT_EQ(console::browser::ShellPadButton(c.index), console::window::ShellPadButton(c.button));
    }
    for (int index : {-1, 6, 7, 17, 64}) {
        EXPECT_EQ(console::browser::PadButton(index), 0u) << index;
        EXPECT_EQ(console::browser::ShellPadButton(index), console::host::PadButton::Other) << index;
    }
}

struct StickCase {
    double x, y;
    unsigned buttons;
};

TEST(BrowserPads, StickActsAsTheDPadPastTheWindowsDeadZone) {
    const StickCase cases[] = {
        {0, 0, 0},
        {0.1, -0.1, 0},  // drift of a stick at rest
        {0.29, 0.29, 0},
        {1, 0, PSP_CTRL_RIGHT},
        {-1, 0, PSP_CTRL_LEFT},
        {0, -1, PSP_CTRL_UP},  // the Gamepad API's y grows downwards, as SDL's
        {0, 1, PSP_CTRL_DOWN},
        {0.9, 0.9, PSP_CTRL_RIGHT | PSP_CTRL_DOWN},
        {-5, 0, PSP_CTRL_LEFT},  // out of range: as far as it goes
        {NAN, 1, PSP_CTRL_DOWN},  // an axis that reports no value is at rest
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y);
        EXPECT_EQ(console::browser::StickButtons(c.x, c.y), c.buttons);
        if (!std::isnan(c.x) && std::abs(c.x) <= 1 && std::abs(c.y) <= 1) {
            EXPECT_EQ(console::browser::StickButtons(c.x, c.y),
                      console::window::StickButtons(int(c.x * 32767), int(c.y * 32767)));
        }
    }
}

}  // namespace
