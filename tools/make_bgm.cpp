// SPDX-License-Identifier: GPL-2.0-or-later
// make_bgm: composes and synthesises Tumblerwerk's background tune, "Tumblers", and writes
// it as a 16-bit stereo 44100 Hz WAV to the path given as its only argument. Rests on the
// C++ standard library alone; tools/make_bgm.sh encodes the result to assets/bgm.mp3.
//
// The piece
//   Key D minor (Dorian colour), 105 beats a minute, 4/4, lightly swung sixteenths.
//   32 bars, 73.14 s, looping: A (1-8) A' (9-16) B (17-24) A'' (25-32).
//   A    Vibraphone states the theme over a "line cliche" (Dm, Dm(maj7), Dm7, Dm6, Bbmaj9,
//        Gm9, Em7b5, A7b9); bars 1-4 are the quiet opening: ringing chords, bass, a soft
//        kick, off-beat hi-hat and the tumbler click.
//   A'   A reedy pulse lead takes the theme an octave lower with a new second half;
//        full groove: kick, rim, sixteenth hats, electric-piano stabs.
//   B    Brighter bridge in F major through Ebmaj9#11, half-time drums, a soft pad,
//        vibraphone; a rising run of tumbler clicks leads back.
//   A''  Vibraphone and lead in octaves; the last bar ends on beat 3 and its fourth beat
//        holds one lock click and a breath of silence, so the downbeat of bar 1 comes in
//        as a fresh start.
//   Instruments, all additive or FM oscillators with envelopes: vibraphone (1:4:10
//   partials, motor tremolo), pulse lead (band-limited additive, vibrato), plucked bass,
//   FM electric piano, detuned pad, and noise/sine percussion (kick, rim, hat, shaker
//   and the "tumbler" click). A ping-pong delay on the melody and a small comb/all-pass
//   room reverb finish the mix.
//
// The loop. The player decodes the MP3 again from its first byte when it runs out. An MP3
// made by lame starts with 1105 samples of codec delay (576 encoder + 529 decoder), and
// the player leaves out the file's last frame (the decoder wants 8 bytes of data behind
// a frame). lame writes ceil(n / 1152) + 1 frames for n input samples, so with n a
// multiple of 1152 the played part is exactly n samples: the loop period is the length
// of this WAV, the downbeat stays on the beat across the loop, and the input's last 1105
// samples are never heard. The tune is therefore silent over that tail and fades out over
// the last two sixteenths before it.
//
// Determinism: no clock, no threads, one seeded xorshift generator for noise, and a fixed
// order of floating-point operations, so every run writes the same bytes.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

#include "wav_file.h"

namespace {

//---------------------------------------------------------------------------------------
// Time grid
//---------------------------------------------------------------------------------------

constexpr int kRate = 44100;
constexpr int kSixteenth = 6300;   // 105 beats a minute: 44100 * 60 / 105 / 4
constexpr int kSwing = 504;        // off-beat sixteenths come 8 % of a sixteenth late
constexpr int kBars = 32;
constexpr int64_t kPeriod = int64_t{kBars} * 16 * kSixteenth;  // 3 225 600 samples
constexpr int kFrameSamples = 1152;                             // one MPEG-1 Layer III frame
constexpr int kCodecDelay = 1105;                               // lame 576 + decoder 529
static_assert(kPeriod % kFrameSamples == 0, "the loop must be a whole number of MP3 frames");

constexpr double kPi = std::numbers::pi;

// Sample position of global sixteenth q (bar * 16 + step), swing included.
int64_t at16(int q) { return int64_t{q} * kSixteenth + ((q & 1) != 0 ? kSwing : 0); }

double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

//---------------------------------------------------------------------------------------
// Plain records
//---------------------------------------------------------------------------------------

// One note or hit: where it starts and stops (samples), its pitch and its strength.
struct Note {
    int64_t start;
    int64_t end;
    double midi;
    double vel;
};

// The stereo mix and the two effect sends, one value per sample of the period.
struct Mix {
    std::vector<double> left, right, reverbSend, delaySend;
};

// Where a voice sits: pan from -1 (left) to 1 (right), sends to reverb and delay.
struct Placement {
    double pan;
    double reverb;
    double delay;
};

// Seeded xorshift32: the only source of noise, so every run gives the same noise.
struct Rng {
    uint32_t state;
};

double noise(Rng& rng) {
    uint32_t x = rng.state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng.state = x;
    return static_cast<double>(x) / 2147483648.0 - 1.0;
}

// A biquad filter section (coefficients after the usual audio-EQ cookbook) and its state.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
};

enum class FilterKind { HighPass, BandPass };

