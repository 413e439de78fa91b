// SPDX-License-Identifier: GPL-2.0-or-later
// The sound effects with outside input: a missing file, files MikMod cannot read or
// that would break it, real WAV files from the test material, and the game's own
// pick sound, which must come out of the mix sample for sample.
#include <gtest/gtest.h>
#include <mikmod.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "effects.h"
#include "fx_harness.h"
#include "test_files.h"

namespace {

using fx::Mix;
using support::Lines;
using support::ReadBytes;

constexpr double kRate = 44100.0;

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// A canonical mono 16-bit file of 0.1 s, as bytes, to be spoilt.
std::vector<uint8_t> GoodWavBytes() {
    return ReadBytes(fx::WriteWav("good.wav", std::vector<int16_t>(4410, 6000)));
}

size_t FirstLoud(const std::vector<int16_t>& v, int threshold) {
    for (size_t i = 0; i < v.size(); i++)
        if (std::abs(v[i]) > threshold) return i;
    return v.size();
}

TEST(EffectsInput, LoadBeforeInitGivesAHandleWithoutSample) {
    testing::internal::CaptureStderr();
    SoundEffect* h = WAV_Load(fx::WriteWav("early.wav", std::vector<int16_t>(100, 1)).c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sample, nullptr);
    EXPECT_EQ(h->voice, -1);
    EXPECT_EQ(Lines(err).size(), 1u);
    WAV_Unload(h);
}

TEST(EffectsInput, MissingFilePrintsTheHandlersThreeLines) {
    SoundEffect* h = nullptr;
    bool hadSample = true;
    testing::internal::CaptureStdout();
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        h = WAV_Load(fx::TempPath("missing.wav").c_str());
        hadSample = h && h->sample;
        WAV_Play(h);
        fx::Wait(0.2);
        WAV_Unload(h);
        WAV_End();
    });
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(hadSample);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0] == "_mm_critical 0" || lines[0] == "_mm_critical 1") << lines[0];
    EXPECT_EQ(lines[1], "_mm_errno " + std::to_string(MMERR_OPENING_FILE));
    EXPECT_EQ(lines[2], MikMod_strerror(MMERR_OPENING_FILE));
    EXPECT_TRUE(fx::FindSegments(mix).empty());
}

struct BadFile {
    const char* name;
    std::vector<uint8_t> (*bytes)();
    int expectErrno;  // MikMod's error number after the load; -1: not looked at
    // Makes the file itself at the path given, when it is more than bytes.
    void (*make)(const std::string& path) = nullptr;
};

std::vector<uint8_t> Stereo() { return ReadBytes(fx::WriteWav("st.wav", std::vector<int16_t>(882, 100), 2)); }
std::vector<uint8_t> Text() {
    const char* text = "this is a note, not a sound\n";
    return std::vector<uint8_t>(text, text + std::strlen(text));
}
std::vector<uint8_t> Empty() { return {}; }
std::vector<uint8_t> CutInHeader() {
    std::vector<uint8_t> b = GoodWavBytes();
    b.resize(30);
    return b;
}
std::vector<uint8_t> CutInData() {
    std::vector<uint8_t> b = GoodWavBytes();
    b.resize(b.size() / 2);
    return b;
}
std::vector<uint8_t> DataLengthPastEnd() {
    std::vector<uint8_t> b = GoodWavBytes();
    PutLe32(b, 40, 1000000000u);
    return b;
}
std::vector<uint8_t> NoChannels() {
    std::vector<uint8_t> b = GoodWavBytes();
    b[22] = b[23] = 0;
    return b;
}

// A chunk between the format and the data whose length takes MikMod's 32-bit
// position round to the chunk itself: its loader would read that chunk for ever.
std::vector<uint8_t> ChunkLengthWraps() {
    const std::vector<uint8_t> good = GoodWavBytes();
    constexpr size_t kAfterFormat = 12 + 8 + 16;  // RIFF header, "fmt " chunk
    std::vector<uint8_t> b(good.size() + 8);
    std::copy(good.begin(), good.begin() + kAfterFormat, b.begin());
    std::memcpy(b.data() + kAfterFormat, "junk", 4);
    PutLe32(b, kAfterFormat + 4, uint32_t(0) - 8u);  // body + length = the chunk's start + 2^32
    std::copy(good.begin() + kAfterFormat, good.end(), b.begin() + kAfterFormat + 8);
    PutLe32(b, 4, uint32_t(b.size() - 8));
    return b;
}

