// SPDX-License-Identifier: GPL-2.0-or-later
// The game end to end: the real executable, headless, driven by scripts; judged only
// by what its trace says was drawn and read, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "game_run.h"
#include "lock_scene.h"
#include "player.h"
#include "process.h"

namespace e2e {
using namespace support;
namespace {

constexpr int kRest = scene::kPinRestY;

// Frames drawn from blank `from` on, with their scenes.
std::vector<Scene> ScenesFrom(const GameRun& run, uint64_t from) {
    std::vector<Scene> scenes;
    for (const Frame& f : run.frames)
        if (f.vblank >= from) scenes.push_back(SceneOf(f));
    return scenes;
}

// The animations of a run: the frames drawn between two controller reads of the game
// loop, as runs of scenes.
std::vector<std::vector<Scene>> Animations(const GameRun& run) {
    std::vector<std::vector<Scene>> out;
    for (size_t i = 0; i + 1 < run.reads.size(); i++) {
        std::vector<Scene> animation;
        for (size_t f = run.reads[i].framesBefore; f < run.reads[i + 1].framesBefore; f++)
            animation.push_back(SceneOf(run.frames[f]));
        if (!animation.empty()) out.push_back(animation);
    }
    return out;
}

// Per pin: what a rise and a fall draw, as the game's rules make them.
struct PinRules {
    int pin;
    int riseStep, riseEnd, riseFrames;
    int fallStep, fallFrames;
    int setHeight, noEffectHeight, dropHeight;  // recorded heights to press at
};
const PinRules kPins[] = {
    {1, 2, 10, 14, 2, 21, 14, 20, 30},
    {2, 3, 8, 10, 3, 14, 11, 17, 23},
    {3, 5, 8, 6, 4, 11, 13, 18, 38},
    {4, 5, 8, 6, 5, 9, 13, 18, 28},
    {5, 6, 8, 5, 6, 7, 14, 20, 26},
};

// Lifts under the current pin; when `height` > 0 presses CROSS at the rise read that
// records it (the read made just before the frame that shows the pin at that height).
uint64_t Lift(Player& player, int pin, int height) {
    uint64_t pressed = player.Press("UP");
    if (height <= 0) return pressed;
    GameRun run = player.Replay(150);
    size_t first = 0;
    while (first < run.frames.size() && run.frames[first].vblank < pressed) first++;
    const PinRules& rules = kPins[pin - 1];
    int k = (38 - height) / rules.riseStep;
    EXPECT_EQ(38 - k * rules.riseStep, height) << "pin " << pin << " never shows height " << height;
    size_t riseFrame = first + 8 + size_t(k);
    auto read = std::find_if(run.reads.begin(), run.reads.end(),
                             [&](const Read& r) { return r.framesBefore == riseFrame; });
    EXPECT_NE(read, run.reads.end()) << "no read before rise frame " << k;
    if (read != run.reads.end()) player.Hold(read->vblank, "CROSS", 1);
    return pressed;
}

void MoveTo(Player& player, int& at, int pin) {
    while (at < pin) {
        player.Press("RIGHT");
        at++;
    }
    while (at > pin) {
        player.Press("LEFT");
        at--;
    }
}

TEST(Rules, TravelFrameCountsAndRestPositions) {
    // RIGHT held moves the pick pin after pin to pin 5, LEFT held back to pin 1, then
    // one RIGHT press: the travels of the performance list.
    std::string script = "0 START RIGHT\n200 LEFT\n400 RIGHT\n403 -\n";
    GameRun run = RunGame(script, 520);
    ASSERT_EQ(run.status, 0) << run.err;
    auto animations = Animations(run);
    ASSERT_FALSE(animations.empty());
    EXPECT_EQ(animations[0].size(), 1u) << "first comes the scene frame that follows the title";
    animations.erase(animations.begin());
    struct Expect {
        int frames, from, to;
    };
    const Expect expected[] = {{18, -117, -83}, {17, -83, -51}, {19, -51, -15}, {18, -15, 19},
                               {17, 19, -13},   {18, -13, -47}, {18, -47, -81}, {18, -81, -115},
                               {17, -115, -83}};
    ASSERT_EQ(animations.size(), std::size(expected));
    for (size_t i = 0; i < animations.size(); i++) {
        const auto& a = animations[i];
        EXPECT_EQ(int(a.size()), expected[i].frames) << "travel " << i;
        EXPECT_EQ(a.front().pickX, expected[i].from) << "travel " << i << " first shows where the pick was";
        EXPECT_EQ(a.back().pickX, expected[i].to) << "travel " << i << " rests short of its target";
        for (size_t f = 1; f < a.size(); f++) EXPECT_EQ(std::abs(a[f].pickX - a[f - 1].pickX), 2);
        for (const Scene& s : a) EXPECT_EQ(s.pickY, 170);
    }
}

class Lifts : public testing::TestWithParam<PinRules> {};

TEST_P(Lifts, FullLiftWithNoPress) {
    const PinRules& rules = GetParam();
    Player player;
    int at = 1;
    MoveTo(player, at, rules.pin);
    uint64_t pressed = Lift(player, rules.pin, 0);
    GameRun run = player.Replay(200);
    auto scenes = ScenesFrom(run, pressed);
    ASSERT_EQ(int(scenes.size()), 8 + rules.riseFrames + rules.fallFrames);
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(scenes[f].pickY, 170 - 2 * f) << "lift frame " << f;
        EXPECT_EQ(scenes[f].pin[rules.pin], kRest);
    }
    for (int f = 0; f < rules.riseFrames; f++) {
        const Scene& s = scenes[8 + f];
        EXPECT_EQ(s.pin[rules.pin], 38 - f * rules.riseStep) << "rise frame " << f;
        EXPECT_EQ(s.pickY, std::min(170, 156 + 2 * f)) << "the pick sinks back during the rise";
    }
    for (int f = 0; f < rules.fallFrames; f++) {
        const Scene& s = scenes[8 + rules.riseFrames + f];
        int expected = f + 1 == rules.fallFrames ? kRest : 10 + f * rules.fallStep;
        EXPECT_EQ(s.pin[rules.pin], expected) << "fall frame " << f;
    }
    EXPECT_EQ(scenes.back().pickY, 170);
    for (int p = 1; p <= 5; p++) EXPECT_EQ(scenes.back().pin[p], kRest);
}

// Per pin: a press with no effect (the pin falls, a set pin elsewhere stays), a press
// far too early (the lock drops: the set pin returns to rest), a press that sets the
// pin, and then a lift under the set pin (one frame, pick at rest, nothing else).
TEST_P(Lifts, DecisionByRecordedHeight) {
    const PinRules& rules = GetParam();
    const int other = rules.pin == 1 ? 2 : 1;
    const int otherSet = kPins[other - 1].riseEnd;
    Player player;
    int at = 1;
    MoveTo(player, at, other);
    Lift(player, other, kPins[other - 1].setHeight);
    MoveTo(player, at, rules.pin);

    const int liftFrames = 8 + rules.riseFrames + rules.fallFrames;

    // No effect: the pin rises and falls; the other pin stays set.
    uint64_t lifted = Lift(player, rules.pin, rules.noEffectHeight);
    auto scenes = ScenesFrom(player.Replay(200), lifted);
    ASSERT_EQ(int(scenes.size()), liftFrames) << "no effect: the rise and the fall are drawn";
    EXPECT_EQ(scenes.back().pin[rules.pin], kRest);
    for (const Scene& s : scenes) EXPECT_EQ(s.pin[other], otherSet) << "the set pin stays set";

    // Far too early: the lock drops, the set pin is back at rest from the first fall frame.
    lifted = Lift(player, rules.pin, rules.dropHeight);
    scenes = ScenesFrom(player.Replay(200), lifted);
    ASSERT_EQ(int(scenes.size()), liftFrames);
    EXPECT_EQ(scenes[8 + rules.riseFrames - 1].pin[other], otherSet) << "still set during the rise";
    EXPECT_EQ(scenes[8 + rules.riseFrames].pin[other], kRest) << "dropped at the first fall frame";
    EXPECT_EQ(scenes[8 + rules.riseFrames].pin[rules.pin], 10) << "and the lifted pin falls";
    EXPECT_EQ(scenes.back().pin[rules.pin], kRest);

    // In the window: the pin is set; the rise is drawn to its end and nothing after it.
    lifted = Lift(player, rules.pin, rules.setHeight);
    scenes = ScenesFrom(player.Replay(200), lifted);
    ASSERT_EQ(int(scenes.size()), 8 + rules.riseFrames);
    EXPECT_EQ(scenes.back().pin[rules.pin], rules.riseEnd + rules.riseStep) << "the last rise frame stays";

    // A lift under the set pin: one frame, the pick at rest, the pin at its set height.
    uint64_t refused = Lift(player, rules.pin, 0);
    GameRun run = player.Replay(200);
    scenes = ScenesFrom(run, refused);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].pickY, 170);
    EXPECT_EQ(scenes[0].pin[rules.pin], rules.riseEnd);
    EXPECT_EQ(scenes[0].pin[other], kRest) << "unset by the drop";
    ASSERT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Pins, Lifts, testing::ValuesIn(kPins),
                         [](const testing::TestParamInfo<PinRules>& param) {
                             return "Pin" + std::to_string(param.param.pin);
                         });

