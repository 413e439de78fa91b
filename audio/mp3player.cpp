// SPDX-License-Identifier: GPL-2.0-or-later
// The music player: the whole tune in memory, decoded on demand in the callback of
// its audio channel, with a carry-over of the pairs that did not fit the last block.
// Rests on libmad and on the console's audio channel library, files and display.
#include "mp3player.h"

#include <cstdlib>
#include <cstring>

#include <mad.h>
#include <pspaudiolib.h>
#include <pspdebug.h>
#include <pspdisplay.h>
#include <pspiofilemgr.h>
#include <pspkernel.h>

#include "mp3player_state.h"
#include "sound_limits.h"

//----------------------------------------------------------------------------------
// Module state. The main thread and the channel's thread share the scalars as single
// words; the channel's thread is the more urgent and runs a block to its end unless
// it waits for a vertical blank itself. The console switches threads only inside
// platform calls, so a stretch of code without one is never cut into.

static int isPlaying;  // 1: blocks are decoded; 0: blocks are silent
static int eos;        // 1 once the tune has been used up since the last load
static int myChannel;
static unsigned char* ptr;  // the file's size bytes, then MAD_BUFFER_GUARD zeros
static int size;
static mad_stream Stream;
static mad_frame Frame;
static mad_synth Synth;
static mad_timer_t Timer;  // time decoded since MP3_Init
// Decoded pairs not yet delivered, oldest first. A frame that completes a block
// leaves at most its length less one pair here, and a frame is only decoded once
// the carry-over is empty, so 1152 pairs always suffice.
static short OutputBuffer[2 * kMP3CarryPairs];
static int samplesInOutput;
static int FrameCount;  // frames decoded since program start
static int Status;      // 1 once an unrecoverable decoding error has happened

//----------------------------------------------------------------------------------

short MadFixedToSshort(mad_fixed_t x) {
    if (x >= MAD_F_ONE) return 32767;
    if (x <= -MAD_F_ONE) return -32767;
    return static_cast<short>(x >> (MAD_F_FRACBITS - 15));
}

// Makes the stream forget its data, so that the next playing block starts it again
// from the buffer in ptr (first byte).
static void ForgetStreamData(void) {
    mad_stream_finish(&Stream);
    mad_stream_init(&Stream);
}

void MP3_Init(int channel) {
    myChannel = channel;
    isPlaying = 0;
    pspAudioSetChannelCallback(channel, MP3Callback, nullptr);
    // Finishing first gives back what an earlier set-up allocated; on objects that
    // are still zero, or already finished, it does nothing.
    mad_stream_finish(&Stream);
    mad_frame_finish(&Frame);
    mad_stream_init(&Stream);
    mad_frame_init(&Frame);
    mad_synth_init(&Synth);
    Timer = mad_timer_zero;
}

int MP3_Load(const char* path) {
    eos = 0;
    SceUID fd = sceIoOpen(path, PSP_O_RDONLY, 0777);
    if (fd < 0) return 0;  // 0 is a descriptor like any other
    SceOff end = sceIoLseek(fd, 0, PSP_SEEK_END);
    sceIoLseek(fd, 0, PSP_SEEK_SET);
    // A failed seek, or a tune larger than the console's memory can hold
    // (sound_limits.h), is refused as an allocation failure.
    unsigned char* buffer = nullptr;
    if (end >= 0 && end <= kMaxSoundFileBytes)
        buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(end) + MAD_BUFFER_GUARD));
    if (buffer == nullptr) {
        // The tune loaded before, if any, stays in place.
        pspDebugScreenPrintf("Error allocing\n");
        sceIoClose(fd);
        return 0;
    }
    int length = static_cast<int>(end);
    memset(buffer, 0, static_cast<size_t>(length) + MAD_BUFFER_GUARD);
    sceIoRead(fd, buffer, static_cast<SceSize>(length));  // a short read leaves zeros
    sceIoClose(fd);

    // Hand-over, with no platform call inside: silence first, then the stream lets
    // go of the old buffer and restarts in the new one at the next playing block,
    // and only then is the old buffer released.
    unsigned char* old = ptr;
    isPlaying = 0;
    ForgetStreamData();
    ptr = buffer;
    size = length;
    free(old);
    return 1;
}

int MP3_Play(void) {
    if (isPlaying) return 0;
    isPlaying = 1;
    return 1;
}

void MP3_Pause(void) { isPlaying = isPlaying ? 0 : 1; }

int MP3_Stop(void) {
    isPlaying = 0;
    return 1;
}

int MP3_EndOfStream(void) { return eos == 1 ? 1 : 0; }

void MP3_GetTimeString(char* dest) {
    mad_timer_string(Timer, dest, "%02lu:%02u:%02u", MAD_UNITS_HOURS, MAD_UNITS_MILLISECONDS, 0);
}

void MP3_FreeTune(void) {
    unsigned char* old = ptr;
    ptr = nullptr;
    size = 0;
    mad_frame_finish(&Frame);
    ForgetStreamData();
    free(old);
    if (Status == 0) {
        sceDisplayWaitVblankStart();
        sceKernelDelayThread(500000);
    }
}

