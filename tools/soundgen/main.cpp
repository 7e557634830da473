// Writes the game's four sounds as 16-bit mono WAV files:
//   zavrel_soundgen OUTDIR
// bg.wav (music loop), btn.wav (click), tanchuang.wav (pop-up chime),
// rain.wav (rain loop). The output is the same on every run and machine:
// the noise comes from our own generator and nothing depends on the clock.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Buffer = std::vector<double>;

// splitmix64: fixed sequence for a seed, unlike the standard distributions.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    double Bipolar() { return Unit() * 2 - 1; }

private:
    std::uint64_t state;
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds `v` at sample `i`; a loop wraps what runs past its end to the start,
// so the tail of the last notes sounds under the first ones, as it will
// when the loop repeats.
void Add(Buffer& out, long i, double v, bool wrap) {
    const long n = static_cast<long>(out.size());
    if (wrap) {
        out[static_cast<std::size_t>(((i % n) + n) % n)] += v;
    } else if (i >= 0 && i < n) {
        out[static_cast<std::size_t>(i)] += v;
    }
}

// Attack, hold, then exponential release.
double Envelope(double t, double attack, double hold, double release) {
    if (t < 0) return 0;
    if (t < attack) return std::sin(0.5 * std::numbers::pi * t / attack);
    if (t < attack + hold) return 1;
    return std::exp(-(t - attack - hold) / release);
}

// A warm pad voice: a few soft harmonics, two slightly detuned copies.
void Pad(Buffer& out, double start, double length, double hz, double amp) {
    const double release = 0.5;
    const long first = std::lround(start * kRate);
    const long count = std::lround((length + 6 * release) * kRate);
    for (long k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double env = Envelope(t, 0.25, length - 0.25, release);
        double v = 0;
        for (double detune : {-0.6, 0.6}) {
            const double f = hz + detune;
            v += std::sin(kTwoPi * f * t) + 0.22 * std::sin(kTwoPi * 2 * f * t) + 0.07 * std::sin(kTwoPi * 3 * f * t);
        }
        Add(out, first + k, amp * 0.5 * env * v, true);
    }
}

// A plucked bell-like note: partials that fade faster the higher they are.
void Pluck(Buffer& out, double start, double hz, double amp, double decay, bool wrap) {
    const long first = std::lround(start * kRate);
    const long count = std::lround(decay * 7 * kRate);
    for (long k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double v = std::sin(kTwoPi * hz * t) * std::exp(-t / decay) +
                         0.30 * std::sin(kTwoPi * 2 * hz * t) * std::exp(-t / (decay * 0.5)) +
                         0.08 * std::sin(kTwoPi * 3 * hz * t) * std::exp(-t / (decay * 0.3));
        Add(out, first + k, amp * attack * v, wrap);
    }
}

// A round bass note.
void Bass(Buffer& out, double start, double length, double hz, double amp) {
    const long first = std::lround(start * kRate);
    const long count = std::lround((length + 0.6) * kRate);
    for (long k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / kRate;
        const double env = Envelope(t, 0.01, 0.0, 0.5) * (t < length ? 1.0 : std::exp(-(t - length) / 0.08));
        const double v = std::sin(kTwoPi * hz * t) + 0.15 * std::sin(kTwoPi * 2 * hz * t);
        Add(out, first + k, amp * env * v, true);
    }
}

// One-pole low-pass over a loop: a first pass settles the state, so the
// output wraps around without a seam.
void LowPassLoop(Buffer& x, double cutoffHz) {
    const double a = 1 - std::exp(-kTwoPi * cutoffHz / kRate);
    double y = 0;
    for (double v : x) y += a * (v - y);
    for (double& v : x) v = (y += a * (v - y));
}

void Normalise(Buffer& x, double peak) {
    double m = 0;
    for (double v : x) m = std::max(m, std::abs(v));
    if (m > 0)
        for (double& v : x) v *= peak / m;
}