Biquad makeBiquad(FilterKind kind, double hz, double q) {
    double w = 2.0 * kPi * hz / kRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    double a0 = 1.0 + alpha;
    Biquad f{};
    switch (kind) {
    case FilterKind::HighPass:
        f.b0 = (1.0 + c) / 2.0; f.b1 = -(1.0 + c); f.b2 = (1.0 + c) / 2.0;
        break;
    case FilterKind::BandPass:
        f.b0 = alpha; f.b1 = 0.0; f.b2 = -alpha;
        break;
    }
    f.b0 /= a0; f.b1 /= a0; f.b2 /= a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

double filter(Biquad& f, double x) {
    double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1; f.x1 = x;
    f.y2 = f.y1; f.y1 = y;
    return y;
}

// Adds one mono sample at position i with its placement (equal-power pan).
void put(Mix& mix, int64_t i, double v, const Placement& p) {
    if (i < 0 || i >= kPeriod) return;
    double angle = (p.pan + 1.0) * kPi / 4.0;
    mix.left[i] += v * std::cos(angle);
    mix.right[i] += v * std::sin(angle);
    mix.reverbSend[i] += v * p.reverb;
    mix.delaySend[i] += v * p.delay;
}

// Stereo variant for voices that differ between the two sides.
void putStereo(Mix& mix, int64_t i, double l, double r, const Placement& p) {
    if (i < 0 || i >= kPeriod) return;
    mix.left[i] += l;
    mix.right[i] += r;
    mix.reverbSend[i] += 0.5 * (l + r) * p.reverb;
    mix.delaySend[i] += 0.5 * (l + r) * p.delay;
}

// Envelope gain: linear attack, then the note's own decay, then a fade of `release`
// seconds after the note ends (t and noteLen in seconds).
double gate(double t, double attack, double noteLen, double release) {
    double g = t < attack ? t / attack : 1.0;
    if (t > noteLen) g *= std::max(0.0, 1.0 - (t - noteLen) / release);
    return g;
}

//---------------------------------------------------------------------------------------
// Score: chords, melody text, patterns
//---------------------------------------------------------------------------------------

// A chord: bass root (MIDI), the interval of the bass's fifth, and a four-note voicing.
struct Chord {
    int root;
    int fifth;
    std::array<int, 4> voicing;
};

constexpr Chord kDm9 = {38, 7, {53, 57, 62, 64}};      // F A D E
constexpr Chord kDmMaj7 = {38, 7, {53, 57, 61, 64}};   // F A C# E
constexpr Chord kDm7 = {38, 7, {53, 57, 60, 64}};      // F A C E
constexpr Chord kDm6 = {38, 7, {53, 57, 59, 64}};      // F A B E
constexpr Chord kBbMaj9 = {34, 7, {53, 57, 60, 62}};   // F A C D
constexpr Chord kGm9 = {43, 7, {53, 57, 58, 62}};      // F A Bb D
constexpr Chord kEm7b5 = {40, 6, {52, 55, 58, 62}};    // E G Bb D
constexpr Chord kA7b9 = {33, 7, {55, 58, 61, 64}};     // G Bb C# E
constexpr Chord kA7sus = {33, 7, {55, 57, 62, 64}};    // G A D E
constexpr Chord kFMaj9 = {41, 7, {57, 60, 64, 67}};    // A C E G
constexpr Chord kEbMaj9 = {39, 7, {55, 58, 62, 69}};   // G Bb D A (#11 on top)
constexpr Chord kG13 = {43, 7, {53, 59, 64, 69}};      // F B E A

// The harmony of each bar: the chord of its first half and of its second half.
struct BarHarmony {
    Chord first;
    Chord second;
};

constexpr std::array<BarHarmony, kBars> kHarmony = {{
    // A
    {kDm9, kDm9}, {kDmMaj7, kDmMaj7}, {kDm7, kDm7}, {kDm6, kDm6},
    {kBbMaj9, kBbMaj9}, {kGm9, kGm9}, {kEm7b5, kEm7b5}, {kA7b9, kA7b9},
    // A'
    {kDm9, kDm9}, {kDmMaj7, kDmMaj7}, {kDm7, kDm7}, {kDm6, kDm6},
    {kBbMaj9, kBbMaj9}, {kGm9, kGm9}, {kEm7b5, kA7b9}, {kDm9, kDm9},
    // B
    {kFMaj9, kFMaj9}, {kFMaj9, kFMaj9}, {kEbMaj9, kEbMaj9}, {kEbMaj9, kEbMaj9},
    {kDm7, kDm7}, {kG13, kG13}, {kBbMaj9, kBbMaj9}, {kA7sus, kA7b9},
    // A''
    {kDm9, kDm9}, {kDmMaj7, kDmMaj7}, {kDm7, kDm7}, {kDm6, kDm6},
    {kBbMaj9, kBbMaj9}, {kGm9, kGm9}, {kEm7b5, kEm7b5}, {kA7b9, kA7b9},
}};

Chord chordAt(int bar, int step) {
    return step < 8 ? kHarmony[bar].first : kHarmony[bar].second;
}

// The theme, one string a bar: "pitch:sixteenths" or "r:sixteenths" for a rest.
constexpr std::array<std::string_view, kBars> kTheme = {{
    // A
    "r:4 A4:2 D5:2 E5:2 F5:2 E5:2 D5:2",
    "C#5:6 D5:2 E5:4 A4:4",
    "r:2 C5:2 D5:2 F5:2 A5:4 G5:2 F5:2",
    "E5:6 F5:2 D5:4 B4:4",
    "r:2 D5:2 F5:2 A5:2 A5:3 G5:1 F5:2 D5:2",
    "G5:4 F5:2 D5:2 Bb4:4 r:4",
    "r:2 Bb4:2 D5:2 E5:2 G5:4 F5:2 E5:2",
    "C#5:4 E5:2 A5:2 G5:4 r:4",
    // A': same opening, a new second half that comes home to D
    "r:4 A4:2 D5:2 E5:2 F5:2 E5:2 D5:2",
    "C#5:6 D5:2 E5:4 A4:4",
    "r:2 C5:2 D5:2 F5:2 A5:4 G5:2 F5:2",
    "E5:6 F5:2 D5:4 B4:4",
    "F5:4 A5:4 C6:2 A5:2 F5:4",
    "G5:2 F5:2 D5:2 Bb4:2 G4:4 Bb4:4",
    "D5:4 E5:4 G5:4 Bb5:4",
    "A5:6 F5:2 D5:4 r:4",
    // B
    "C5:2 F5:2 A5:4 G5:2 F5:2 E5:4",
    "F5:2 G5:2 A5:2 C6:2 A5:8",
    "G5:4 Bb5:2 A5:2 G5:4 D5:4",
    "Eb5:6 D5:2 Bb4:4 r:4",
    "r:2 A4:2 C5:2 D5:2 F5:4 A5:4",
    "B5:4 A5:2 G5:2 F5:4 D5:4",
    "D5:2 F5:2 A5:2 Bb5:2 A5:4 F5:4",
    "E5:4 D5:4 C#5:4 E5:4",
    // A'': the theme again; the last bar stops on beat 3 and breathes on beat 4
    "r:4 A4:2 D5:2 E5:2 F5:2 E5:2 D5:2",
    "C#5:6 D5:2 E5:4 A4:4",
    "r:2 C5:2 D5:2 F5:2 A5:4 G5:2 F5:2",
    "E5:6 F5:2 D5:4 B4:4",
    "r:2 D5:2 F5:2 A5:2 A5:3 G5:1 F5:2 D5:2",
    "G5:4 F5:2 D5:2 Bb4:4 r:4",
    "r:2 Bb4:2 D5:2 E5:2 G5:4 F5:2 E5:2",
    "A5:2 G5:2 E5:2 C#5:2 A4:4 r:4",
}};

// MIDI number of a pitch name such as "C#5" or "Bb4"; -1 for a malformed name.
int pitchToMidi(std::string_view name) {
    static constexpr std::array<int, 7> kSteps = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int midi = kSteps[static_cast<size_t>(name[0] - 'A')];
    size_t i = 1;
    if (name[i] == '#') { ++midi; ++i; }
    else if (name[i] == 'b') { --midi; ++i; }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return -1;
    return midi + 12 * (name[i] - '0' + 1);
}

// Reads the theme into notes, shifted by `transpose` semitones, for the bars [from, to).
// Returns false (with a message) if a bar is malformed or does not fill 16 sixteenths.
bool parseTheme(int from, int to, int transpose, double vel, std::vector<Note>& out) {
    for (int bar = from; bar < to; ++bar) {
        std::string_view text = kTheme[bar];
        int step = 0;
        while (!text.empty()) {
            size_t space = text.find(' ');
            std::string_view token = text.substr(0, space);
            text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
            size_t colon = token.find(':');
            std::string_view pitch = token.substr(0, colon);
            int len = 0;
            if (colon != std::string_view::npos)
                std::from_chars(token.data() + colon + 1, token.data() + token.size(), len);
            int midi = pitch == "r" ? 0 : pitchToMidi(pitch);
            if (len <= 0 || midi < 0) {
                std::fprintf(stderr, "make_bgm: bad note '%.*s' in bar %d\n",
                             static_cast<int>(token.size()), token.data(), bar + 1);
                return false;
            }
            if (pitch != "r") {
                int q = bar * 16 + step;
                // Notes on the beat lean a little harder than those between.
                double accent = step % 4 == 0 ? 1.0 : (step % 2 == 0 ? 0.9 : 0.8);
                out.push_back({at16(q), at16(q + len), double(midi + transpose), vel * accent});
            }
            step += len;
        }
        if (step != 16) {
            std::fprintf(stderr, "make_bgm: bar %d holds %d sixteenths, not 16\n", bar + 1, step);
            return false;
        }
    }
    return true;
}

// The section a bar belongs to.
enum class Section { Opening, ThemeA, AltA, Bridge, LastA };

Section sectionOf(int bar) {
    if (bar < 4) return Section::Opening;
    if (bar < 8) return Section::ThemeA;
    if (bar < 16) return Section::AltA;
    if (bar < 24) return Section::Bridge;
    return Section::LastA;
}

constexpr int kLastBar = kBars - 1;

// A drum pattern: the strength of each of the 16 steps of a bar (0 = no hit).
using Pattern = std::array<double, 16>;

//---------------------------------------------------------------------------------------
// Composition: turns the score into note lists per instrument
//---------------------------------------------------------------------------------------

// Bass: a root-fifth-octave figure with a chromatic approach into the next chord;
// half-time in the bridge; the last bar stops after beat 3.
std::vector<Note> composeBass() {
    std::vector<Note> notes;
    auto add = [&](int bar, int step, int len, int midi, double vel) {
        int q = bar * 16 + step;
        notes.push_back({at16(q), at16(q + len) - 300, double(midi), vel});
    };
    for (int bar = 0; bar < kBars; ++bar) {
        Chord a = chordAt(bar, 0);
        Chord b = chordAt(bar, 8);
        int next = chordAt((bar + 1) % kBars, 0).root;
        // Into a new root by a semitone; into the same root from the fifth below.
        int approach = next == b.root  ? b.root + b.fifth - 12
                       : next > b.root ? next - 1
                                       : next + 1;
        if (bar == kLastBar) {
            add(bar, 0, 3, a.root, 1.0);
            add(bar, 3, 1, a.root + 12, 0.45);
            add(bar, 6, 2, a.root + a.fifth, 0.75);
            add(bar, 8, 3, b.root, 0.9);
        } else if (sectionOf(bar) == Section::Bridge) {
            add(bar, 0, 10, a.root, 1.0);
            add(bar, 10, 2, b.root + b.fifth, 0.6);
            add(bar, 12, 2, b.root + 12, 0.65);
            add(bar, 14, 2, approach, 0.75);
        } else if (sectionOf(bar) == Section::Opening) {
            add(bar, 0, 6, a.root, 0.95);
            add(bar, 6, 2, a.root + a.fifth, 0.6);
            add(bar, 10, 2, b.root + 12, 0.55);
            add(bar, 14, 2, approach, 0.7);
        } else {
            add(bar, 0, 3, a.root, 1.0);
            add(bar, 3, 1, a.root + 12, 0.45);
            add(bar, 6, 2, a.root + a.fifth, 0.75);
            add(bar, 8, 3, b.root, 0.9);
            add(bar, 12, 2, b.root + 12, 0.6);
            add(bar, 14, 2, approach, 0.8);
        }
    }
    return notes;
}

// Electric piano: ringing chords in the opening, off-beat stabs later, sparse in the bridge.
std::vector<Note> composePiano() {
    struct Hit { int step, len; double vel; };
    static constexpr std::array<Hit, 1> kRing = {{{0, 15, 0.5}}};
    static constexpr std::array<Hit, 3> kThemeHits = {{{0, 6, 0.5}, {6, 2, 0.6}, {10, 6, 0.5}}};
    static constexpr std::array<Hit, 4> kStabs = {
        {{0, 3, 0.55}, {6, 2, 0.65}, {10, 3, 0.55}, {14, 2, 0.4}}};
    static constexpr std::array<Hit, 2> kBridgeHits = {{{0, 8, 0.45}, {10, 6, 0.4}}};
    static constexpr std::array<Hit, 3> kLastHits = {{{0, 3, 0.6}, {6, 2, 0.65}, {10, 2, 0.55}}};
    std::vector<Note> notes;
    for (int bar = 0; bar < kBars; ++bar) {
        const Hit* hits = kStabs.data();
        size_t count = kStabs.size();
        switch (sectionOf(bar)) {
        case Section::Opening: hits = kRing.data(); count = kRing.size(); break;
        case Section::ThemeA: hits = kThemeHits.data(); count = kThemeHits.size(); break;
        case Section::Bridge: hits = kBridgeHits.data(); count = kBridgeHits.size(); break;
        case Section::AltA: case Section::LastA: break;
        }
        if (bar == kLastBar) { hits = kLastHits.data(); count = kLastHits.size(); }
        for (size_t h = 0; h < count; ++h) {
            int q = bar * 16 + hits[h].step;
            Chord c = chordAt(bar, hits[h].step);
            for (int m : c.voicing)
                notes.push_back({at16(q), at16(q + hits[h].len) - 200, double(m), hits[h].vel});
        }
    }
    return notes;
}

// Pad: the bridge's chords held, one swell per half bar of harmony.
std::vector<Note> composePad() {
    std::vector<Note> notes;
    for (int bar = 16; bar < 24; ++bar) {
        bool split = kHarmony[bar].first.root != kHarmony[bar].second.root ||
                     kHarmony[bar].first.voicing != kHarmony[bar].second.voicing;
        for (int half = 0; half < (split ? 2 : 1); ++half) {
            int step = half * 8;
            int len = split ? 8 : 16;
            Chord c = chordAt(bar, step);
            for (int m : c.voicing)
                notes.push_back({at16(bar * 16 + step), at16(bar * 16 + step + len),
                                 double(m), 1.0});
        }
    }
    return notes;
}

// The drum hits of one instrument over the whole tune, from a pattern per bar.
template <typename PatternOf>
std::vector<Note> composeDrum(PatternOf patternOf) {
    std::vector<Note> notes;
    for (int bar = 0; bar < kBars; ++bar) {
        Pattern p = patternOf(bar);
        for (int step = 0; step < 16; ++step)
            if (p[step] > 0.0) {
                int q = bar * 16 + step;
                notes.push_back({at16(q), at16(q + 1), 0.0, p[step]});
            }
    }
    return notes;
}

Pattern kickPattern(int bar) {
    if (bar == kLastBar) return {1.0, 0, 0, 0, 0, 0, 0.5, 0, 0.85, 0, 0, 0, 0, 0, 0, 0};
    switch (sectionOf(bar)) {
    case Section::Opening: return {0.7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    case Section::ThemeA: return {0.85, 0, 0, 0, 0, 0, 0, 0, 0.6, 0, 0.35, 0, 0, 0, 0, 0};
    case Section::Bridge: return {1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0};
    case Section::AltA: case Section::LastA: break;
    }
    return {1.0, 0, 0, 0, 0, 0, 0.5, 0, 0.85, 0, 0, 0.35, 0, 0, 0, 0};
}

Pattern rimPattern(int bar) {
    if (bar == kLastBar) return {0, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0};
    if (bar == 15) return {0, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0, 0, 0.8, 0.3, 0.4, 0.5};
    if (bar == 23) return {0, 0, 0, 0, 0, 0, 0, 0, 0.85, 0, 0, 0, 0, 0, 0.5, 0.6};
    switch (sectionOf(bar)) {
    case Section::Opening: return {};
    case Section::ThemeA: return {0, 0, 0, 0, 0.6, 0, 0, 0, 0, 0, 0, 0, 0.6, 0, 0, 0};
    case Section::Bridge: return {0, 0, 0, 0, 0, 0, 0, 0, 0.85, 0, 0, 0, 0, 0, 0, 0};
    case Section::AltA: case Section::LastA: break;
    }
    return {0, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0, 0, 0.8, 0, 0, 0.25};
}

Pattern hatPattern(int bar) {
    if (bar == kLastBar)
        return {0.5, 0.25, 0.7, 0.25, 0.5, 0.25, 0.7, 0.25, 0.5, 0.25, 0.6, 0, 0, 0, 0, 0};
    switch (sectionOf(bar)) {
    case Section::Opening: return {0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0};
    case Section::ThemeA:
        return {0.4, 0, 0.6, 0, 0.4, 0, 0.6, 0.2, 0.4, 0, 0.6, 0, 0.4, 0, 0.6, 0.2};
    case Section::Bridge:
        return {0.45, 0, 0.6, 0, 0.45, 0, 0.6, 0, 0.45, 0, 0.6, 0, 0.45, 0, 0.6, 0};
    case Section::AltA: case Section::LastA: break;
    }
    return {0.5, 0.25, 0.7, 0.25, 0.5, 0.25, 0.7, 0.3, 0.5, 0.25, 0.7, 0.25, 0.5, 0.25, 0.7, 0.3};
}

Pattern shakerPattern(int bar) {
    if (sectionOf(bar) != Section::Bridge) return {};
    return {0.3, 0.2, 0.4, 0.2, 0.3, 0.2, 0.4, 0.2, 0.3, 0.2, 0.4, 0.2, 0.3, 0.2, 0.4, 0.2};
}

// The tumbler click: the game's signature, a pin dropping into place now and then.
Pattern tickPattern(int bar) {
    if (bar == kLastBar) return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.7, 0, 0, 0};
    if (bar == 23) return {0, 0, 0, 0, 0, 0, 0, 0, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.7};
    if (bar == 7) return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.45, 0, 0.5, 0.6};
    switch (sectionOf(bar)) {
    case Section::Opening: case Section::ThemeA:
        return bar % 2 == 1 ? Pattern{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0.6}
                            : Pattern{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5};
    case Section::Bridge:
        return bar % 2 == 1 ? Pattern{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5} : Pattern{};
    case Section::AltA: case Section::LastA: break;
    }
    return {0, 0, 0, 0, 0, 0, 0, 0.35, 0, 0, 0, 0, 0, 0, 0.4, 0};
}

