// SPDX-License-Identifier: GPL-2.0-or-later
// The console's timing is part of the game: the same script must give the same trace,
// the same frames and the same audio from one build of the console to the next. These
// runs are compared with digests committed in data/reference.txt, so a change that
// moves one event by one vertical blank, or the music by one sample, fails here.
//
// After an intended change of behaviour, write the digests anew and say why in the
// commit:
//   TW_UPDATE_REFERENCES=1 build/release/tests/e2e/e2e_tests --gtest_filter='*Reference.*'
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_run.h"
#include "process.h"
#include "test_files.h"

namespace e2e {
using namespace support;
namespace {

namespace fs = std::filesystem;

const std::string kReferenceFile = std::string(TW_SOURCE_DIR) + "/tests/e2e/data/reference.txt";

// The frames are compared in the plain build. The sanitized builds, several times
// slower, compare the trace and the audio, which carry every event and its timing;
// writing and reading back thousands of pictures there would add minutes and find no
// fault the plain build does not.
#ifdef TW_SANITIZED
constexpr bool kCompareFrames = false;
#else
constexpr bool kCompareFrames = true;
#endif

// FNV-1a, 64 bits: enough to tell two byte streams apart, and no dependency.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void Add(const void* data, size_t n) {
        auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    std::string Hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
        return text;
    }
};

// The samples of a WAV file: the body of its "data" chunk (the header's sizes are the
// writer's business, the sound is the console's).
std::string WavSamples(const std::string& path) {
    std::string wav = ReadFile(path);
    size_t at = 12;
    while (at + 8 <= wav.size()) {
        uint32_t size = uint8_t(wav[at + 4]) | uint8_t(wav[at + 5]) << 8 | uint8_t(wav[at + 6]) << 16 |
                        uint32_t(uint8_t(wav[at + 7])) << 24;
        if (wav.compare(at, 4, "data") == 0) return wav.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return "";
}

std::map<std::string, std::string> ReadReferences() {
    std::map<std::string, std::string> refs;
    std::ifstream f(kReferenceFile);
    std::string name, value;
    while (f >> name >> value) refs[name] = value;
    return refs;
}

void WriteReferences(const std::map<std::string, std::string>& refs) {
    std::ofstream f(kReferenceFile);
    for (const auto& [name, value] : refs) f << name << " " << value << "\n";
}

struct Case {
    const char* name;
    const char* script;  // from the source tree
    long long blanks;
};

class Reference : public ::testing::TestWithParam<Case> {};

TEST_P(Reference, TraceFramesAndAudioMatchTheCommittedDigests) {
    const Case& c = GetParam();
    std::string dir = CopyOfAssets(std::string("ref-") + c.name);
    std::string frames = dir + "/frames", wav = dir + "/out.wav";
    GameRun run = RunGame(ReadFile(std::string(TW_SOURCE_DIR) + "/" + c.script), c.blanks,
                          (kCompareFrames ? "--frames '" + frames + "' " : std::string()) + "--audio-out '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;

    std::map<std::string, std::string> got;
    Digest trace;
    for (const std::string& line : run.lines) {
        trace.Add(line.data(), line.size());
        trace.Add("\n", 1);
    }
    got[std::string(c.name) + ".trace"] = trace.Hex();

    std::string samples = WavSamples(wav);
    Digest audio;
    audio.Add(samples.data(), samples.size());
    got[std::string(c.name) + ".audio"] = std::to_string(samples.size()) + ":" + audio.Hex();

    if (kCompareFrames) {
        // The pixels of each frame as RGBA bytes (the encoder's choices are not compared).
        std::vector<std::string> files = FilesIn(frames);
        Digest pictures;
        Png png;
        for (const std::string& file : files) {
            ASSERT_TRUE(ReadWholePng(frames + "/" + file, &png)) << file;
            pictures.Add(png.pixels.data(), png.pixels.size() * sizeof png.pixels[0]);
        }
        got[std::string(c.name) + ".frames"] = std::to_string(files.size()) + ":" + pictures.Hex();
        EXPECT_EQ(files.size(), size_t(c.blanks)) << "one picture a vertical blank";
    }
    fs::remove_all(dir);

    auto refs = ReadReferences();
    if (std::getenv("TW_UPDATE_REFERENCES")) {
        for (const auto& [name, value] : got) refs[name] = value;
        WriteReferences(refs);
        GTEST_SKIP() << "references written to " << kReferenceFile;
    }
    for (const auto& [name, value] : got) EXPECT_EQ(value, refs[name]) << name << " differs from " << kReferenceFile;
}

INSTANTIATE_TEST_SUITE_P(Runs, Reference,
                         ::testing::Values(Case{"win", "examples/win.script", 2400},
                                           Case{"random", "tests/e2e/data/random.script", 3000}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
