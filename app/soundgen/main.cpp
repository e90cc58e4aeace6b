// soundgen: synthesises every sound the game plays into WAV files (16-bit mono, 22050 Hz).
//
//   soundgen OUT_DIR        (scripts write assets/sounds with it)
//
// Each effect is a few oscillators with pitch and volume envelopes; the music is a short
// chord loop with a bass line and a plucked melody, made to repeat without a seam.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Used for both the synthesis and the WAV header; if the two differed, sounds would play at the
// wrong speed and pitch.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

using Samples = std::vector<double>;

// Integers are written in the host's byte order, which matches WAV on a little-endian machine. If
// the file does not open, the writes do nothing and the stream's failed state becomes the result.
bool WriteWav(const std::filesystem::path& path, const Samples& s) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Two bytes a sample, so one second takes 44100 bytes.
    uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    // Clamping comes first because converting a double outside the int16_t range is undefined.
    // Full level 1.0 becomes 30000, just under the 32767 limit, and -0.5 becomes -15000.
    for (double v : s) u16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 30000)));
    return static_cast<bool>(f);
}

// Calls voice once per sample, in time order, which voices that keep state rely on. t is in
// seconds and k runs from 0 to just under 1. The length is cut to whole samples: 0.25 s gives
// 5512.
Samples Make(double seconds, const std::function<double(double t, double k)>& voice) {
    Samples s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        s[i] = voice(t, t / seconds);
    }
    return s;
}

// The constant seed makes runs repeatable with the same standard library. All sounds draw from
// this one generator, so adding or moving a noisy sound changes the noise in those after it.
std::mt19937 g_noise(7);
double Noise() {
    return std::uniform_real_distribution<double>(-1, 1)(g_noise);
}
// Phase is counted in cycles, not radians: 0.25 gives 1 and 0.75 gives -1.
double Square(double phase) {
    return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0;
}
// Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
double Tri(double phase) {
    return 4 * std::abs(std::fmod(phase, 1.0) - 0.5) - 1;
}
// An attack-decay envelope: quick rise, exponential fall.
double Env(double t, double attack, double decay) {
    // Zero at t = 0, so a note starts without a jump. Both times must be above zero, as they are
    // divisors.
    return std::min(1.0, t / attack) * std::exp(-t / decay);
}

// A sweep from f0 to f1 Hz: the phase is the integral of the frequency.
double Sweep(double t, double seconds, double f0, double f1) {
    // The result is in cycles: from 420 to 80 Hz over 0.6 s it ends at 150. Multiplying the
    // current frequency by t instead would sweep twice as far.
    return f0 * t + (f1 - f0) * t * t / (2 * seconds);
}

// Low-pass filtered noise whose cutoff glides from f0 to f1. The lambda is mutable because lp
// carries the filter's state from one sample to the next.
Samples Whoosh(double seconds, double f0, double f1, double level) {
    double lp = 0;
    return Make(seconds, [=](double, double k) mutable {
        // The share of the gap to the new noise value closed per sample; 2500 Hz gives about 0.11.
        // The clamp keeps the filter moving and stable.
        double cutoff = std::clamp((f0 + (f1 - f0) * k) / kRate, 0.01, 0.9);
        lp += cutoff * (Noise() - lp);
        return level * lp * std::sin(kPi * k);
    });
}

// Mixes a falling tone with noise: noise = 0.3 means 70% tone and 30% noise. The decay is a
// quarter of the length, so the sound has dropped to about 2% when it is cut off.
Samples Hit(double f0, double f1, double seconds, double noise) {
    return Make(seconds, [=](double t, double) {
        double tone = std::sin(2 * kPi * Sweep(t, seconds, f0, f1));
        return 0.7 * Env(t, 0.002, seconds / 4) * ((1 - noise) * tone + noise * Noise());
    });
}

// Starts a note every step seconds and lets earlier ones ring on beneath it. The extra three
// decays leave room for the last to fade: two notes at step 0.07 and decay 0.1 take 0.44 s.
Samples Notes(const std::vector<double>& freqs, double step, double decay, bool square) {
    return Make(step * static_cast<double>(freqs.size()) + decay * 3, [=](double t, double) {
        double v = 0;
        for (size_t n = 0; n < freqs.size(); ++n) {
            double u = t - step * static_cast<double>(n);
            // This note has not begun yet.
            if (u < 0)
                continue;
            double ph = freqs[n] * u;
            v += 0.35 * Env(u, 0.004, decay) * (square ? 0.5 * Square(ph) : std::sin(2 * kPi * ph));
        }
        return v;
    });
}

// Equal temperament: 12 semitones up doubles 440 to 880 Hz, and 3 up gives about 523 Hz.
double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