//---------------------------------------------------------------------------------------
// Instruments: each renders a note list into the mix
//---------------------------------------------------------------------------------------

// Vibraphone: partials 1:4:10 with their own decays, damped at note end, motor tremolo
// running a quarter turn apart on the two sides.
void renderVibes(Mix& mix, const std::vector<Note>& notes, double gain, const Placement& p) {
    constexpr double kRelease = 0.12;
    for (const Note& n : notes) {
        double f = midiToHz(n.midi);
        double len = double(n.end - n.start) / kRate;
        int64_t count = int64_t((len + kRelease) * kRate);
        double angle = (p.pan + 1.0) * kPi / 4.0;
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            double env = gate(t, 0.002, len, kRelease);
            double tone = std::sin(2 * kPi * f * t) * std::exp(-t / 1.6)
                        + 0.22 * n.vel * std::sin(2 * kPi * 4 * f * t) * std::exp(-t / 0.25)
                        + 0.05 * n.vel * std::sin(2 * kPi * 10 * f * t) * std::exp(-t / 0.05);
            double v = gain * n.vel * env * tone;
            double tl = 1.0 - 0.22 * (0.5 - 0.5 * std::cos(2 * kPi * 5.2 * t));
            double tr = 1.0 - 0.22 * (0.5 - 0.5 * std::sin(2 * kPi * 5.2 * t));
            putStereo(mix, n.start + k, v * tl * std::cos(angle), v * tr * std::sin(angle), p);
        }
    }
}

