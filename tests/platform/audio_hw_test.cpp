// The audio hardware: channel reservation, blocking output paced by the clock, and the
// mix at channel volumes with saturation, read back from the WAV capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "console.h"
#include "pspaudio.h"
#include "pspdisplay.h"
#include "pspkernel.h"

namespace {

std::vector<int16_t> ReadWav(const std::string& path, uint32_t* dataBytes) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 44u);
    std::memcpy(dataBytes, bytes.data() + 40, 4);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(AudioHardware, ReservesEightChannelsAndRefusesBadRequests) {
    console::RunOnConsole([] {
        for (int i = 0; i < 8; i++) EXPECT_EQ(sceAudioChReserve(-1, 1024, 0), i);
        EXPECT_LT(sceAudioChReserve(-1, 1024, 0), 0) << "all eight are taken";
        EXPECT_EQ(sceAudioChRelease(3), 0);
        EXPECT_LT(sceAudioChRelease(3), 0) << "not reserved any more";
        EXPECT_EQ(sceAudioChReserve(-1, 1024, 0), 3);
        EXPECT_LT(sceAudioChReserve(5, 1024, 0), 0) << "a taken channel";
        for (int i = 0; i < 8; i++) sceAudioChRelease(i);
        EXPECT_LT(sceAudioChReserve(-1, 1000, 0), 0) << "not a multiple of 64";
        EXPECT_LT(sceAudioChReserve(-1, 1024, 7), 0) << "no such format";
        EXPECT_LT(sceAudioChReserve(8, 1024, 0), 0) << "no such channel";
        int16_t block[2048] = {};
        EXPECT_LT(sceAudioOutputPannedBlocking(0, 0x8000, 0x8000, block), 0) << "not reserved";
    });
}

// A channel thread as the audio channel library runs one: ten blocks of one value on
// its own channel, at the volumes given.
struct Feed {
    int16_t left, right;
    int volumeLeft, volumeRight;
    unsigned blanksTaken;
};
Feed gFeeds[2];

int Feeder(SceSize, void* argp) {
    Feed& feed = gFeeds[*static_cast<int*>(argp)];
    int channel = sceAudioChReserve(-1, 1024, 0);
    std::vector<int16_t> block(2048);
    for (int i = 0; i < 1024; i++) {
        block[i * 2] = feed.left;
        block[i * 2 + 1] = feed.right;
    }
    unsigned start = sceDisplayGetVcount();
    for (int n = 0; n < 10; n++) sceAudioOutputPannedBlocking(channel, feed.volumeLeft, feed.volumeRight, block.data());
    feed.blanksTaken = sceDisplayGetVcount() - start;
    return 0;
}

TEST(AudioHardware, MixesChannelsAtTheirVolumesWithSaturationPacedByTheClock) {
    console::Options options;
    options.audioOutPath = testing::TempDir() + "mix.wav";
    gFeeds[0] = {30000, -30000, 0x8000, 0x8000, 0};
    gFeeds[1] = {10000, 10000, 0x8000, 0x4000, 0};  // half volume on the right
    console::RunOnConsole(
        [&] {
            for (int i = 0; i < 2; i++) {
                SceUID id = sceKernelCreateThread("feeder", Feeder, 18, 0x10000, 0, nullptr);
                sceKernelStartThread(id, sizeof i, &i);
            }
            for (int n = 0; n < 40; n++) sceDisplayWaitVblankStart();
        },
        options);
    // An output returns once the hardware has taken its block: ten blocks of 1024 frames
    // take nine periods after the first (209 ms, 12.5 blanks).
    for (const Feed& feed : gFeeds) {
        EXPECT_GE(feed.blanksTaken, 12u);
        EXPECT_LE(feed.blanksTaken, 13u);
    }

    uint32_t dataBytes = 0;
    std::vector<int16_t> s = ReadWav(options.audioOutPath, &dataBytes);
    EXPECT_EQ(dataBytes, s.size() * 2);
    // The run lasted the 30 blanks after the last queue plus the rest: the WAV covers it
    // sample for sample.
    size_t loudFrames = 0;
    for (size_t f = 0; f + 1 < s.size(); f += 2) {
        if (s[f] == 0 && s[f + 1] == 0) continue;
        EXPECT_EQ(s[f], 32767) << "30000 + 10000 saturates, at frame " << f / 2;
        EXPECT_EQ(s[f + 1], -30000 + 5000) << "right: -30000 + 10000 at half volume";
        loudFrames++;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(loudFrames, 10u * 1024u);
}

}  // namespace
