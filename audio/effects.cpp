// SPDX-License-Identifier: GPL-2.0-or-later
// Sound effects: WAV samples loaded and mixed by MikMod 3.3, whose output driver
// (mikmod_driver.cpp) feeds audio channel 0. All calls come from the main thread;
// the mix runs in channel 0's callback, ordered against them by the one-processor kernel.
#include "effects.h"

#include <mikmod.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assetfile.h"
#include "mikmod_driver.h"
#include "sound_limits.h"

namespace {

// No music module is ever played, so MikMod gets no music voices: its voice numbers
// are signed bytes, and behind 128 music voices the effect voices (128 and up) would
// not fit, and would never sound.
constexpr int kMusicVoices = 0;
constexpr int kEffectVoices = 32;
constexpr int kFullVolume = 255;
constexpr int kCentre = 128;
constexpr int kPcmFormat = 1;  // the WAV format tag of plain PCM samples

bool initialized = false;
// The handle whose play each effect voice carries (null: none known), so that a
// stop or an unload touches only that handle's own sounds.
SoundEffect* voiceOwner[kEffectVoices];
// Calls of the error handler so far, to tell whether a failed load was reported.
int handlerCalls = 0;

int Limit(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

bool OwnedVoice(int voice) { return voice >= kMusicVoices && voice < kMusicVoices + kEffectVoices; }

uint32_t ReadLe32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// What MikMod's WAV loader would get wrong in an opened file of `size` bytes, or null
// when nothing is (or when the file is not one MikMod reads at all: MikMod then refuses
// or reports it itself). The loader trusts the file's layout: a "data" chunk longer
// than the rest of the file, or a format with no channels, gives a broken sample that
// crashes the program when played or freed, and a chunk length that wraps its 32-bit
// position round makes it loop for ever. It also reads any block alignment but 2 as
// unsigned 8-bit samples and never looks at the format tag, so 24- or 32-bit, float
// and compressed sounds would play as loud noise. Walks the chunks as that loader does
// (no pad bytes); leaves the file's position anywhere.
const char* WavProblem(std::FILE* f, long size) {
    unsigned char header[12];
    if (size < 12 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, f) != 12 ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return nullptr;
    long offset = 12;
    unsigned char chunk[16];
    while (offset + 8 <= size && std::fseek(f, offset, SEEK_SET) == 0 && std::fread(chunk, 1, 8, f) == 8) {
        const uint32_t length = ReadLe32(chunk + 4);
        const long body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // format tag, channels (2 bytes each), rate, bytes a second (4 each), block
            // alignment, bits a sample (2 each)
            const size_t got = std::fread(chunk, 1, length < 16 ? length : 16, f);
            const int channels = got >= 4 ? (chunk[2] | (chunk[3] << 8)) : -1;
            if (channels == 0) return "its format has no channels";
            const int tag = chunk[0] | (chunk[1] << 8);
            const int bits = got >= 16 ? (chunk[14] | (chunk[15] << 8)) : 0;
            // Stereo and other layouts MikMod refuses itself, with its own error number.
            // A format cut short MikMod refuses itself too.
            if (channels == 1 && got >= 16 && (tag != kPcmFormat || (bits != 8 && bits != 16))) {
                static char text[96];
                std::snprintf(text, sizeof text, "only 8- or 16-bit PCM plays (format tag %d, %d bits a sample)", tag,
                              bits);
                return text;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (length > static_cast<uint32_t>(size - body)) return "its data runs past the end of the file";
            return nullptr;
        }
        // MikMod finds the next chunk at position plus length in 32 bits: a length
        // that wraps that sum round lands on an earlier chunk, and its loader then
        // walks the same chunks for ever.
        if (static_cast<uint64_t>(body) + length > UINT32_MAX) return "a chunk runs past the end of the file";
        offset = body + static_cast<long>(length);
    }
    return nullptr;
}

// The problem of a file that could not be opened, for the "effects:" line, or null when
// it is one MikMod itself reports (a file missing or not readable).
const char* OpenProblem(int err) {
    if (err == EISDIR) return "it is a folder";
    if (err == ENODEV) return "it is not a regular file (a pipe or a device)";
    return nullptr;
}

}  // namespace

void the_mikmod_error_handler(void) {
    ++handlerCalls;
    std::printf("_mm_critical %d\n", MikMod_critical);
    std::printf("_mm_errno %d\n", MikMod_errno);
    std::printf("%s\n", MikMod_strerror(MikMod_errno));
    std::fflush(stdout);  // leaving through the HOME menu ends the process at once
}

void WAV_Init(void) {
    MikMod_RegisterErrorHandler(the_mikmod_error_handler);
    // Registering MikMod's loaders a second time hangs it, so a start after
    // WAV_End registers nothing again; the drivers stay registered too.
    static bool registered = false;
    if (!registered) {
        MikMod_RegisterAllLoaders();
        MikMod_RegisterDriver(&drv_pspaudio);  // first, so MikMod_Init picks it
        MikMod_RegisterAllDrivers();
        registered = true;
    }
    // 16-bit stereo, effects and music mixed in software; no surround, reversed
    // stereo or interpolation.
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_SNDFX | DMODE_SOFT_MUSIC;
    md_sndfxvolume = 128;  // full
    md_reverb = 0;
    md_pansep = 128;  // a voice's panning is used unchanged
    md_volume = 128;  // full
    // A failure is reported by the error handler; the game then runs silent, and no
    // sound is loaded into the mixer that did not start.
    const bool started = MikMod_Init("") == 0;
    MikMod_SetNumVoices(kMusicVoices, kEffectVoices);
    for (SoundEffect*& owner : voiceOwner) owner = nullptr;
    // Starting the player without a module switches nothing on in MikMod 3.3; the
    // output is switched on by itself.
    Player_Start(nullptr);
    MikMod_EnableOutput();
    initialized = started;
}

SoundEffect* WAV_Load(const char* filename) {
    SoundEffect* handle = static_cast<SoundEffect*>(std::malloc(sizeof(SoundEffect)));
    if (!handle) return nullptr;
    handle->sample = nullptr;
    handle->voice = -1;
    handle->panning = kCentre;
    handle->volume = kFullVolume;
    if (!filename) return handle;
    if (!initialized) {  // MikMod's loader crashes when its mixer has not started
        std::fprintf(stderr, "effects: cannot load %s: sound effects are not started\n", filename);
        return handle;
    }
    // Opened here, at once and only when it is a regular file: MikMod's own open would
    // wait for ever on a named pipe.
    std::FILE* file = OpenAssetFile(filename);
    if (!file) {
        if (const char* problem = OpenProblem(errno)) {
            std::fprintf(stderr, "effects: cannot load %s: %s\n", filename, problem);
        } else {
            // Reported as MikMod reports a file it cannot open: through its error handler.
            MikMod_errno = MMERR_OPENING_FILE;
            the_mikmod_error_handler();
        }
        return handle;
    }
    struct stat st {};
    const long long size = fstat(fileno(file), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    if (size > kMaxSoundFileBytes) {
        // Capped as the tune is: MikMod would hold the whole file in memory.
        std::fprintf(stderr, "effects: cannot load %s: larger than the %lld MiB a sound may take\n", filename,
                     kMaxSoundFileBytes >> 20);
        std::fclose(file);
        return handle;
    }
    if (const char* problem = WavProblem(file, static_cast<long>(size))) {
        std::fprintf(stderr, "effects: cannot load %s: %s\n", filename, problem);
        std::fclose(file);
        return handle;
    }
    std::fclose(file);
    // MikMod opens the file anew by its name (checked above: a regular file, within the
    // cap, a layout its loader reads safely). Given our descriptor's stream instead, its
    // loader handed the mixer a sample that crashed it under AddressSanitizer
    // (Effects.MixerRunsWhileTheMainThreadPlaysAndUnloads); its own open never did.
    const int reported = handlerCalls;
    MikMod_errno = 0;
    handle->sample = Sample_Load(filename);
    if (!handle->sample && handlerCalls == reported) {  // MikMod refused it without a word
        if (MikMod_errno)
            std::fprintf(stderr, "effects: cannot load %s: not a mono WAV file (%s)\n", filename,
                         MikMod_strerror(MikMod_errno));
        else
            std::fprintf(stderr, "effects: cannot load %s: not a WAV file\n", filename);
    }
    return handle;
}

// MikMod starts the voice at the sample's own volume and panning (a loaded WAV is
// hard left); the handle's are set before the mixer next runs.
void WAV_Play(SoundEffect* handle) {
    if (!handle || !handle->sample || !initialized) return;
    const int voice = Sample_Play(handle->sample, 0, 0);
    handle->voice = voice;
    if (voice < 0) return;
    if (OwnedVoice(voice)) voiceOwner[voice - kMusicVoices] = handle;
    Voice_SetPanning(static_cast<SBYTE>(voice), static_cast<ULONG>(handle->panning));
    Voice_SetVolume(static_cast<SBYTE>(voice), static_cast<UWORD>(handle->volume));
}

void WAV_SetVolume(SoundEffect* handle, int volume) {
    if (handle) handle->volume = Limit(volume);
}

void WAV_SetPan(SoundEffect* handle, int pan) {
    if (handle) handle->panning = Limit(pan);
}

// A voice that a later play of another sound has taken is left alone.
void WAV_Stop(SoundEffect* handle) {
    if (!handle || !initialized || !OwnedVoice(handle->voice)) return;
    SoundEffect*& owner = voiceOwner[handle->voice - kMusicVoices];
    if (owner != handle) return;
    Voice_Stop(static_cast<SBYTE>(handle->voice));
    owner = nullptr;
}

// Every voice still playing the sample is stopped before the sample goes: MikMod
// would otherwise let such a voice play whatever sample is loaded next into the
// freed slot.
void WAV_Unload(SoundEffect* handle) {
    if (!handle) return;
    if (initialized) {
        for (int i = 0; i < kEffectVoices; ++i) {
            if (voiceOwner[i] != handle) continue;
            Voice_Stop(static_cast<SBYTE>(kMusicVoices + i));
            voiceOwner[i] = nullptr;
        }
    }
    if (handle->sample) Sample_Free(handle->sample);  // also safe after WAV_End
    std::free(handle);
}

void WAV_End(void) {
    if (!initialized) return;
    Player_Stop();
    MikMod_Exit();
    for (SoundEffect*& owner : voiceOwner) owner = nullptr;
    initialized = false;
}