// Pulse lead: band-limited additive pulse (30 % duty) with a gentle roll-off, slow attack
// and a vibrato that fades in on held notes.
void renderLead(Mix& mix, const std::vector<Note>& notes, double gain, const Placement& p) {
    constexpr double kRelease = 0.09;
    for (const Note& n : notes) {
        double f = midiToHz(n.midi);
        std::vector<double> amps;
        double sum = 0.0;
        for (int h = 1; h * f < 9000.0; ++h) {
            double rolloff = 1.0 + std::pow(h * f / 2200.0, 2.0);
            double a = std::abs(std::sin(kPi * h * 0.3)) / h / rolloff;
            amps.push_back(a);
            sum += a;
        }
        double len = double(n.end - n.start) / kRate;
        int64_t count = int64_t((len + kRelease) * kRate);
        double phase = 0.0;
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            double depth = 0.15 * std::min(1.0, std::max(0.0, (t - 0.2) / 0.3));
            double fm = f * std::pow(2.0, depth * std::sin(2 * kPi * 5.3 * t) / 12.0);
            phase += 2 * kPi * fm / kRate;
            double s = 0.0;
            for (size_t h = 0; h < amps.size(); ++h) s += amps[h] * std::sin(double(h + 1) * phase);
            double env = gate(t, 0.025, len, kRelease) * (0.75 + 0.25 * std::exp(-t / 0.3));
            put(mix, n.start + k, gain * n.vel * env * s / sum, p);
        }
    }
}