void MP3_End(void) {
    MP3_Stop();
    pspAudioSetChannelCallback(myChannel, nullptr, nullptr);
    MP3_FreeTune();
}

//----------------------------------------------------------------------------------
// The channel callback.

// Moves up to n waiting pairs to the start of the block; the rest move to the front
// of the carry-over. Returns the pairs delivered.
static unsigned int DeliverWaiting(short* block, unsigned int n) {
    unsigned int waiting = static_cast<unsigned int>(samplesInOutput);
    unsigned int take = waiting < n ? waiting : n;
    memcpy(block, OutputBuffer, take * 2 * sizeof(short));
    memmove(OutputBuffer, OutputBuffer + 2 * take, (waiting - take) * 2 * sizeof(short));
    samplesInOutput = static_cast<int>(waiting - take);
    return take;
}

// Converts count pairs of decoder samples into signed 16-bit pairs at dst. The bound
// is worked out once, so the loop is two conversions and two stores a pair.
// The index is a size_t: with a 32-bit index, 2 * i could wrap, and the compiler
// would then fall back to a sample-by-sample loop.
static void ConvertPairs(short* dst, const mad_fixed_t* left, const mad_fixed_t* right, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        dst[2 * i] = MadFixedToSshort(left[i]);
        dst[2 * i + 1] = MadFixedToSshort(right[i]);
    }
}

// A block cut short by a decoding error plays silence after its last decoded pair,
// not whatever the block held before.
static void SilenceRest(short* block, unsigned int out, unsigned int n) {
    memset(block + 2 * out, 0, (n - out) * 2 * sizeof(short));
}

void MP3Callback(void* block, unsigned int n, void* /*userData*/) {
    short* pairs = static_cast<short*>(block);
    if (isPlaying != 1) {
        memset(block, 0, n * 2 * sizeof(short));
        return;
    }
    unsigned int out = DeliverWaiting(pairs, n);
    if (ptr == nullptr) {
        // No tune (none loaded, or released): silence, and nothing to decode or report.
        SilenceRest(pairs, out, n);
        return;
    }
    while (out < n) {
        // First start, and the restart after the end of the tune; the frame and the
        // synthesis state carry over.
        if (Stream.buffer == nullptr || Stream.error == MAD_ERROR_BUFLEN) {
            mad_stream_buffer(&Stream, ptr, static_cast<unsigned long>(size));
            Stream.error = MAD_ERROR_NONE;
        }
        if (mad_frame_decode(&Frame, &Stream) != 0) {
            SilenceRest(pairs, out, n);
            if (MAD_RECOVERABLE(Stream.error)) {
                // The decoder has stepped past the bad data; the next block goes on.
                sceDisplayWaitVblankStart();
                return;
            }
            if (Stream.error == MAD_ERROR_BUFLEN) {
                // Used up: the code stays, so the next playing block starts again.
                eos = 1;
                return;
            }
            // With a tune loaded, only the decoder running out of memory.
            pspDebugScreenPrintf("unrecoverable frame level error (%s).\n", mad_stream_errorstr(&Stream));
            sceDisplayWaitVblankStart();
            MP3_MarkUnrecoverableError();
            return;
        }
        if (FrameCount == 0) {
            pspDebugScreenSetXY(0, 29);
            sceDisplayWaitVblankStart();
        }
        FrameCount++;
        mad_timer_add(&Timer, Frame.header.duration);
        mad_synth_frame(&Synth, &Frame);

        const mad_fixed_t* left = Synth.pcm.samples[0];
        const mad_fixed_t* right = Frame.header.mode == MAD_MODE_SINGLE_CHANNEL ? left : Synth.pcm.samples[1];
        // The pairs that fit go into the block, the rest wait in the carry-over.
        unsigned int length = Synth.pcm.length;
        unsigned int now = length < n - out ? length : n - out;
        ConvertPairs(pairs + 2 * out, left, right, now);
        out += now;
        ConvertPairs(OutputBuffer + 2 * samplesInOutput, left + now, right + now, length - now);
        samplesInOutput += static_cast<int>(length - now);
    }
}

//----------------------------------------------------------------------------------
// Test access.

MP3PlayerState MP3_State(void) {
    return MP3PlayerState{isPlaying, eos,          myChannel,       ptr,        size,  &Stream,
                          Timer,     OutputBuffer, samplesInOutput, FrameCount, Status};
}

void MP3_MarkUnrecoverableError(void) {
    Status = 1;
    MP3_Stop();
}

void MP3_ResetState(void) {
    free(ptr);
    mad_frame_finish(&Frame);
    mad_stream_finish(&Stream);
    isPlaying = eos = myChannel = size = samplesInOutput = FrameCount = Status = 0;
    ptr = nullptr;
    memset(&Stream, 0, sizeof Stream);
    memset(&Frame, 0, sizeof Frame);
    memset(&Synth, 0, sizeof Synth);
    Timer = mad_timer_zero;
    memset(OutputBuffer, 0, sizeof OutputBuffer);
}