// A mono file of the given WAV format tag and sample size (a second of it): anything
// but 8- or 16-bit PCM would play as loud noise.
std::vector<uint8_t> MonoOfFormat(int tag, int bits) {
    std::vector<uint8_t> b = GoodWavBytes();
    b[20] = uint8_t(tag);
    b[21] = uint8_t(tag >> 8);
    b[32] = uint8_t(std::max(1, bits / 8));
    b[34] = uint8_t(bits);
    PutLe32(b, 28, uint32_t(44100 * bits / 8));
    return b;
}
std::vector<uint8_t> Pcm24() { return MonoOfFormat(1, 24); }
std::vector<uint8_t> Pcm32() { return MonoOfFormat(1, 32); }
std::vector<uint8_t> Float32() { return MonoOfFormat(3, 32); }
std::vector<uint8_t> ImaAdpcm() { return MonoOfFormat(0x11, 4); }

// Not files of bytes: a named pipe nobody writes (its open would wait for ever), a
// folder, and 200 MB (sparse: no disk taken) that MikMod would hold whole in memory.
void MakeNamedPipe(const std::string& path) {
    std::remove(path.c_str());
    mkfifo(path.c_str(), 0644);
}
void MakeFolder(const std::string& path) {
    std::remove(path.c_str());
    mkdir(path.c_str(), 0755);
}
void MakeHuge(const std::string& path) {
    std::vector<uint8_t> b = GoodWavBytes();
    PutLe32(b, 40, 200u * 1024 * 1024 - 44);
    fx::WriteBytes(path.substr(path.rfind('/') + 1), b);
    truncate(path.c_str(), 200L * 1024 * 1024);
}

class EffectsBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(EffectsBadFile, GivesAHandleWithoutSampleAndOneLine) {
    const BadFile& c = GetParam();
    const std::string path = fx::WriteBytes(std::string("bad_") + c.name + ".wav", c.bytes ? c.bytes() : std::vector<uint8_t>{});
    if (c.make) c.make(path);
    SoundEffect* h = nullptr;
    bool hadSample = true;
    int mikmodErrno = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        h = WAV_Load(path.c_str());
        hadSample = h && h->sample;
        mikmodErrno = MikMod_errno;
        WAV_Play(h);
        fx::Wait(0.2);
        WAV_Unload(h);
        WAV_End();
    });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> err = Lines(testing::internal::GetCapturedStderr());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(hadSample);
    EXPECT_EQ(out, "") << "MikMod's error handler was called";
    ASSERT_EQ(err.size(), 1u) << testing::PrintToString(err);
    EXPECT_EQ(err[0].rfind("effects: cannot load " + path + ": ", 0), 0u) << err[0];
    if (c.expectErrno >= 0) {
        EXPECT_EQ(mikmodErrno, c.expectErrno);
    }
    EXPECT_TRUE(fx::FindSegments(mix).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, EffectsBadFile,
                         testing::Values(BadFile{"stereo", Stereo, MMERR_UNKNOWN_WAVE_TYPE},
                                         BadFile{"text", Text, -1}, BadFile{"empty", Empty, -1},
                                         BadFile{"cut_in_header", CutInHeader, MMERR_UNKNOWN_WAVE_TYPE},
                                         BadFile{"cut_in_data", CutInData, -1},
                                         BadFile{"data_length_past_end", DataLengthPastEnd, -1},
                                         BadFile{"no_channels", NoChannels, -1},
                                         BadFile{"chunk_length_wraps", ChunkLengthWraps, -1},
                                         BadFile{"pcm_24_bit", Pcm24, -1}, BadFile{"pcm_32_bit", Pcm32, -1},
                                         BadFile{"float_32_bit", Float32, -1}, BadFile{"ima_adpcm", ImaAdpcm, -1},
                                         BadFile{"named_pipe", nullptr, -1, MakeNamedPipe},
                                         BadFile{"folder", nullptr, -1, MakeFolder},
                                         BadFile{"larger_than_16_mib", nullptr, -1, MakeHuge}),
                         [](const auto& test) { return std::string(test.param.name); });

//----------------------------------------------------------------------------------
// Real files.

struct ManifestEntry {
    std::string name;
    int channels = 0, rate = 0;
    long frames = 0;
    std::string ref;
};

std::vector<ManifestEntry> ReadManifest(const std::string& dir) {
    std::vector<ManifestEntry> entries;
    std::ifstream in(dir + "/manifest.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) cols.push_back(f);
        if (cols.size() < 11) continue;
        entries.push_back({cols[0], std::stoi(cols[4]), std::stoi(cols[6]), std::stol(cols[7]), cols[10]});
    }
    return entries;
}

