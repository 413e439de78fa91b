// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the effects tests: run a body on a headless console and read back the
// hardware's mixed output, write small WAV files, and find sounds in a capture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fx {

// The console's mixed output: 16-bit stereo at 44100 frames a second.
struct Mix {
    std::vector<int16_t> left, right;
    size_t Frames() const { return left.size(); }
};

// Runs body on the thread "user_main" of a headless console (virtual clock) and
// returns everything the audio hardware mixed meanwhile.
Mix RunAndCapture(const std::function<void()>& body);

// Lets console time pass (the channel threads run meanwhile).
void Wait(double seconds);

// A temporary folder for the test's files, removed at exit.
std::string TempPath(const std::string& name);

// Writes a RIFF WAVE file of 16-bit samples, channels interleaved.
std::string WriteWav(const std::string& name, const std::vector<int16_t>& samples, int channels = 1,
                     int rate = 44100);
// A mono 44100 Hz file holding one value for the given time: its mix is a constant.
std::string WriteDcWav(const std::string& name, int16_t value, double seconds);
// Writes bytes as they are.
std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);

// A stretch of sound: frames [begin, end) where a channel is not silent, with
// silences shorter than a block inside it bridged.
struct Segment {
    size_t begin, end;
    size_t Length() const { return end - begin; }
};
std::vector<Segment> FindSegments(const Mix& mix);

// Distinct (left, right) levels in order of time inside [begin, end), each with its
// run length, for mixes of constant sounds.
struct Level {
    int left, right;
    size_t frames;
};
std::vector<Level> Levels(const Mix& mix, size_t begin, size_t end);

}  // namespace fx
