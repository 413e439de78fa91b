// SPDX-License-Identifier: GPL-2.0-or-later
// Broken assets end to end: each of the seven files missing, empty, truncated,
// corrupted in the middle, of the wrong kind or over-size, or not a file at all (a
// named pipe, whose open would wait for ever, a folder, a device). The game must name
// what failed in one line of its own (no library's words beside it), keep running to
// --max-frames with exit status 0, and still play.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <vector>

#include "game_run.h"
#include "player.h"
#include "process.h"

namespace e2e {
using namespace support;
namespace {

enum class Damage { Missing, Empty, Truncated, Corrupted, Text, Replaced, Huge, Fifo, Folder, Device, Sound };

struct BadAsset {
    const char* name;
    const char* asset;
    Damage damage;
    const char* replacement;  // for Replaced: a file of tests/game/data or tests/audio/mp3/data;
                              // for Sound: the kind of WAV (see SoundBytes)
    const char* expected;     // a line the player sees (stderr or stdout), or "" for none
};

std::string ExeDir() { return Executable().substr(0, Executable().rfind('/')); }

void PutLe(std::string& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b[at + size_t(i)] = char(v >> (8 * i));
}

// A mono WAV file of a second of samples in the named form: "pcm24", "float32" (IEEE
// float), "adpcm" (IMA ADPCM's format tag), "huge" (a sparse file of 200 MB, its data
// chunk claiming all of it).
std::string SoundBytes(const std::string& kind) {
    int tag = 1, bits = 16;
    if (kind == "pcm24") bits = 24;
    if (kind == "float32") tag = 3, bits = 32;
    if (kind == "adpcm") tag = 0x11, bits = 4;
    uint32_t data = 44100 * uint32_t(bits) / 8;
    std::string b(44, '\0');
    std::memcpy(&b[0], "RIFF", 4);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    PutLe(b, 16, 16, 4);
    PutLe(b, 20, uint32_t(tag), 2);
    PutLe(b, 22, 1, 2);
    PutLe(b, 24, 44100, 4);
    PutLe(b, 28, 44100 * uint32_t(bits) / 8, 4);
    PutLe(b, 32, uint32_t(std::max(1, bits / 8)), 2);
    PutLe(b, 34, uint32_t(bits), 2);
    std::memcpy(&b[36], "data", 4);
    if (kind == "huge") data = 200u * 1024 * 1024 - 44;
    PutLe(b, 40, data, 4);
    PutLe(b, 4, data + 36, 4);
    if (kind != "huge")
        for (uint32_t i = 0; i < data; i++) b.push_back(char((i * 37) & 0xFF));
    return b;
}

// Makes a folder with every asset, the named one damaged.
std::string Prepare(const BadAsset& c) {
    std::string dir = CopyOfAssets(std::string("bad-") + c.name);
    std::string file = dir + "/" + c.asset;
    std::string src = std::string(TW_SOURCE_DIR) + "/tests/";
    switch (c.damage) {
        case Damage::Missing: Shell("rm -f '" + file + "'"); break;
        case Damage::Empty: Shell(": > '" + file + "'"); break;
        case Damage::Truncated: Shell("truncate -s $(( $(stat -c %s '" + file + "') / 2 )) '" + file + "'"); break;
        case Damage::Corrupted: {
            // 64 bytes in the middle turned to garbage
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(0, std::ios::end);
            long size = long(f.tellg());
            f.seekp(size / 2);
            for (int i = 0; i < 64; i++) f.put(char(0xA5 ^ i));
            break;
        }
        case Damage::Text: std::ofstream(file) << "This is not what you think it is.\n"; break;
        case Damage::Replaced: Shell("cp '" + src + c.replacement + "' '" + file + "'"); break;
        case Damage::Huge:  // about 50 MB of the tune over and over
            Shell("for i in $(seq 43); do cat '" + ExeDir() + "/bgm.mp3'; done > '" + file + "'");
            break;
        case Damage::Fifo:  // nobody ever writes it
            Shell("rm -f '" + file + "'");
            mkfifo(file.c_str(), 0644);
            break;
        case Damage::Folder: Shell("rm -f '" + file + "' && mkdir '" + file + "'"); break;
        case Damage::Device: Shell("rm -f '" + file + "' && ln -s /dev/zero '" + file + "'"); break;
        case Damage::Sound: {
            std::ofstream(file, std::ios::binary) << SoundBytes(c.replacement);
            if (std::string(c.replacement) == "huge") truncate(file.c_str(), 200L * 1024 * 1024);
            break;
        }
    }
    return dir;
}

// The frames of the demo game with good assets: the timing every playable run repeats.
const std::vector<uint64_t>& BaselineFlips() {
    static std::vector<uint64_t> flips = [] {
        std::vector<uint64_t> v;
        for (const Frame& f : RunGame(WinScript(), 700).frames) v.push_back(f.vblank);
        return v;
    }();
    return flips;
}

class BadAssets : public testing::TestWithParam<BadAsset> {};

TEST_P(BadAssets, NameTheFaultAndKeepPlaying) {
    const BadAsset& c = GetParam();
    std::string dir = Prepare(c);
    bool titleLost = std::string(c.asset) == "title.png" && std::string(c.expected) != "";
    GameRun run;
    if (titleLost) {
        // No title: play starts at once; one RIGHT press is one travel of 18 frames.
        Player player(false, "", dir);
        uint64_t pressed = player.Press("RIGHT");
        run = player.Replay(100);
        size_t travel = 0;
        for (const Frame& f : run.frames) travel += f.vblank >= pressed;
        EXPECT_EQ(travel, 18u) << "the game still plays";
    } else {
        run = RunGame(WinScript(), 700, "", dir);
        std::vector<uint64_t> flips;
        for (const Frame& f : run.frames) flips.push_back(f.vblank);
        EXPECT_EQ(flips, BaselineFlips()) << "the demo game plays frame for frame as with good assets";
    }
    EXPECT_EQ(run.status, 0) << run.err;
    std::string seen = run.err + run.out;
    if (*c.expected) {
        EXPECT_NE(seen.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << seen;
    }
    // The game's own failure line: the effects' line comes with "Sound load failed".
    std::string expected = c.expected;
    if (expected.rfind("effects:", 0) == 0) expected = "Sound load failed: pick.wav";
    for (const char* failure : {"Image load failed", "Music load failed", "Sound load failed"}) {
        if (expected.rfind(failure, 0) == 0) {
            EXPECT_NE(seen.find(expected), std::string::npos) << seen;
        } else {
            EXPECT_EQ(seen.find(failure), std::string::npos) << "an unexpected failure line:\n" << seen;
        }
    }
    for (const char* report : {"Sanitizer", "runtime error"}) EXPECT_EQ(seen.find(report), std::string::npos) << seen;
    // One line per problem, and ours: no library adds its own words.
    for (const char* foreign : {"libpng", "unrecoverable frame level error"})
        EXPECT_EQ(seen.find(foreign), std::string::npos) << seen;
    Shell("rm -rf '" + dir + "'");
}

std::vector<BadAsset> Cases() {
    std::vector<BadAsset> cases;
    struct Picture {
        const char* file;
        const char* line;
        const char* id;
    };
    const Picture pictures[] = {
        {"title.png", "Image load failed!", "Title"},
        {"gbackground.png", "Image load failed: gbackground.png", "Background"},
        {"lockmech.png", "Image load failed: lockmech.png", "Pin"},
        {"lockpick.png", "Image load failed: lockpick.png", "Pick"},
        {"lock.png", "Image load failed: lock.png", "Lock"},
    };
    static std::deque<std::string> names;  // the cases point into these (a deque never moves them)
    auto add = [&](std::string name, const char* asset, Damage d, const char* replacement, const char* expected) {
        names.push_back(std::move(name));
        cases.push_back({names.back().c_str(), asset, d, replacement, expected});
    };
    for (const Picture& p : pictures) {
        std::string id = p.id;
        add(id + "Missing", p.file, Damage::Missing, "", p.line);
        add(id + "Empty", p.file, Damage::Empty, "", p.line);
        add(id + "Truncated", p.file, Damage::Truncated, "", p.line);
        add(id + "Corrupted", p.file, Damage::Corrupted, "", p.line);
        add(id + "Text", p.file, Damage::Text, "", p.line);
        add(id + "TooWide", p.file, Damage::Replaced, "game/data/wide513.png", p.line);
        add(id + "Grey", p.file, Damage::Replaced, "game/data/grey.png", "");  // these load
        add(id + "Rgba16", p.file, Damage::Replaced, "game/data/rgba16.png", "");
        add(id + "Interlaced", p.file, Damage::Replaced, "game/data/interlaced.png", "");
        add(id + "NamedPipe", p.file, Damage::Fifo, "", p.line);
    }
    add("TitleFolder", "title.png", Damage::Folder, "", "Image load failed!");
    add("TitleDevice", "title.png", Damage::Device, "", "Image load failed!");
    add("MusicNamedPipe", "bgm.mp3", Damage::Fifo, "", "Music load failed: bgm.mp3");
    add("MusicFolder", "bgm.mp3", Damage::Folder, "", "Music load failed: bgm.mp3");
    add("MusicDevice", "bgm.mp3", Damage::Device, "", "Music load failed: bgm.mp3");
    add("SoundNamedPipe", "pick.wav", Damage::Fifo, "", "effects: cannot load pick.wav: it is not a regular file");
    add("SoundFolder", "pick.wav", Damage::Folder, "", "effects: cannot load pick.wav: it is a folder");
    add("SoundDevice", "pick.wav", Damage::Device, "", "effects: cannot load pick.wav: it is not a regular file");
    add("Sound24Bit", "pick.wav", Damage::Sound, "pcm24", "effects: cannot load pick.wav: only 8- or 16-bit PCM plays");
    add("SoundFloat", "pick.wav", Damage::Sound, "float32", "effects: cannot load pick.wav: only 8- or 16-bit PCM");
    add("SoundAdpcm", "pick.wav", Damage::Sound, "adpcm", "effects: cannot load pick.wav: only 8- or 16-bit PCM");
    add("SoundHuge", "pick.wav", Damage::Sound, "huge", "effects: cannot load pick.wav: larger than the 16 MiB");
    add("MusicMissing", "bgm.mp3", Damage::Missing, "", "Music load failed: bgm.mp3");
    add("MusicEmpty", "bgm.mp3", Damage::Empty, "", "");
    add("MusicTruncated", "bgm.mp3", Damage::Truncated, "", "");
    add("MusicCorrupted", "bgm.mp3", Damage::Corrupted, "", "");
    add("MusicText", "bgm.mp3", Damage::Text, "", "");
    add("MusicOtherRate", "bgm.mp3", Damage::Replaced, "audio/mp3/data/tone_stereo_576.mp3", "");
    add("MusicHuge", "bgm.mp3", Damage::Huge, "", "Music load failed: bgm.mp3");  // "Error allocing" too
    add("SoundMissing", "pick.wav", Damage::Missing, "", "Sound load failed: pick.wav");
    add("SoundEmpty", "pick.wav", Damage::Empty, "", "Sound load failed: pick.wav");
    add("SoundTruncated", "pick.wav", Damage::Truncated, "", "Sound load failed: pick.wav");
    add("SoundCorrupted", "pick.wav", Damage::Corrupted, "", "");
    add("SoundText", "pick.wav", Damage::Text, "", "Sound load failed: pick.wav");
    add("SoundStereo", "pick.wav", Damage::Replaced, "game/data/stereo.wav", "Sound load failed: pick.wav");
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Assets, BadAssets, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BadAsset>& param) { return std::string(param.param.name); });

// A missing sound also gets MikMod's own report on standard output.
TEST(BadAssetsSound, MissingSoundPrintsMikModsReport) {
    BadAsset c{"SoundReport", "pick.wav", Damage::Missing, "", ""};
    std::string dir = Prepare(c);
    GameRun run = RunGame("0 -\n", 30, "", dir);
    EXPECT_NE(run.out.find("_mm_critical 0\n_mm_errno 1\nCould not open requested file\n"), std::string::npos) << run.out;
    Shell("rm -rf '" + dir + "'");
}

}  // namespace
}  // namespace e2e
