// Writes the pick sound, assets/pick.wav: a short metallic click synthesised from a
// few inharmonic decaying partials and a noise transient, as a mono 16-bit 44100 Hz
// RIFF WAVE file. Rests on the C++ standard library only; the output is the same on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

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

void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A canonical mono 16-bit RIFF WAVE file: "fmt " of 16 bytes, then "data".
std::vector<uint8_t> EncodeWav(const std::vector<double>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    PutLe(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);         // PCM
    PutLe(bytes, 1, 2);         // one channel
    PutLe(bytes, kRate, 4);
    PutLe(bytes, kRate * 2, 4);  // bytes a second
    PutLe(bytes, 2, 2);         // block alignment: one 16-bit sample
    PutLe(bytes, 16, 2);        // bits a sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    PutLe(bytes, dataBytes, 4);
    for (double v : samples) {
        const long s = std::lround(v * 32767.0);
        PutLe(bytes, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))), 2);
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> bytes = EncodeWav(Synthesise());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "make_pick_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "make_pick_wav: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
