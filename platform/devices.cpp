// SPDX-License-Identifier: GPL-2.0-or-later
// What happens to the devices around a console run and at each event of the clock,
// in one place (see devices.h). The order within each is part of the console's
// behaviour: the trace and the tests depend on it.
#include "devices.h"

#include <algorithm>

#include "audio_hw.h"
#include "capture.h"
#include "host/backend.h"
#include "leave.h"

namespace console::devices {
namespace {
const Backend* gBackend = nullptr;
bool gRealClock = false;
bool gCues = false;       // --cues: the trace says where each sound effect starts
uint64_t gBlank = 0;      // the blank the console is in, as the trace counts it
}  // namespace

// The outputs first: a target that cannot be written stops the run before a window
// opens. A back-end that cannot open closes them again.
int Open(const Options& options, const Backend* backend) {
    if (!capture::Open(options)) return 2;
    if (!backend->open(options)) {
        capture::Close();
        return 1;
    }
    gBackend = backend;
    gCues = options.cues;
    return 0;
}

void Boot(bool realClock) {
    gRealClock = realClock;
    gBlank = 0;
    trace::Boot();
    display::Boot();
    controller::Boot();
    audiohw::Boot();
    debugscreen::Reset();
}

// The period playing at the end has played up to this moment: that part goes to the
// capture before it closes.
void Halt(Ticks now) {
    audiohw::Stretch played = audiohw::Halt(now);
    capture::Audio(played.pairs, played.count);
}

void Close() {
    capture::Close();
    gBackend->close();
    gBackend = nullptr;
}

// A vertical blank: the controller is sampled from the back-end, and what was asked of
// the console from outside the game is taken: HOME confirmed (a script's HOME), a
// signal, or the window's close button or leave dialog. Last, the display's picture
// goes to the back-end (the window shows it) and to the capture, which says whether
// every output is still being written. Nothing draws meanwhile: the clock's events
// come only when no thread runs or inside a platform call on the processor itself.
Blank OnVblank(uint64_t vblank, bool mainAsleep, bool awaited) {
    gBlank = vblank;
    trace::OnVblank(vblank);
    bool leave = controller::Sample(gBackend->sampleButtons(vblank, awaited));
    leave |= leave::Take();
    Frame frame{.vblank = vblank, .mainAsleep = mainAsleep};
    frame.picture = display::Shown(&frame.noted);
    gBackend->present(frame);
    if (!capture::OnVblank(vblank, frame.picture)) return Blank::OutputLost;
    return leave ? Blank::Leave : Blank::GoOn;
}

void OnHeld() { capture::FlushTrace(); }

// The hardware mixes its channels' blocks into the next period, which goes to the
// back-end (the sound device); the capture gets each period once it has played. With a
// sound device the next period follows the device's consumption: a little shorter when
// its queue runs low, a little longer when it runs full. A sound effect starting in the
// next period is a cue: the back-end hears of it after the period (it knows how far
// ahead its device plays), and with --cues the trace says so.
Ticks OnAudioPeriod(Ticks now, Ticks ahead) {
    audiohw::Periods periods = audiohw::NextPeriod(now + ahead);  // it starts playing when due
    if (periods.played) capture::Audio(periods.played, kPeriodPairs);
    // A period taken ahead of its time: the device's queue then is counted as it will be
    // when the period is due, so that the pace keeps the same sound latency.
    const int aheadPairs = int(ahead / kPairTicks);
    gBackend->audio(periods.next, kPeriodPairs, aheadPairs);
    if (periods.soundStart >= 0) {
        gBackend->cue(gBlank, periods.soundStart);
        if (gCues) Trace("cue");
    }
    Ticks period = Ticks(kPeriodPairs) * kPairTicks;
    if (gRealClock) {
        int queued = gBackend->audioQueued();
        if (queued >= 0) {
            queued = std::max(0, queued - aheadPairs);
            int adjust = std::clamp((queued - gBackend->audioQueueTarget) / 8, -256, 256);
            period += Ticks(adjust) * kPairTicks;
        }
    }
    return period;
}

}  // namespace console::devices