// Plucked bass: six harmonics, the higher ones dying sooner, a slight pitch drop at the
// pluck and a touch of saturation.
void renderBass(Mix& mix, const std::vector<Note>& notes, double gain, const Placement& p) {
    constexpr double kRelease = 0.04;
    for (const Note& n : notes) {
        double f = midiToHz(n.midi);
        double len = double(n.end - n.start) / kRate;
        int64_t count = int64_t((len + kRelease) * kRate);
        double phase = 0.0;
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            phase += 2 * kPi * f * (1.0 + 0.012 * std::exp(-t / 0.02)) / kRate;
            double s = 0.0;
            for (int h = 1; h <= 6; ++h)
                s += std::sin(h * phase) * std::exp(-t * (0.9 + 1.6 * (h - 1))) / std::pow(h, 1.3);
            double env = gate(t, 0.004, len, kRelease);
            put(mix, n.start + k, gain * n.vel * env * std::tanh(1.4 * s) / std::tanh(1.4), p);
        }
    }
}

// Electric piano: two-operator FM (ratio 1:1) whose brightness follows the strike, with a
// second carrier a few cents sharp on the other side for a slow chorus.
void renderPiano(Mix& mix, const std::vector<Note>& notes, double gain, const Placement& p) {
    constexpr double kRelease = 0.12;
    for (const Note& n : notes) {
        double f = midiToHz(n.midi);
        double f2 = f * std::pow(2.0, 4.0 / 1200.0);
        double pan = p.pan + (n.midi - 58.0) / 30.0;
        double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
        double len = double(n.end - n.start) / kRate;
        int64_t count = int64_t((len + kRelease) * kRate);
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            double index = 1.1 * n.vel * std::exp(-t / 0.3) + 0.15;
            double a = std::sin(2 * kPi * f * t + index * std::sin(2 * kPi * f * t));
            double b = std::sin(2 * kPi * f2 * t + index * std::sin(2 * kPi * f2 * t));
            double env = gate(t, 0.003, len, kRelease) * std::exp(-t / 1.3) * gain * n.vel;
            putStereo(mix, n.start + k, env * (0.7 * a + 0.3 * b) * std::cos(angle),
                      env * (0.3 * a + 0.7 * b) * std::sin(angle), p);
        }
    }
}

