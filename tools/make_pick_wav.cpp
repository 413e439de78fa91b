// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the pick sound, assets/pick.wav: a short metallic click synthesised from a
// few inharmonic decaying partials and a noise transient, as a mono 16-bit 44100 Hz
// RIFF WAVE file (wav_file.h). The output is the same on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "wav_file.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.18;
constexpr double kPeak = 0.7;  // about -3 dB of full scale
constexpr double kPi = 3.14159265358979323846;

// A ringing mode of the struck metal: frequency, level and decay time.
struct Partial {
    double hz;
    double level;
    double decaySeconds;
};

// Inharmonic, as in a small steel rod: the upper modes are not multiples of the first.
constexpr Partial kPartials[] = {
    {1870.0, 1.00, 0.045}, {3115.0, 0.70, 0.030}, {4560.0, 0.50, 0.020},
    {6290.0, 0.35, 0.013}, {8410.0, 0.22, 0.008},
};

// A click of the pick tip on the pin: a burst of noise that dies within a few
// milliseconds, starting at startSeconds.
struct Transient {
    double startSeconds;
    double level;
    double decaySeconds;
};

constexpr Transient kTransients[] = {{0.0, 0.9, 0.0008}, {0.034, 0.35, 0.0006}};

// A small fixed-seed generator, so that every run writes the same bytes.
uint32_t NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<double> Synthesise() {
    const int frames = static_cast<int>(kSeconds * kRate);
    std::vector<double> out(frames, 0.0);
    for (const Partial& p : kPartials) {
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, t / 0.0003);  // no step at the start
            out[i] += p.level * attack * std::exp(-t / p.decaySeconds) * std::sin(2.0 * kPi * p.hz * t);
        }
    }
    uint32_t seed = 0x1234567u;
    for (const Transient& tr : kTransients) {
        const int start = static_cast<int>(tr.startSeconds * kRate);
        double previous = 0.0;
        for (int i = start; i < frames; ++i) {
            const double t = static_cast<double>(i - start) / kRate;
            const double envelope = std::exp(-t / tr.decaySeconds);
            if (envelope < 1e-4) break;
            const double noise = static_cast<double>(NextNoise(seed)) / 4294967295.0 * 2.0 - 1.0;
            out[i] += tr.level * envelope * (noise - previous) * 0.5;  // first difference: bright
            previous = noise;
        }
    }
    // The last 10 ms fade to nothing, so the sound ends without a click.
    const int fade = kRate / 100;
    for (int i = 0; i < fade; ++i) out[frames - 1 - i] *= static_cast<double>(i) / fade;
    double peak = 0.0;
    for (double v : out) peak = std::max(peak, std::fabs(v));
    for (double& v : out) v *= kPeak / peak;
    return out;
}

// The samples as 16-bit values.
std::vector<int16_t> Quantise(const std::vector<double>& samples) {
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (double v : samples) out.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    if (!wavfile::WriteBytes(argv[1], wavfile::Encode(Quantise(Synthesise()), 1, kRate))) {
        std::fprintf(stderr, "make_pick_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
