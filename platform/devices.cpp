// SPDX-License-Identifier: GPL-2.0-or-later
// What happens to the devices around a console run and at each event of the clock,
// in one place (see devices.h). The order within each is part of the console's
// behaviour: the trace and the tests depend on it.
#include "devices.h"

#include "audio_hw.h"
#include "capture.h"
#include "host/backend.h"
#include "leave.h"

namespace console::devices {
namespace {
const Backend* gBackend = nullptr;
kernel::WaitQueue gBlankWaiters;
}  // namespace

kernel::WaitQueue& BlankWaiters() { return gBlankWaiters; }

void Boot(const Backend* backend) {
    gBackend = backend;
    gBlankWaiters = kernel::WaitQueue();
    display::Boot();
    controller::Boot(backend);
    audiohw::Boot();
    debugscreen::Reset();
}

// The period playing at the end has played up to this moment: that part goes to the
// capture before it closes.
void Halt() {
    if (const int16_t* playing = audiohw::Played()) capture::Audio(playing, audiohw::PairsPlayed());
    audiohw::Halt();
    capture::Close();
}

// A vertical blank: the controller is sampled, and what was asked of the console from
// outside the game is done. HOME confirmed (a script's HOME), a signal or the window's
// close or leave dialog run the exit callback, or end the console at once when the
// program registered none; an output that could not be written ends it with status 3.
// Then the threads waiting for the blank go on.
void OnVblank(uint64_t vblank) {
    Trace("vblank");
    capture::OnVblank(vblank);
    bool leave = controller::Sample(vblank);
    leave |= leave::Take();
    if (capture::Failed()) {
        kernel::EndLocked(3);
    } else if (leave && !kernel::NotifyExitCallback()) {
        kernel::EndLocked(0);
    }
    kernel::WakeAll(gBlankWaiters);
}

// The display's picture goes to the back-end (the window shows it) and to the capture.
void LatchDisplay() {
    bool noted = false;
    const uint32_t* picture = display::Shown(&noted);
    uint64_t vblank = VblankCount();
    gBackend->present(picture, vblank, noted);
    capture::Frame(picture, vblank);
}

// The hardware mixes its channels' blocks into the next period, which goes to the
// back-end (the sound device); the capture gets each period once it has played.
void OnAudioPeriod() {
    if (const int16_t* played = audiohw::Played()) capture::Audio(played, kPeriodPairs);
    gBackend->audio(audiohw::MixNext(), kPeriodPairs);
}

}  // namespace console::devices