// Pad: three slightly detuned band-limited saws spread across the stereo field.
void renderPad(Mix& mix, const std::vector<Note>& notes, double gain, const Placement& p) {
    constexpr double kRelease = 0.6;
    static constexpr std::array<double, 3> kDetune = {-7.0, 0.0, 7.0};
    for (const Note& n : notes) {
        double len = double(n.end - n.start) / kRate;
        int64_t count = int64_t((len + kRelease) * kRate);
        std::array<double, 3> freqs{};
        for (size_t v = 0; v < 3; ++v) freqs[v] = midiToHz(n.midi + kDetune[v] / 100.0);
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            std::array<double, 3> voice{};
            for (size_t v = 0; v < 3; ++v)
                for (int h = 1; h <= 10 && h * freqs[v] < 4000.0; ++h)
                    voice[v] += std::sin(2 * kPi * h * freqs[v] * t) / std::pow(h, 1.6);
            double env = gain * n.vel * std::min(1.0, t / 0.35) *
                         (t > len ? std::max(0.0, 1.0 - (t - len) / kRelease) : 1.0);
            putStereo(mix, n.start + k, env * (voice[0] + 0.6 * voice[1]),
                      env * (voice[2] + 0.6 * voice[1]), p);
        }
    }
}

// Kick: a sine falling from 115 Hz to 45 Hz with a short body, faded out by 0.6 s.
void renderKick(Mix& mix, const std::vector<Note>& hits, double gain, const Placement& p) {
    for (const Note& n : hits) {
        double phase = 0.0;
        for (int64_t k = 0; k < kRate * 6 / 10; ++k) {
            double t = double(k) / kRate;
            phase += 2 * kPi * (45.0 + 70.0 * std::exp(-t / 0.035)) / kRate;
            double env = std::min({1.0, t / 0.001, (0.6 - t) / 0.15}) * std::exp(-t / 0.2);
            put(mix, n.start + k, gain * n.vel * env * std::sin(phase), p);
        }
    }
}

