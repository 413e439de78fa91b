// SPDX-License-Identifier: GPL-2.0-or-later
// Where the parts of the lock scene lie, in screen pixels: the fixed places at which the
// game draws the five pins, the pick and the lock front, and the lock's own parts
// (chambers, shear line, keyway) that the pictures must line up with.
#pragma once

#include "graphics.h"
#include "lock_scene.h"

namespace pictures {

// The places where the game draws the pictures (lock_scene.h), in the names the
// generators use: the pin picture at five columns, its top at y 52 at rest and at y 8
// when set (pin 1 at 10); the pick picture with its top at y 170 at rest, 156 at the
// highest of a lift, its left edge from x -117 (under pin 1) to 19 (under pin 5); the
// lock front at (65, 0).
constexpr int kPinColumns[5] = {scene::kPinColumn[1], scene::kPinColumn[2], scene::kPinColumn[3],
                                 scene::kPinColumn[4], scene::kPinColumn[5]};
constexpr int kPinWidth = scene::kPinWidth, kPinHeight = scene::kPinHeight;
constexpr int kPinRestY = scene::kPinRestY, kPinSetY = scene::kPinSetY[2];
constexpr int kPickWidth = scene::kPickWidth, kPickHeight = scene::kPickHeight;
constexpr int kPickRestY = scene::kPickRestY, kPickTopY = scene::kPickHighestY;
constexpr int kPickXPin1 = scene::kPickXPin1, kPickXPin5 = scene::kPickXPin5;
constexpr int kLockX = scene::kLockX, kLockWidth = scene::kLockWidth, kLockHeight = scene::kLockHeight;
constexpr int kScreenW = SCREEN_WIDTH, kScreenH = SCREEN_HEIGHT;

// The pin picture, from its top: spring, driver pin, key pin. A pin rises 44 rows from
// rest (top at 52) to set (top at 8; pin 1 only to 10), so its split lies 44 rows lower at
// rest than when set. The split of a set pin sits on the shear line, and at rest the driver
// pin bridges housing and plug, which is what holds the plug in a real lock: its 62 rows
// reach from 18 rows above the line down through it into the plug. The key pin then sits
// wholly in the plug.
//   set, pins 2 to 5:  driver 22..83, key pin 84..113: the joint on the line's top edge
//   set, pin 1:        driver 24..85, key pin 86..115: the joint on the line's bottom edge
//   at rest:           driver 66..127 (the line at 84..85), key pin 128..157
constexpr int kDriverTop = 14;   // first row of the driver pin
constexpr int kSplit = 76;       // first row of the key pin
constexpr int kKeyPinEnd = 106;  // one past the key pin's tip: where the raised pick meets it
// Rows of the picture that are painted edge to edge (bore and spring behind the pins):
// they cover the fixed part of the spring that the background shows above a pin at rest.
constexpr int kOpaqueRows = kPinRestY - kPinSetY;

// The lock, in screen pixels.
// The shear line: a gap kShearGap rows high between the housing (above) and the plug
// (below), rows kShearY..kShearY+kShearGap-1. Its height is the difference between the set
// heights, so the joint of every set pin lies on it: pins 2 to 5 at its top edge, pin 1 at
// its bottom edge.
constexpr int kShearY = kPinSetY + kSplit;
constexpr int kShearGap = scene::kPinSetY[1] - kPinSetY;
constexpr int kPlugTop = kShearY + kShearGap;  // first row of the plug
constexpr int kChamberTop = kPinSetY;          // the chambers' ceiling
constexpr int kKeywayTop = 153, kKeywayBottom = 206;  // rows kKeywayTop..kKeywayBottom-1
constexpr int kFaceX = 118;     // the front face of the lock, where the keyway opens
constexpr int kBodyX = 142;     // the housing and plug behind the front flange
constexpr int kKeywayEnd = 350; // the keyway's far wall
constexpr int kPlugBottom = 227;
constexpr int kPlugEnd = 436;
constexpr int kBodyEnd = 448;
// The lock stands whole on the screen with the same margin above and below: the front
// flange spans rows kLockMargin..kScreenH-kLockMargin-1; the housing starts a little lower,
// and the cap that closes the chambers lies on it, up to the flange's top.
constexpr int kLockMargin = 3;
constexpr int kFlangeTop = kLockMargin, kFlangeBottom = kScreenH - kLockMargin;
constexpr int kBodyTop = kFlangeTop + 2;
constexpr int kCapTop = kFlangeTop;
constexpr int kBodyBottom = 249;

static_assert(kPinSetY + kSplit == kShearY && scene::kPinSetY[1] + kSplit == kPlugTop,
              "the joint of a set pin lies on the shear line");
static_assert(kPinRestY + kDriverTop < kShearY && kPinRestY + kSplit > kPlugTop,
              "at rest the driver pin crosses the shear line");
static_assert(kCapTop < kChamberTop - 3, "the cap above the chambers is drawn whole");

// The pick picture: the tip's centre column, the top row of the tip and the shaft's axis.
constexpr double kTipX = 304.5;
constexpr double kShaftY = 27;
constexpr int kHandleEnd = 98;  // one past the ferrule: left of the lock face at every pick x

}  // namespace pictures
