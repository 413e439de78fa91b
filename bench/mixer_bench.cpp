// SPDX-License-Identifier: GPL-2.0-or-later
// The effects mixer's channel-0 callback (MikMod's software mixer behind our output
// driver) with 32 voices sounding, one block of 1024 stereo pairs per iteration,
// against a plain mixing loop doing the same work. Rests on the effects module,
// MikMod 3.3, the audio channel stand-in and Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <mikmod.h>

#include "audio_channels_standin.h"
#include "effects.h"
#include "ratio_report.h"
#include "wav_file.h"

namespace {

constexpr int kVoices = 32;
constexpr int kBlockPairs = 1024;
constexpr int kRate = 44100;
constexpr int kSampleFrames = kRate * 60;      // a minute: voices sound for 2,583 blocks
constexpr long kReplayEvery = 2000;            // blocks between fresh starts of every voice
constexpr double kBlockMicroseconds = 1e6 * kBlockPairs / kRate;

std::vector<int16_t> gSamples;  // the sound every voice plays: a minute of noise

// Writes the sound as a mono 16-bit WAV file for MikMod to load.
std::string WriteWav() {
    std::mt19937 rng(3);
    gSamples.resize(kSampleFrames);
    for (int16_t& s : gSamples) s = int16_t(int(rng() % 20001) - 10000);
    std::string path = "/tmp/tw_mixer_bench_" + std::to_string(getpid()) + ".wav";
    if (!wavfile::WriteBytes(path, wavfile::Encode(gSamples, 1, kRate))) return "";
    return path;
}

SoundEffect* gSound;

// Every voice starts the sound again, each with its own volume and panning.
void StartVoices() {
    for (int v = 0; v < kVoices; v++) {
        WAV_SetVolume(gSound, 128 + v * 4);
        WAV_SetPan(gSound, v * 8);
        WAV_Play(gSound);
    }
}

void BM_EffectsCallback(benchmark::State& state) {
    std::vector<int16_t> block(2 * kBlockPairs);
    pspAudioCallback_t callback = twbench::ChannelCallback(0);
    if (!callback || !gSound || !gSound->sample) {
        state.SkipWithError("the effects mixer did not start");
        return;
    }
    StartVoices();
    long blocks = 0;
    for (auto _ : state) {
        if (++blocks % kReplayEvery == 0) {
            state.PauseTiming();
            StartVoices();
            state.ResumeTiming();
        }
        callback(block.data(), kBlockPairs, twbench::ChannelData(0));
        benchmark::DoNotOptimize(block.data());
    }
    // The mixer really had every voice sounding.
    int sounding = 0;
    for (int v = 0; v < kVoices; v++) sounding += !Voice_Stopped(SBYTE(v));
    state.counters["voices_sounding"] = sounding;
}

// The peer: 32 voices of 16-bit mono at the output's rate, each with a left and a
// right volume, summed in 32 bits and saturated to 16-bit stereo.
void BM_PlainLoop(benchmark::State& state) {
    std::vector<int16_t> block(2 * kBlockPairs);
    std::vector<int32_t> mix(2 * kBlockPairs);
    struct Voice {
        long position;
        int left, right;  // 0..256
    } voices[kVoices];
    for (int v = 0; v < kVoices; v++) voices[v] = {long(v) * 1000, 256 - v * 8, v * 8};
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0);
        for (Voice& v : voices) {
            if (v.position + kBlockPairs > kSampleFrames) v.position = 0;
            const int16_t* s = gSamples.data() + v.position;
            for (int i = 0; i < kBlockPairs; i++) {
                mix[2 * i] += s[i] * v.left >> 8;
                mix[2 * i + 1] += s[i] * v.right >> 8;
            }
            v.position += kBlockPairs;
        }
        for (int i = 0; i < 2 * kBlockPairs; i++)
            block[i] = int16_t(mix[i] > 32767 ? 32767 : mix[i] < -32768 ? -32768 : mix[i]);
        benchmark::DoNotOptimize(block.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string wav = WriteWav();
    WAV_Init();  // installs the mixer's callback on channel 0 of the stand-in
    gSound = WAV_Load(wav.c_str());
    std::remove(wav.c_str());
    benchmark::RegisterBenchmark("Mixer/32-voices/effects-callback", BM_EffectsCallback)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Mixer/32-voices/plain-loop", BM_PlainLoop)->Unit(benchmark::kMicrosecond);
    twbench::RatioReporter reporter(
        std::vector<twbench::Pair>{{"Mixer/32-voices/effects-callback", "Mixer/32-voices/plain-loop"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("One block is %.0f us of sound: 2 %% of one core is %.0f us a block.\n", kBlockMicroseconds,
                kBlockMicroseconds * 0.02);
    WAV_Unload(gSound);
    WAV_End();
    benchmark::Shutdown();
    return 0;
}