// Rim: band-passed noise over a short low tone, a dry snap on the back beat.
void renderRim(Mix& mix, const std::vector<Note>& hits, double gain, Rng& rng, const Placement& p) {
    for (const Note& n : hits) {
        Biquad bp = makeBiquad(FilterKind::BandPass, 1800.0, 1.1);
        for (int64_t k = 0; k < kRate / 4; ++k) {
            double t = double(k) / kRate;
            double attack = std::min({1.0, t / 0.0008, (0.25 - t) / 0.05});
            double v = 1.6 * filter(bp, noise(rng)) * std::exp(-t / 0.06)
                     + 0.5 * std::sin(2 * kPi * 190.0 * t) * std::exp(-t / 0.04);
            put(mix, n.start + k, gain * n.vel * attack * v, p);
        }
    }
}

// Closed hi-hat (and, with a slower attack, the bridge's shaker): filtered noise bursts.
void renderNoiseHit(Mix& mix, const std::vector<Note>& hits, double gain, FilterKind kind,
                    double hz, double attack, double decay, Rng& rng, const Placement& p) {
    for (const Note& n : hits) {
        Biquad f1 = makeBiquad(kind, hz, 0.8);
        Biquad f2 = makeBiquad(kind, hz, 0.8);
        double tau = decay * (0.6 + 0.6 * n.vel);
        int64_t count = int64_t(tau * 8.0 * kRate);
        for (int64_t k = 0; k < count; ++k) {
            double t = double(k) / kRate;
            double env = std::min(1.0, t / attack) * std::exp(-t / tau);
            put(mix, n.start + k, gain * n.vel * env * filter(f2, filter(f1, noise(rng))), p);
        }
    }
}

// Tumbler click: three short metallic partials over a tick of noise.
void renderTick(Mix& mix, const std::vector<Note>& hits, double gain, Rng& rng,
                const Placement& p) {
    for (const Note& n : hits) {
        Biquad hp = makeBiquad(FilterKind::HighPass, 3000.0, 0.7);
        for (int64_t k = 0; k < kRate / 10; ++k) {
            double t = double(k) / kRate;
            double v = std::sin(2 * kPi * 3150.0 * t) * std::exp(-t / 0.012)
                     + 0.6 * std::sin(2 * kPi * 4730.0 * t) * std::exp(-t / 0.008)
                     + 0.4 * std::sin(2 * kPi * 6890.0 * t) * std::exp(-t / 0.005)
                     + 0.8 * filter(hp, noise(rng)) * std::exp(-t / 0.003);
            put(mix, n.start + k, gain * n.vel * std::min(1.0, t / 0.0005) * v, p);
        }
    }
}

//---------------------------------------------------------------------------------------
// Effects and master
//---------------------------------------------------------------------------------------

// Ping-pong delay of three sixteenths on the delay send: the first echo on the left, the
// next on the right, each darker and softer; echoes also go lightly to the reverb send.
void applyDelay(Mix& mix) {
    const int64_t d = 3 * kSixteenth;
    constexpr double kFeedback = 0.38;
    std::vector<double> lineL(kPeriod, 0.0), lineR(kPeriod, 0.0);
    double dampL = 0.0, dampR = 0.0;
    for (int64_t i = 0; i < kPeriod; ++i) {
        double outL = i >= d ? lineL[i - d] : 0.0;
        double outR = i >= d ? lineR[i - d] : 0.0;
        dampL += 0.45 * (outL - dampL);
        dampR += 0.45 * (outR - dampR);
        lineL[i] = mix.delaySend[i] + kFeedback * dampR;
        lineR[i] = kFeedback * dampL;
        mix.left[i] += 0.55 * outL;
        mix.right[i] += 0.55 * outR;
        mix.reverbSend[i] += 0.2 * (outL + outR);
    }
}