void FadeEdges(Buffer& x, double inSeconds, double outSeconds) {
    const auto in = static_cast<std::size_t>(inSeconds * kRate);
    const auto out = static_cast<std::size_t>(outSeconds * kRate);
    for (std::size_t i = 0; i < in && i < x.size(); ++i) x[i] *= static_cast<double>(i) / in;
    for (std::size_t i = 0; i < out && i < x.size(); ++i) x[x.size() - 1 - i] *= static_cast<double>(i) / out;
}

// 120 beats a minute, eight bars of C G Am F C Em F G, 16 s.
Buffer Music() {
    constexpr double beat = 0.5;
    constexpr int bars = 8;
    Buffer out(static_cast<std::size_t>(bars * 4 * beat * kRate), 0.0);
    // MIDI notes: pad triad, bass root.
    struct Chord {
        int a, b, c, root;
    };
    const Chord chords[bars] = {{60, 64, 67, 36}, {59, 62, 67, 43}, {60, 64, 69, 45}, {60, 65, 69, 41},
                                {60, 64, 67, 36}, {59, 64, 67, 40}, {60, 65, 69, 41}, {59, 62, 67, 43}};
    // Eighth-note arpeggio over the chord an octave up; the second half varies it.
    const int patternA[8] = {0, 1, 2, 1, 3, 2, 1, 2};
    const int patternB[8] = {0, 2, 1, 2, 3, 1, 2, 1};
    for (int bar = 0; bar < bars; ++bar) {
        const Chord& c = chords[bar];
        const double t0 = bar * 4 * beat;
        for (int note : {c.a, c.b, c.c}) Pad(out, t0, 4 * beat, NoteHz(note), 0.07);
        Bass(out, t0, 1.8 * beat, NoteHz(c.root), 0.22);
        Bass(out, t0 + 2 * beat, 1.8 * beat, NoteHz(c.root), 0.16);
        const int tones[4] = {c.a + 12, c.b + 12, c.c + 12, c.a + 24};
        const int* pattern = bar < 4 ? patternA : patternB;
        for (int step = 0; step < 8; ++step) {
            const double accent = step % 2 == 0 ? 1.0 : 0.7;
            Pluck(out, t0 + step * beat / 2, NoteHz(tones[pattern[step]]), 0.09 * accent, 0.28, true);
        }
    }
    LowPassLoop(out, 5000);
    // Room for the effects mixed over it.
    Normalise(out, 0.50);
    return out;
}

// Rain: band-limited noise with slow gusts, a patter of tiny drops and a
// few clearer ones; 8 s, every part periodic in the loop.
Buffer Rain() {
    constexpr double seconds = 8.0;
    const auto n = static_cast<std::size_t>(seconds * kRate);
    Noise noise(0x5A17E1);
    Buffer hiss(n), low(n);
    for (std::size_t i = 0; i < n; ++i) hiss[i] = low[i] = noise.Bipolar();
    // Two low-passes soften the hiss; taking away the lowest part leaves
    // the rush of rain between a few hundred hertz and a few kilohertz.
    LowPassLoop(hiss, 2800);
    LowPassLoop(hiss, 2800);
    LowPassLoop(low, 250);
    Buffer out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double gust =
            0.85 + 0.10 * std::sin(kTwoPi * 2 * t / seconds) + 0.05 * std::sin(kTwoPi * 5 * t / seconds + 1.3);
        out[i] = gust * (hiss[i] - 0.8 * low[i]);
    }
    auto drop = [&](double start, double hz, double amp, double decay) {
        const long first = std::lround(start * kRate);
        const long count = std::lround(decay * 6 * kRate);
        double phase = 0;
        for (long k = 0; k < count; ++k) {
            const double t = static_cast<double>(k) / kRate;
            // Drops fall in pitch a little as they ring out.
            phase += kTwoPi * hz * (1 - 0.25 * std::min(1.0, t / (decay * 3))) / kRate;
            const double attack = std::min(1.0, t / 0.0015);
            Add(out, first + k, amp * attack * std::exp(-t / decay) * std::sin(phase), true);
        }
    };
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
        drop(noise.Range(0, seconds), noise.Range(2500, 5000), noise.Range(0.03, 0.08), noise.Range(0.002, 0.005));
    for (int i = 0; i < static_cast<int>(seconds * 4); ++i)
        drop(noise.Range(0, seconds), noise.Range(1200, 2600), noise.Range(0.10, 0.22), noise.Range(0.008, 0.02));
    // Under the music, not over it.
    Normalise(out, 0.35);
    return out;
}

