// SPDX-License-Identifier: GPL-2.0-or-later
// Where the lock scene's pictures lie on the 480 x 272 screen, in pixels: the one home
// of these numbers for the game, the picture generators (tools/) and the tests. The
// rules that move the pins and the pick (steps, thresholds, targets) stay in the game.
#pragma once

namespace scene {

constexpr int kPins = 5;  // numbered 1 to 5 from the left; index 0 of the tables is unused

// The pin picture (spring, driver pin and key pin), drawn with its left edge at the
// pin's column and its top at the pin's height.
constexpr int kPinWidth = 25, kPinHeight = 115;
constexpr int kPinColumn[kPins + 1] = {0, 175, 210, 244, 278, 312};
constexpr int kPinRestY = 52;                            // every pin at rest
constexpr int kPinSetY[kPins + 1] = {0, 10, 8, 8, 8, 8};  // a set pin, the top of its rise

// The pick picture, drawn with its top at 170 at rest. A lift moves it up a step a frame
// and ends when it reaches kPickLiftEndY, which is never drawn: the highest drawn is one
// step below that. Its left edge lies at kPickXPin1 under pin 1, kPickXPin5 under pin 5.
constexpr int kPickWidth = 311, kPickHeight = 35;
constexpr int kPickRestY = 170;
constexpr int kPickStep = 2;
constexpr int kPickLiftEndY = 154;
constexpr int kPickHighestY = kPickLiftEndY + kPickStep;
constexpr int kPickXPin1 = -117, kPickXPin5 = 19;

// The lock front, drawn over pins and pick, with a window over the pins.
constexpr int kLockX = 65, kLockY = 0, kLockWidth = 400, kLockHeight = 272;

}  // namespace scene