Samples Music() {
    // Four bars of I-V-vi-IV in C at 120 bpm, 8 s, looped by the game.
    const double beat = 0.5, bar = 4 * beat, seconds = 4 * bar;
    const int roots[4] = {-9, -2, 0, -4};  // C, G, A, F (semitones from A4)
    // One entry per eighth note, eight to a bar; 32 of 0.25 s fill the 8 s.
    const int melody[32] = {3, 7,  10, 7,  3, 7,  10, 15, 5, 10, 14, 10, 5, 10, 14, 12,
                            7, 12, 15, 12, 7, 12, 15, 19, 8, 12, 15, 12, 8, 10, 12, 14};
    // Capturing the locals by reference works because Make has finished calling the voice when it
    // returns.
    return Make(seconds, [&](double t, double) {
        int b = std::min(3, static_cast<int>(t / bar));
        double inBar = t - b * bar;
        double v = 0;
        // Bass on every beat.
        double ub = std::fmod(inBar, beat);
        // The envelope restarts on each beat while the phase runs on with t. A change of root
        // therefore falls where the envelope is zero and is not heard as a click.
        v += 0.28 * Env(ub, 0.005, 0.18) * Tri(Note(roots[b] - 24) * t);
        // Pad: the triad, soft.
        for (int iv : {0, 4, 7}) {
            // Lowers the third from 4 to 3 semitones in the third bar alone.
            int third = (b == 2 && iv == 4) ? 3 : iv;  // A minor
            v += 0.05 * std::sin(2 * kPi * Note(roots[b] - 12 + third) * t);
        }
        // Plucked melody in eighths.
        int idx = std::min(31, static_cast<int>(t / (beat / 2)));
        // Time since the current eighth began: at t = 3.1 the index is 12 and um is 0.1.
        double um = t - idx * (beat / 2);
        v += 0.16 * Env(um, 0.003, 0.12) * Square(Note(melody[idx] - 9) * t) * 0.6;
        // Hat on the off-beats.
        double uh = std::fmod(t + beat / 2, beat);
        // The half-beat shift makes uh restart at 0.25 s, 0.75 s and so on.
        v += 0.05 * Env(uh, 0.001, 0.02) * Noise();
        // Fade the first and last milliseconds so the loop has no click.
        double edge = std::min(t, seconds - t);
        // Both ends reach full level over 5 ms; 1 ms from an end the factor is 0.2.
        return v * std::min(1.0, edge / 0.005);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUT_DIR\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    struct Sound {
        const char* name;
        Samples samples;
    };
    // A braced list is evaluated left to right, which fixes the order of the noise draws.
    // Everything is synthesised before the first file is written.
    std::vector<Sound> sounds{
        {"music", Music()},
        {"click", Hit(1400, 900, 0.06, 0.1)},
        {"drag", Whoosh(0.25, 300, 2500, 0.8)},
        {"drop", Hit(220, 90, 0.2, 0.3)},
        {"die", Make(0.6, [](double t,
                             double) { return 0.5 * Env(t, 0.01, 0.25) * Square(Sweep(t, 0.6, 420, 80)); })},
        {"attack", Hit(180, 60, 0.18, 0.6)},
        {"attack_sword", Whoosh(0.22, 800, 4000, 1.0)},
        {"attack_axe", Hit(140, 50, 0.25, 0.7)},
        {"attack_hammer", Hit(90, 40, 0.3, 0.5)},
        {"attack_knife", Whoosh(0.12, 2000, 6000, 0.9)},
        {"attack_pistol", Hit(900, 80, 0.2, 0.85)},
        {"attack_hand", Hit(300, 120, 0.12, 0.5)},
        {"get_weapon", Notes({Note(3), Note(7), Note(10), Note(15)}, 0.06, 0.12, true)},
        {"henshin", Make(0.7,
                         [](double t, double) {
                             return 0.4 * std::sin(kPi * t / 0.7) *
                                    std::sin(2 * kPi * Sweep(t, 0.7, 300, 1500));
                         })},
        {"win", Notes({Note(3), Note(7), Note(10), Note(15), Note(10), Note(15)}, 0.12, 0.3, true)},
        {"lose", Notes({Note(7), Note(3), Note(0), Note(-5)}, 0.22, 0.35, false)},
        {"pickup", Notes({Note(10), Note(17)}, 0.07, 0.1, false)},
        {"trap", Hit(600, 200, 0.3, 0.9)},
        {"bonus", Notes({Note(15), Note(19), Note(22), Note(27)}, 0.05, 0.2, false)},
        {"chest", Notes({Note(7), Note(12), Note(19)}, 0.08, 0.25, false)},
        {"princess", Notes({Note(12), Note(16), Note(19), Note(24)}, 0.1, 0.3, false)},
        {"coin", Notes({Note(19), Note(24)}, 0.06, 0.08, true)},
        {"spin",
         Make(1.2, [](double t, double) { return 0.4 * Env(std::fmod(t, 0.08), 0.001, 0.01) * Noise(); })},
    };
    // Stops at the first file that fails, leaving those already written in place.
    for (auto& s : sounds) {
        auto path = out / (std::string(s.name) + ".wav");
        if (!WriteWav(path, s.samples)) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("wrote %zu sounds into %s\n", sounds.size(), out.string().c_str());
    return 0;
}