TEST(Rules, RightAndLeftTogether) {
    Player player;
    uint64_t pressed = player.Press("RIGHT LEFT");  // at pin 1: they cancel out
    EXPECT_TRUE(ScenesFrom(player.Replay(100), pressed).empty());

    int at = 1;
    MoveTo(player, at, 5);
    pressed = player.Press("RIGHT LEFT");  // at pin 5: the increase clamps, the decrease gives 4
    auto scenes = ScenesFrom(player.Replay(100), pressed);
    ASSERT_EQ(scenes.size(), 17u);
    EXPECT_EQ(scenes.back().pickX, -13);
}

TEST(Rules, RightAndUpTogetherTravelThenLiftUnderTheNewPin) {
    Player player;
    uint64_t pressed = player.Press("RIGHT UP");
    auto scenes = ScenesFrom(player.Replay(200), pressed);
    ASSERT_EQ(scenes.size(), 18u + 8 + 10 + 14) << "travel to pin 2, then a full lift under it";
    EXPECT_EQ(scenes[17].pickX, -83);
    EXPECT_EQ(scenes[18 + 8].pin[2], 38) << "pin 2 rises";
    EXPECT_EQ(scenes[18 + 8].pin[1], kRest);
}

TEST(Rules, SettingTheFifthPinEndsTheGameInThatPass) {
    Player player;
    int at = 1;
    for (int pin = 1; pin <= 5; pin++) {
        MoveTo(player, at, pin);
        Lift(player, pin, kPins[pin - 1].setHeight);
    }
    GameRun run = player.Replay(600);
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.frames.empty());
    Scene last = SceneOf(run.frames.back());
    EXPECT_EQ(last.pin[5], 14) << "the last frame is the last rise frame of pin 5";
    EXPECT_EQ(last.pickY, 164);
    for (int pin = 1; pin <= 4; pin++) EXPECT_EQ(last.pin[pin], kPins[pin - 1].riseEnd);
    EXPECT_LE(run.reads.back().vblank, run.frames.back().vblank) << "no controller read after the win";
    EXPECT_GT(run.vblanks, run.frames.back().vblank + 500) << "the run went on, showing the last frame";
}