// A small room: four damped feedback combs and two all-passes per side (lengths differ
// between the sides), fed from the mono reverb send.
void applyReverb(Mix& mix) {
    static constexpr std::array<int, 4> kCombs = {1116, 1277, 1422, 1557};
    static constexpr std::array<int, 2> kAllpasses = {556, 341};
    for (int side = 0; side < 2; ++side) {
        int spread = side * 23;
        std::array<std::vector<double>, 4> combs;
        std::array<size_t, 4> combPos{};
        std::array<double, 4> combStore{};
        for (size_t c = 0; c < 4; ++c)
            combs[c].assign(static_cast<size_t>(kCombs[c] + spread), 0.0);
        std::array<std::vector<double>, 2> alls;
        std::array<size_t, 2> allPos{};
        for (size_t a = 0; a < 2; ++a)
            alls[a].assign(static_cast<size_t>(kAllpasses[a] + spread), 0.0);
        std::vector<double>& out = side == 0 ? mix.left : mix.right;
        for (int64_t i = 0; i < kPeriod; ++i) {
            double in = 0.1 * mix.reverbSend[i];
            double acc = 0.0;
            for (size_t c = 0; c < 4; ++c) {
                double y = combs[c][combPos[c]];
                combStore[c] = y * 0.7 + combStore[c] * 0.3;
                combs[c][combPos[c]] = in + combStore[c] * 0.8;
                combPos[c] = (combPos[c] + 1) % combs[c].size();
                acc += y;
            }
            for (size_t a = 0; a < 2; ++a) {
                double b = alls[a][allPos[a]];
                alls[a][allPos[a]] = acc + b * 0.5;
                allPos[a] = (allPos[a] + 1) % alls[a].size();
                acc = b - acc;
            }
            out[i] += 0.9 * acc;
        }
    }
}

// Removes the little DC that the kick's first half-wave leaves (a 12 Hz high-pass).
void applyDcBlock(Mix& mix) {
    const double r = 1.0 - 2.0 * kPi * 12.0 / kRate;
    for (auto* side : {&mix.left, &mix.right}) {
        double lastIn = 0.0, lastOut = 0.0;
        for (double& x : *side) {
            double y = x - lastIn + r * lastOut;
            lastIn = x;
            lastOut = y;
            x = y;
        }
    }
}

// Fades the last two sixteenths to nothing well before the tail that the player never
// reaches, so the loop closes on silence instead of a cut.
void applyLoopFade(Mix& mix) {
    const int64_t from = kPeriod - 2 * kSixteenth;
    const int64_t to = kPeriod - kCodecDelay - 64;
    for (int64_t i = from; i < kPeriod; ++i) {
        double g = i >= to ? 0.0 : 0.5 + 0.5 * std::cos(kPi * double(i - from) / double(to - from));
        mix.left[i] *= g;
        mix.right[i] *= g;
    }
}

// Scales the mix to a peak of -1.5 dBFS and writes it as a 16-bit stereo WAV file.
bool writeWav(const Mix& mix, const char* path) {
    double peak = 1e-9;
    for (int64_t i = 0; i < kPeriod; ++i)
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    double scale = 0.84 / peak;
    std::vector<int16_t> samples;
    samples.reserve(size_t(kPeriod) * 2);
    for (int64_t i = 0; i < kPeriod; ++i)
        for (double x : {mix.left[i], mix.right[i]})
            samples.push_back(static_cast<int16_t>(std::lround(std::clamp(x * scale, -1.0, 1.0) * 32767.0)));
    return wavfile::WriteBytes(path, wavfile::Encode(samples, 2, kRate));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "make_bgm: usage: make_bgm OUTPUT.wav\n");
        return 2;
    }
    std::vector<Note> vibes, lead;
    bool ok = parseTheme(0, 8, 0, 0.9, vibes) && parseTheme(8, 16, -12, 1.0, lead) &&
              parseTheme(16, 32, 0, 0.9, vibes) && parseTheme(24, 32, -12, 0.6, lead);
    if (!ok) return 1;

    Mix mix;
    for (auto* v : {&mix.left, &mix.right, &mix.reverbSend, &mix.delaySend})
        v->assign(kPeriod, 0.0);
    Rng rng{0x7A3F1CE5u};

    renderVibes(mix, vibes, 0.20, {0.15, 0.5, 0.35});
    renderLead(mix, lead, 0.30, {-0.15, 0.45, 0.3});
    renderBass(mix, composeBass(), 0.26, {0.0, 0.05, 0.0});
    renderPiano(mix, composePiano(), 0.06, {-0.1, 0.35, 0.0});
    renderPad(mix, composePad(), 0.016, {0.0, 0.6, 0.0});
    renderKick(mix, composeDrum(kickPattern), 0.5, {0.0, 0.05, 0.0});
    renderRim(mix, composeDrum(rimPattern), 0.26, rng, {-0.1, 0.7, 0.0});
    renderNoiseHit(mix, composeDrum(hatPattern), 0.10, FilterKind::HighPass, 7000.0, 0.0005,
                   0.03, rng, {0.3, 0.15, 0.0});
    renderNoiseHit(mix, composeDrum(shakerPattern), 0.18, FilterKind::BandPass, 5500.0, 0.008,
                   0.035, rng, {0.45, 0.3, 0.0});
    renderTick(mix, composeDrum(tickPattern), 0.10, rng, {-0.45, 0.9, 0.1});

    applyDelay(mix);
    applyReverb(mix);
    applyDcBlock(mix);
    applyLoopFade(mix);
    if (!writeWav(mix, argv[1])) {
        std::fprintf(stderr, "make_bgm: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