int Peak(const std::vector<int16_t>& v) {
    int peak = 0;
    for (int16_t s : v) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// The mix's gain for one centred sound at the default volume, measured on a constant.
double CentredGain() {
    static double gain = 0;
    if (gain == 0) {
        const std::string path = fx::WriteDcWav("gain.wav", 10000, 0.1);
        const Mix mix = fx::RunAndCapture([&] {
            WAV_Init();
            SoundEffect* h = WAV_Load(path.c_str());
            WAV_Play(h);
            fx::Wait(0.3);
            WAV_Unload(h);
            WAV_End();
        });
        gain = Peak(mix.left) / 10000.0;
    }
    return gain;
}

TEST(EffectsInput, RealWavFilesLoadAndPlay) {
    const std::string dir = std::string(TW_TESTDATA_DIR) + "/wav";
    const std::vector<ManifestEntry> entries = ReadManifest(dir);
    if (entries.empty()) GTEST_SKIP() << "no WAV test material in " << dir;
    const double gain = CentredGain();
    ASSERT_GT(gain, 0.0);
    int mono = 0, stereo = 0;
    for (const ManifestEntry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string path = dir + "/" + e.name;
        bool hadSample = false;
        long length = -1, speed = -1;
        int mikmodErrno = -1;
        const double seconds = double(e.frames) / e.rate;
        testing::internal::CaptureStderr();
        const Mix mix = fx::RunAndCapture([&] {
            WAV_Init();
            SoundEffect* h = WAV_Load(path.c_str());
            mikmodErrno = MikMod_errno;
            hadSample = h->sample != nullptr;
            if (hadSample) {
                length = long(h->sample->length);
                speed = long(h->sample->speed);
            }
            WAV_Play(h);
            fx::Wait(seconds + 0.2);
            WAV_Unload(h);
            WAV_End();
        });
        testing::internal::GetCapturedStderr();
        if (e.channels != 1) {
            stereo++;
            EXPECT_FALSE(hadSample);
            EXPECT_EQ(mikmodErrno, MMERR_UNKNOWN_WAVE_TYPE);
            EXPECT_TRUE(fx::FindSegments(mix).empty());
            continue;
        }
        mono++;
        ASSERT_TRUE(hadSample);
        EXPECT_EQ(length, e.frames);
        EXPECT_EQ(speed, e.rate);
        // Heard for no longer than the file lasts (MikMod's fixed-point rate steps
        // may stretch it a little), at the level its samples have.
        const std::vector<fx::Segment> segments = fx::FindSegments(mix);
        ASSERT_FALSE(segments.empty());
        const size_t heard = segments.back().end - segments.front().begin;
        EXPECT_LE(heard, size_t(std::ceil(seconds * kRate * 1.005)) + 2);
        const std::vector<int16_t> ref = support::ReadSamples(dir + "/" + e.ref);
        ASSERT_EQ(long(ref.size()), e.frames);
        const double expectedPeak = Peak(ref) * gain;
        EXPECT_LE(Peak(mix.left), expectedPeak * 1.02 + 2);
        EXPECT_GE(Peak(mix.left), expectedPeak * 0.8);
        EXPECT_TRUE(std::abs(Peak(mix.left) - Peak(mix.right)) <= Peak(mix.left) / 50 + 2) << "not centred";
    }
    EXPECT_GT(mono, 0);
    EXPECT_GT(stereo, 0);
}

TEST(EffectsInput, ThePickSoundComesOutSampleForSample) {
    const std::string path = std::string(TW_ASSETS_DIR) + "/pick.wav";
    const std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_GT(file.size(), 44u) << path;
    // The asset is a canonical mono 16-bit 44100 Hz file: samples from byte 44 on.
    ASSERT_EQ(file[22], 1);
    ASSERT_EQ(file[34], 16);
    std::vector<int16_t> pick((file.size() - 44) / 2);
    for (size_t i = 0; i < pick.size(); i++) pick[i] = int16_t(file[44 + 2 * i] | (file[45 + 2 * i] << 8));

    long length = -1, speed = -1;
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(path.c_str());
        ASSERT_NE(h->sample, nullptr);
        length = long(h->sample->length);
        speed = long(h->sample->speed);
        WAV_Play(h);
        fx::Wait(0.5);
        WAV_Unload(h);
        WAV_End();
    });
    EXPECT_EQ(length, long(pick.size()));
    EXPECT_EQ(speed, 44100);

    // Line the mix up with the file, then every frame must be the file's sample at
    // the mix's gain: no block lost, repeated or out of order on the way.
    const double gain = double(Peak(mix.left)) / Peak(pick);
    ASSERT_GT(gain, 0.1);
    const size_t start = FirstLoud(mix.left, 100) - FirstLoud(pick, int(100 / gain));
    ASSERT_LT(start + pick.size(), mix.Frames());
    int worst = 0;
    for (size_t i = 0; i < pick.size(); i++) {
        const int expected = int(std::lround(pick[i] * gain));
        worst = std::max({worst, std::abs(mix.left[start + i] - expected), std::abs(mix.right[start + i] - expected)});
    }
    EXPECT_LE(worst, int(std::ceil(32767 * gain * 0.01)) + 2) << "the mix strays from the file";
    for (size_t i = start + pick.size(); i < mix.Frames(); i++) ASSERT_EQ(mix.left[i], 0) << "frame " << i;
}

}  // namespace