// A short soft tick for buttons.
Buffer Click() {
    Buffer out(static_cast<std::size_t>(0.07 * kRate), 0.0);
    Noise noise(0xB7);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (1100 + 900 * std::exp(-t / 0.008)) / kRate;
        const double attack = std::min(1.0, t / 0.0008);
        const double tone = std::sin(phase) * std::exp(-t / 0.011);
        const double tap = noise.Bipolar() * std::exp(-t / 0.0015);
        out[i] = attack * (tone + 0.35 * tap);
    }
    LowPassLoop(out, 7000);
    FadeEdges(out, 0.0, 0.01);
    Normalise(out, 0.50);
    return out;
}

// A pop and a rising three-note chime, for windows that pop up.
Buffer Chime() {
    Buffer out(static_cast<std::size_t>(1.2 * kRate), 0.0);
    double phase = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.12 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (320 + 700 * std::min(1.0, t / 0.05)) / kRate;
        out[i] += 0.45 * std::min(1.0, t / 0.003) * std::exp(-t / 0.03) * std::sin(phase);
    }
    const int notes[3] = {84, 88, 91}; // C6 E6 G6
    for (int k = 0; k < 3; ++k) Pluck(out, 0.03 + 0.08 * k, NoteHz(notes[k]), 0.30, 0.22 + 0.08 * k, false);
    FadeEdges(out, 0.0, 0.15);
    Normalise(out, 0.60);
    return out;
}

bool WriteWav(const std::filesystem::path& file, const Buffer& x) {
    std::string data;
    data.reserve(x.size() * 2);
    for (double v : x) {
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        data.push_back(static_cast<char>(s & 0xFF));
        data.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    auto u16 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    std::string wav = "RIFF" + u32(36 + size) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(kRate) + u32(kRate * 2) +
                      u16(2) + u16(16) + "data" + u32(size) + data;
    std::ofstream out(file, std::ios::binary);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

void Report(const std::string& name, const Buffer& x) {
    double peak = 0, sum = 0, steps = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, std::abs(x[i]));
        sum += x[i] * x[i];
        if (i > 0) steps += std::abs(x[i] - x[i - 1]);
    }
    const double rms = std::sqrt(sum / static_cast<double>(x.size()));
    // The jump from the last sample to the first, against the mean step: a
    // loop that repeats without a click keeps it near 1 or below.
    const double seam = std::abs(x.back() - x.front()) / (steps / static_cast<double>(x.size() - 1));
    std::printf("%-10s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS  seam/step %.2f\n", name.c_str(),
                static_cast<double>(x.size()) / kRate, 20 * std::log10(peak), 20 * std::log10(rms), seam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zavrel_soundgen OUTDIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::pair<const char*, Buffer> sounds[] = {
        {"bg", Music()}, {"btn", Click()}, {"tanchuang", Chime()}, {"rain", Rain()}};
    for (const auto& [name, samples] : sounds) {
        if (!WriteWav(dir / (std::string(name) + ".wav"), samples)) {
            std::cerr << "zavrel_soundgen: cannot write " << (dir / name).string() << ".wav\n";
            return 1;
        }
        Report(name, samples);
    }
    return 0;
}
