// Where the parts of the lock scene lie, in screen pixels: the fixed places at which the
// game draws the five pins, the pick and the lock front, and the lock's own parts
// (chambers, shear line, keyway) that the pictures must line up with.
#pragma once

namespace pictures {

// The game draws the pin picture at these columns, its top at y 52 at rest and at y 8
// when set (pin 1 at 10); the pick picture with its top at y 170 at rest, 156 at the
// top of a lift, its left edge from x -117 (under pin 1) to 19 (under pin 5); the lock
// front at (65, 0).
constexpr int kPinColumns[5] = {175, 210, 244, 278, 312};
constexpr int kPinWidth = 25, kPinHeight = 115;
constexpr int kPinRestY = 52, kPinSetY = 8;
constexpr int kPickWidth = 311, kPickHeight = 35;
constexpr int kPickRestY = 170, kPickTopY = 156;
constexpr int kPickXPin1 = -117, kPickXPin5 = 19;
constexpr int kLockX = 65, kLockWidth = 400, kLockHeight = 272;
constexpr int kScreenW = 480, kScreenH = 272;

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
