// SPDX-License-Identifier: GPL-2.0-or-later
// The window's cues without a display: how long a cue waits for its sound to be heard,
// and, with a virtual game controller attached through SDL, the rumble and the
// flash that a cue event brings as the settings ask.
#include <gtest/gtest.h>

#include <vector>

#include "host/window_cues.h"
#include "virtual_pad.h"

namespace {

using namespace console::window;

struct DelayCase {
    int queued, pair, ms;
};

TEST(CueDelay, IsWhatTheDevicePlaysBeforeTheSound) {
    for (const DelayCase& c : std::vector<DelayCase>{
             {-1, 500, 0},         // no device: at once
             {1024, 0, 0},         // the period alone is queued, the sound at its start
             {1024, 441, 10},      // 10 ms into it
             {2048, 0, 23},        // a period ahead of it
             {2048 + 500, 1000, 57},
             {300, 0, 0},          // the device took part of the period already
         }) {
        EXPECT_EQ(console::CueDelayMs(c.queued, 1024, c.pair), c.ms) << c.queued << " queued, pair " << c.pair;
    }
}

// Counts the rumbles the virtual controller is asked for.
struct Motors {
    int rumbles = 0;
    Uint16 low = 0, high = 0;
};

int Rumbled(void* userdata, Uint16 low, Uint16 high) {
    auto* motors = static_cast<Motors*>(userdata);
    if (low || high) motors->rumbles++;
    motors->low = low;
    motors->high = high;
    return 0;
}

class CueEvents : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER), 0) << SDL_GetError();
        const int index = window_test::AttachVirtualPad("cue test pad", &motors, Rumbled);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_GameController* pad = SDL_GameControllerOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        pads.push_back(pad);
        cues.event = SDL_RegisterEvents(1);
    }
    void TearDown() override {
        for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
        SDL_Quit();
    }
    // Waits for our next cue event (a flash's end comes from a timer).
    SDL_UserEvent NextCueEvent() {
        SDL_Event event{};
        while (SDL_WaitEvent(&event))
            if (event.type == cues.event) return event.user;
        ADD_FAILURE() << SDL_GetError();
        return {};
    }

    Motors motors;
    std::vector<SDL_GameController*> pads;
    Cues cues;
    Video video;  // no window: the flash is its cueFlash
};

TEST_F(CueEvents, RumbleEveryPadWhenHaptic) {
    console::settings::Settings now;
    SDL_UserEvent cue{};
    cue.type = cues.event;
    EXPECT_FALSE(OnCueEvent(cues, video, pads, now, cue));
    EXPECT_EQ(motors.rumbles, 0) << "off by default";
    now.hapticCue = true;
    EXPECT_FALSE(OnCueEvent(cues, video, pads, now, cue)) << "nothing to draw";
    EXPECT_EQ(motors.rumbles, 1);
    EXPECT_GT(motors.low, 0);
    EXPECT_GT(motors.high, 0);
}

TEST_F(CueEvents, FlashTheFrameWhenVisibleAndThereIsOne) {
    console::settings::Settings now;
    now.visibleCue = true;
    ScheduleCue(cues, 0);
    SDL_UserEvent cue = NextCueEvent();
    EXPECT_FALSE(OnCueEvent(cues, video, pads, now, cue)) << "no frame kept: nothing lights";
    EXPECT_FALSE(video.cueFlash);
    video.cueBorder = kCueBorder;
    ScheduleCue(cues, 1);
    cue = NextCueEvent();
    ASSERT_TRUE(OnCueEvent(cues, video, pads, now, cue));
    EXPECT_TRUE(video.cueFlash);
    EXPECT_EQ(motors.rumbles, 0) << "haptic off";
    // The flash's end comes as an event of its own.
    EXPECT_TRUE(OnCueEvent(cues, video, pads, now, NextCueEvent()));
    EXPECT_FALSE(video.cueFlash);
}

}  // namespace