// A player that sees only what the trace says was drawn: it moves under each pin,
// lifts, and presses CROSS when the pin it watches rising will next be drawn inside the
// window (judging by the last two heights it saw), until the lock is open.
TEST(Rules, ClosedLoopPlayerOpensTheLock) {
    Player player;
    int at = 1;
    int attempts = 0;
    for (int pin = 1; pin <= 5 && attempts < 20; attempts++) {
        MoveTo(player, at, pin);
        uint64_t before = player.Press("UP");
        GameRun run = player.Replay(150);
        // Watch the rise frame by frame and press at the read before the frame that
        // will show the pin higher than 16 pixels below the top of its window.
        std::vector<Scene> seen;
        uint64_t pressAt = 0;
        for (const Read& r : run.reads) {
            if (r.vblank <= before || r.framesBefore == 0) continue;
            Scene now = SceneOf(run.frames[r.framesBefore - 1]);
            seen.push_back(now);
            if (seen.size() >= 2) {
                int h1 = seen[seen.size() - 2].pin[pin], h2 = now.pin[pin];
                int speed = h1 - h2;
                if (speed > 0 && h2 < 40 && h2 - speed < 16) {
                    pressAt = r.vblank;
                    break;
                }
            }
        }
        if (pressAt == 0) continue;  // missed it: lift again
        player.Hold(pressAt, "CROSS", 1);
        GameRun after = player.Replay(150);
        Scene last = SceneOf(after.frames.back());
        if (last.pin[pin] < 16 && last.pin[pin] != 52) pin++;  // stayed up: set
    }
    GameRun final = player.Replay(300);
    Scene last = SceneOf(final.frames.back());
    for (int p = 1; p <= 5; p++) EXPECT_LT(last.pin[p], 16) << "pin " << p;
    EXPECT_LT(attempts, 20);
    EXPECT_LE(final.reads.back().vblank, final.frames.back().vblank) << "the game is over";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// One blit as the engine got it: the strips of one texture that follow each other
// edge to edge, as one rectangle.
struct Layer {
    int tex = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool oneToOne = true;  // every strip maps texels onto pixels one to one from (0, 0)
    bool operator==(const Layer& o) const {
        return tex == o.tex && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

std::vector<Layer> Layers(const Frame& frame) {
    std::vector<Layer> layers;
    for (const Sprite& s : frame.sprites) {
        bool continues = !layers.empty() && layers.back().tex == s.tex && layers.back().x1 == s.x0 &&
                         layers.back().y0 == s.y0 && layers.back().y1 == s.y1;
        if (!continues) layers.push_back(Layer{s.tex, s.x0, s.y0, s.x0, s.y1, s.u0 == 0 && s.v0 == 0});
        Layer& l = layers.back();
        l.x1 = s.x1;
        l.oneToOne = l.oneToOne && s.u0 == s.x0 - l.x0 && s.u1 - s.u0 == s.Width() && s.v1 - s.v0 == s.Height();
    }
    return layers;
}

// The lock scene is eight layers, back to front: the background over the whole
// screen, the five pins at their columns and heights, the pick, the lock's front at
// (65, 0); every picture drawn one texel to one pixel.
TEST(Scene, EightLayersInTheirOrderAndPlaces) {
    Player player;
    player.Press("RIGHT");
    GameRun run = player.Replay(100);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GE(run.frames.size(), 10u);
    for (size_t f = 1; f < run.frames.size(); f++) {  // frame 0 is the title
        SCOPED_TRACE("frame " + std::to_string(f));
        std::vector<Layer> layers = Layers(run.frames[f]);
        ASSERT_EQ(layers.size(), 8u);
        Scene drawn = SceneOf(run.frames[f]);
        const int* columns = scene::kPinColumn;
        std::vector<Layer> expected = {{layers[0].tex, 0, 0, 480, 272}};
        for (int pin = 1; pin <= scene::kPins; pin++)
            expected.push_back({layers[1].tex, columns[pin], drawn.pin[pin], columns[pin] + scene::kPinWidth,
                                drawn.pin[pin] + scene::kPinHeight});
        expected.push_back({layers[6].tex, drawn.pickX, drawn.pickY, drawn.pickX + scene::kPickWidth,
                            drawn.pickY + scene::kPickHeight});
        expected.push_back({layers[7].tex, scene::kLockX, scene::kLockY, scene::kLockX + scene::kLockWidth,
                            scene::kLockY + scene::kLockHeight});
        EXPECT_TRUE(layers == expected);
        for (const Layer& l : layers) EXPECT_TRUE(l.oneToOne);
        std::set<int> pictures = {layers[0].tex, layers[1].tex, layers[6].tex, layers[7].tex};
        EXPECT_EQ(pictures.size(), 4u) << "background, pin, pick and lock are four pictures";
        for (int pin = 1; pin <= scene::kPins; pin++) EXPECT_EQ(drawn.pin[pin], kRest) << "at rest";
    }
    Scene first = SceneOf(run.frames[1]), last = SceneOf(run.frames.back());
    EXPECT_EQ(std::make_pair(first.pickX, first.pickY), std::make_pair(scene::kPickXPin1, scene::kPickRestY));
    EXPECT_EQ(std::make_pair(last.pickX, last.pickY), std::make_pair(-83, 170)) << "moved under pin 2";
}

// Once the lock is open the game waits for HOME; HOME then leaves through the exit
// callback, at the blank it is pressed.
TEST(Scene, HomeAfterTheWinLeaves) {
    std::string script = WinScript() + "900 HOME\n";
    GameRun run = RunGame(script, 5000);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.frames.empty());
    Scene last = SceneOf(run.frames.back());
    for (int p = 1; p <= 5; p++) EXPECT_LT(last.pin[p], 16) << "the lock is open";
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "exit 900");
    EXPECT_EQ(run.vblanks, 900u) << "the run ended there, long before --max-frames";
}

// The demo script in the repository plays a whole game to the win, with a drop.
TEST(Demo, WinScriptOpensTheLockAfterADrop) {
    std::string script = WinScript();
    ASSERT_FALSE(script.empty()) << "examples/win.script is read";
    GameRun run = RunGame(script, 700);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.frames.empty());
    Scene last = SceneOf(run.frames.back());
    for (int p = 1; p <= 5; p++) EXPECT_LT(last.pin[p], 16) << "pin " << p;
    int pin1Sets = 0;  // pin 1 shown at its set height, then at rest, then set again
    bool wasSet = false;
    for (const Frame& f : run.frames) {
        int h = SceneOf(f).pin[1];
        if (h == 10 && !wasSet) pin1Sets++;
        if (h == 10) wasSet = true;
        if (h == 52) wasSet = false;
    }
    EXPECT_EQ(pin1Sets, 2) << "set, dropped, set again";
}

}  // namespace
}  // namespace e2e
