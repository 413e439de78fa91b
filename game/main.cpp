// SPDX-License-Identifier: GPL-2.0-or-later
// Tumblerwerk, the game: start-up, the exit callback, the title screen, the lock scene
// and the rules of lock picking, with the music and the pick sound. Runs on the main
// thread "user_main"; rests on the graphics module, the music player, the sound
// effects and the console's kernel, controller, display and debug screen.
#include <pspctrl.h>
#include <pspdebug.h>
#include <pspdisplay.h>
#include <pspkernel.h>
#include <psppower.h>

#include "effects.h"
#include "graphics.h"
#include "lock_scene.h"
#include "mp3player.h"

// The version is the project's, from the build (CMake's project()).
PSP_MODULE_INFO("Tumblerwerk", 0, TW_VERSION_MAJOR, TW_VERSION_MINOR);

namespace {

//----------------------------------------------------------------------------------
// The lock: fixed values of the scene (lock_scene.h) and of the rules. Pins are
// numbered 1 to 5 from the left; index 0 of the per-pin tables is unused.

using scene::kPins;
using scene::kPinColumn;
constexpr int kPinRest = scene::kPinRestY;
constexpr int kPickRestY = scene::kPickRestY;
constexpr int kPickTopY = scene::kPickLiftEndY;
constexpr int kLiftStep = scene::kPickStep;
constexpr int kTravelStep = 2;
constexpr int kNoPress = 100;
constexpr int kSetBelow = 16;        // a recorded height below this sets the pin
constexpr int kNoEffectUpTo = 22;    // up to this the pin just falls
constexpr int kDropUpTo = 98;        // up to this the lock drops; above: no press

// Where the pick stops short of, moving right to a pin or left to it.
constexpr int kTravelTargetRight[kPins + 1] = {0, 0, -82, -49, -14, 20};
constexpr int kTravelTargetLeft[kPins + 1] = {0, -116, -82, -48, -14, 0};
constexpr int kRiseStart = 38;
constexpr int kRiseStep[kPins + 1] = {0, 2, 3, 5, 5, 6};
constexpr const int (&kRiseEnd)[kPins + 1] = scene::kPinSetY;  // also the height of a set pin
constexpr int kFallStart = 10;
constexpr int kFallStep[kPins + 1] = {0, 2, 3, 4, 5, 6};
constexpr int kFallCutoff[kPins + 1] = {0, 50, 49, 50, 50, 46};  // drawn as kPinRest

//----------------------------------------------------------------------------------
// What main keeps for the whole game.

Image* titleImage;
Image* backgroundImage;
Image* pinImage;
Image* pickImage;
Image* lockImage;
SceCtrlData pad;
SoundEffect* pickSound;

int selectedPin = 1;
int currentPin = 1;
int pickX = scene::kPickXPin1;
int pickY = kPickRestY;
int pinHeight[kPins + 1] = {0, kPinRest, kPinRest, kPinRest, kPinRest, kPinRest};
int pinSet[kPins + 1] = {};
int liftRequested = 0;
int pressHeight = kNoPress;

//----------------------------------------------------------------------------------
// Exit callback

int exit_callback(int arg1, int arg2, void* common) {
    (void)arg1;
    (void)arg2;
    (void)common;
    sceKernelExitGame();
    return 0;
}

int CallbackThread(SceSize args, void* argp) {
    (void)args;
    (void)argp;
    int cbid = sceKernelCreateCallback("Exit Callback", exit_callback, nullptr);
    sceKernelRegisterExitCallback(cbid);
    sceKernelSleepThreadCB();
    return 0;
}

// Starts the thread that runs the exit callback when the user leaves from HOME.
int SetupCallbacks() {
    int thid = sceKernelCreateThread("update_thread", CallbackThread, 17, 4000, 0, nullptr);
    if (thid >= 0) sceKernelStartThread(thid, 0, nullptr);
    return thid;
}

//----------------------------------------------------------------------------------
// Pictures and sound

// Loads one of the scene's pictures; a missing one is named on the debug screen and
// its layer is left out of the scene.
Image* LoadScenePicture(const char* name) {
    Image* image = loadImage(name);
    if (!image) pspDebugScreenPrintf("Image load failed: %s\n", name);
    return image;
}

// The music check at the start of every pass: once the tune has run out, the player
// is stopped and started again (the tune itself goes on from its start).
void MusicCheck() {
    if (MP3_EndOfStream() == 1) {
        MP3_Stop();
        MP3_Play();
    }
}

//----------------------------------------------------------------------------------
// The lock scene

void DrawLayer(Image* image, int width, int height, int x, int y) {
    if (image) blitAlphaImageToScreen(0, 0, width, height, image, x, y);
}

// Draws the eight layers with the values of the moment and shows the result.
void drawLockScene() {
    if (backgroundImage) {
        DrawLayer(backgroundImage, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
    } else {
        clearScreen();  // without a background, yesterday's frame would show through
    }
    for (int pin = 1; pin <= kPins; pin++) DrawLayer(pinImage, scene::kPinWidth, scene::kPinHeight, kPinColumn[pin], pinHeight[pin]);
    DrawLayer(pickImage, scene::kPickWidth, scene::kPickHeight, pickX, pickY);
    DrawLayer(lockImage, scene::kLockWidth, scene::kLockHeight, scene::kLockX, scene::kLockY);
    flipScreen();
}

void AnimationFrame() {
    drawLockScene();
    sceDisplayWaitVblankStart();
}

unsigned int ReadButtons() {
    sceCtrlReadBufferPositive(&pad, 1);
    return pad.Buttons;
}

//----------------------------------------------------------------------------------
// The rules

// Moves the pick towards the selected pin, two pixels a frame, stopping short of
// its target: the first frame shows the pick where it was.
void Travel() {
    if (currentPin < selectedPin) {
        for (int x = pickX; x < kTravelTargetRight[selectedPin]; x += kTravelStep) {
            pickX = x;
            AnimationFrame();
        }
    } else if (selectedPin < currentPin) {
        for (int x = pickX; x > kTravelTargetLeft[selectedPin]; x -= kTravelStep) {
            pickX = x;
            AnimationFrame();
        }
    }
}

// The pin rises from kRiseStart; the first CROSS read records the height the frame is
// about to show. The pick sinks back meanwhile.
void Rise(int p) {
    pinHeight[p] = kRiseStart;
    pressHeight = kNoPress;
    for (;;) {
        if (pressHeight == kNoPress && (ReadButtons() & PSP_CTRL_CROSS)) pressHeight = pinHeight[p];
        if (pickY < kPickRestY) pickY += kLiftStep;
        AnimationFrame();
        pinHeight[p] -= kRiseStep[p];
        if (pinHeight[p] <= kRiseEnd[p]) break;
    }
}

// The pin falls from kFallStart and makes its last step straight to rest.
void Fall(int p) {
    pinHeight[p] = kFallStart;
    for (;;) {
        if (pickY < kPickRestY) pickY += kLiftStep;
        if (pinHeight[p] >= kFallCutoff[p]) {
            pinHeight[p] = kPinRest;
            AnimationFrame();
            break;
        }
        AnimationFrame();
        pinHeight[p] += kFallStep[p];
    }
}

// Lifts the pick under the current pin; at the top the pin rises and the recorded
// height decides: set, fall, or (far too early) drop every other pin, then fall.
void Lift() {
    const int p = currentPin;
    pickY = kPickRestY;
    for (;;) {
        AnimationFrame();
        if (pinSet[p] == 1) {  // a set pin cannot be lifted
            liftRequested = 0;
            return;
        }
        pickY -= kLiftStep;
        if (pickY == kPickTopY) break;
    }
    WAV_Play(pickSound);
    Rise(p);

    if (pressHeight < kSetBelow) {
        pinSet[p] = 1;
        pinHeight[p] = kRiseEnd[p];
        liftRequested = 0;
        return;
    }
    if (pressHeight > kNoEffectUpTo && pressHeight <= kDropUpTo) {
        for (int q = 1; q <= kPins; q++) {
            if (q == p) continue;
            pinHeight[q] = kPinRest;
            pinSet[q] = 0;
        }
    }
    Fall(p);
    liftRequested = 0;
}

bool LockOpen() {
    int set = 0;
    for (int pin = 1; pin <= kPins; pin++) set += pinSet[pin];
    return set == kPins;
}

// One pass: the music check, three reads (RIGHT, LEFT, UP), then travel, lift and the
// win check. Nothing is drawn in a pass where no button is held.
void GameLoop() {
    for (;;) {
        MusicCheck();
        if (ReadButtons() & PSP_CTRL_RIGHT) selectedPin = selectedPin + 1 > kPins ? kPins : selectedPin + 1;
        if (ReadButtons() & PSP_CTRL_LEFT) selectedPin = selectedPin - 1 < 1 ? 1 : selectedPin - 1;
        if (ReadButtons() & PSP_CTRL_UP) liftRequested = 1;
        Travel();
        currentPin = selectedPin;
        if (liftRequested == 1) Lift();
        if (LockOpen()) return;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    scePowerSetClockFrequency(333, 333, 166);
    pspDebugScreenInit();
    SetupCallbacks();
    initGraphics();

    // The sound: the effects engine first (it starts the audio channels), then the music.
    WAV_Init();
    pickSound = WAV_Load("pick.wav");
    if (!pickSound || !pickSound->sample) pspDebugScreenPrintf("Sound load failed: pick.wav\n");
    MP3_Init(1);
    if (!MP3_Load("bgm.mp3")) pspDebugScreenPrintf("Music load failed: bgm.mp3\n");
    MP3_Play();

    titleImage = loadImage("title.png");
    backgroundImage = LoadScenePicture("gbackground.png");
    pinImage = LoadScenePicture("lockmech.png");
    pickImage = LoadScenePicture("lockpick.png");
    lockImage = LoadScenePicture("lock.png");

    if (!titleImage) {
        pspDebugScreenPrintf("Image load failed!\n");
    } else {
        sceDisplayWaitVblankStart();
        blitAlphaImageToScreen(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, titleImage, 0, 0);
        flipScreen();
        for (;;) {
            MusicCheck();
            if (ReadButtons() & PSP_CTRL_START) break;
        }
    }
    drawLockScene();  // the first scene frame: no wait after it
    GameLoop();

    // The lock is open: the music stops, the last frame stays, and the program waits
    // for the user to leave through the HOME menu.
    MP3_Stop();
    MP3_FreeTune();
    WAV_Unload(pickSound);
    sceKernelSleepThread();
    return 0;
}
