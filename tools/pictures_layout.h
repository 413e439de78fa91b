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

// The pin picture, from its top: spring, driver pin, key pin. The split between the
// driver and the key pin lies on the shear line when the pin is set (top at 8) and
// 44 pixels below it at rest, where the driver pin bridges plug and housing.
constexpr int kDriverTop = 20;   // first row of the driver pin
constexpr int kSplit = 72;       // first row of the key pin
constexpr int kKeyPinEnd = 106;  // one past the key pin's tip
// Rows of the picture that are painted edge to edge (bore and spring behind the pins):
// they cover the fixed part of the spring that the background shows above a pin at rest.
constexpr int kOpaqueRows = kPinRestY - kPinSetY;

// The lock, in screen pixels.
constexpr int kShearY = kPinSetY + kSplit;  // first row of the plug: the shear line
constexpr int kChamberTop = kPinSetY;       // the chambers' ceiling
constexpr int kKeywayTop = 153, kKeywayBottom = 206;  // rows kKeywayTop..kKeywayBottom-1
constexpr int kFaceX = 118;     // the front face of the lock, where the keyway opens
constexpr int kBodyX = 142;     // the housing and plug behind the front flange
constexpr int kKeywayEnd = 350; // the keyway's far wall
constexpr int kPlugBottom = 227;
constexpr int kPlugEnd = 436;
constexpr int kBodyEnd = 448;
constexpr int kBodyBottom = 249;
constexpr int kFlangeBottom = 262;

// The pick picture: the tip's centre column, the top row of the tip and the shaft's axis.
constexpr double kTipX = 304.5;
constexpr double kShaftY = 27;
constexpr int kHandleEnd = 98;  // one past the ferrule: left of the lock face at every pick x

}  // namespace pictures
