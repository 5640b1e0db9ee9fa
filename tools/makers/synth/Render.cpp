/*
 * Turns a Recipe into PCM samples scaled to a target loudness. Render calls RenderRaw, which sizes
 * a buffer, lets MixNote run one Voice per note and add its output, and then puts the whole mix
 * through Reverb. A looping recipe is cut from the middle of a double-length mix, while any other
 * gets a short fade at its end. Sums may go beyond 1.0 on the way, because level is settled once,
 * in Render, from the finished mix. Buffers are interleaved: channel c of frame i sits at i *
 * channels + c.
 */
#include "Render.h"

#include <algorithm>
#include <cmath>

namespace trs {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// A xorshift generator: the same seed gives the same sequence, so a note renders identically each
// time. Adding or reordering draws changes the sound of existing recipes.
class Random {
public:
    // Zero would stay zero through every shift and xor, so it is replaced by 1.
    explicit Random(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // The upper 24 bits divided by 2^24, so the result can be 0 but stays just below 1.
    double Uniform() { return (Next() >> 8) * (1.0 / 16777216.0); }  // 0..1
    double Signed() { return Uniform() * 2.0 - 1.0; }

private:
    uint32_t s_;
};

// A second-order filter (the usual cookbook forms) whose cutoff may move while it runs.
class Biquad {
public:
    // Replaces the coefficients but keeps the past samples, so the cutoff can move during a note
    // without restarting the filter. The clamp keeps the cutoff below half the sample rate: at
    // 22050 Hz the highest is 9922.5 Hz. q is a divisor and must not be zero.
    void Set(FilterMode mode, double hz, double q, double rate) {
        hz = std::clamp(hz, 20.0, 0.45 * rate);
        const double w = kTwoPi * hz / rate;
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (mode) {
        case FilterMode::LowPass: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = b0; break;
        case FilterMode::HighPass: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = b0; break;
        case FilterMode::BandPass: b0 = alpha; b1 = 0; b2 = -alpha; break;
        case FilterMode::None: b0 = 1 + alpha; break;
        }
        // Dividing by a0 here, once per change, saves Run a division on every sample.
        const double a0 = 1 + alpha;
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0;
        a1_ = -2 * cw / a0; a2_ = (1 - alpha) / a0;
    }
    double Run(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_; x1_ = x; y2_ = y1_; y1_ = y;
        return y;
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Removes the step at each wrap of a naive square or saw (two-sample polynomial correction).
double PolyBlep(double t, double dt) {
    // Both t and dt are fractions of a period. Just after the wrap the correction runs from -1 to
    // 0, and just before it from 0 to +1, so a jump from -1 to +1 passes through 0 instead.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double Frac(double x) { return x - std::floor(x); }

// Attack, then decay towards the sustain level while held; after the hold a release that
// reaches exactly zero at its end.
double Held(const Instrument& ins, double t) {
    // With an attack of 0 this test fails for every t from 0 on, so the division is not reached.
    if (t < ins.attack) return t / ins.attack;
    // A plucked string dies away in its own delay line, so its envelope stays at 1 after the
    // attack.
    const double s = ins.wave == Wave::Pluck ? 1.0 : ins.sustain;
    // The factor 5 leaves e^-5, about 0.7 %, of the distance after decay seconds: with sustain 0.5
    // the level is then about 0.503.
    return s + (1.0 - s) * std::exp(-(t - ins.attack) * 5.0 / ins.decay);
}

double Envelope(const Instrument& ins, double t, double hold) {
    if (t < hold) return Held(ins, t);
    const double u = t - hold;
    if (u >= ins.release) return 0.0;
    // The release starts from the level reached at the end of the hold, even in mid-attack: attack
    // 0.1 s and hold 0.05 s start it at 0.5. The linear factor brings it to zero, which the
    // exponential alone would not do.
    return Held(ins, hold) * std::exp(-u * 5.0 / ins.release) * (1.0 - u / ins.release);
}

// Used both for a voice's buffer and for the length of the whole item, so the two agree on when a
// note ends.
double NoteSeconds(const Instrument& ins, const Note& n) { return n.hold + ins.release; }

// Renders one note to mono at full level; MixNote applies volume and pan. It keeps references to
// the instrument and the note, so both must outlive it.
class Voice {
public:
    Voice(const Instrument& ins, const Note& n, int rate) : ins_(ins), n_(n), rate_(rate), rnd_(n.seed) {
        if (ins.wave == Wave::Pluck) StartString();
        if (ins.wave == Wave::Sleigh) StartJingles();
    }

    // Pitch at time t: an exponential glide over the hold, with vibrato.
    double Pitch(double t) const {
        double f = n_.from;
        // Equal times give equal frequency ratios: from 440 to 880 Hz, the halfway point is about
        // 622 Hz. Capping t at the hold keeps the final pitch through the release. Both
        // frequencies must be above zero.
        if (n_.to != n_.from && n_.hold > 0) f = n_.from * std::pow(n_.to / n_.from, std::min(t, n_.hold) / n_.hold);
        if (ins_.vibDepth > 0 && ins_.vibRate > 0)
            f *= std::pow(2.0, ins_.vibDepth / 12.0 * std::sin(kTwoPi * ins_.vibRate * t));
        return f;
    }

    void Render(std::vector<float>& out) {
        const size_t frames = size_t(NoteSeconds(ins_, n_) * rate_) + 1;
        out.assign(frames, 0.0f);
        const bool filtered = ins_.filter != FilterMode::None;
        for (size_t i = 0; i < frames; i++) {
            const double t = double(i) / rate_;
            const double f = Pitch(t);
            // Coefficients need a sine and a cosine, so they are renewed only every 16 samples,
            // under a millisecond at 22050 Hz. Frame 0 is included, so the filter is set before
            // its first sample.
            if (filtered && i % 16 == 0) {
                double hz = ins_.cutoff > 0 ? ins_.cutoff : f * ins_.track;
                filter_.Set(ins_.filter, hz, ins_.q, rate_);
            }
            double x = Sample(t, f);
            if (filtered) x = filter_.Run(x);
            out[i] = float(x * Envelope(ins_, t, n_.hold));
        }
    }

private:
    double Osc(double phase, double dt) {
        switch (ins_.wave) {
        case Wave::Triangle: return 4.0 * std::fabs(phase - 0.5) - 1.0;
        case Wave::Square: {
            double v = phase < ins_.duty ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            // The falling edge lies at duty, so the phase is shifted to put that edge at 0, and
            // the correction is subtracted because the step goes down.
            v -= PolyBlep(Frac(phase - ins_.duty + 1.0), dt);
            return v;
        }
        case Wave::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        default: return std::sin(kTwoPi * phase);
        }
    }

    double Sample(double t, double f) {
        // The share of a period covered by one sample, held to 0.5, which is half the sample rate.
        const double dt = std::min(f / rate_, 0.5);
        switch (ins_.wave) {
        case Wave::Sine:
        case Wave::Triangle:
        case Wave::Square:
        case Wave::Saw: {
            double v = Osc(phase_, dt);
            phase_ = Frac(phase_ + dt);
            if (ins_.detune != 0) {
                // 1200 cents make an octave, so a detune of 12 runs the second oscillator about
                // 0.7 % faster. The average below keeps the pair at the level of one.
                const double dt2 = std::min(dt * std::pow(2.0, ins_.detune / 1200.0), 0.5);
                v = 0.5 * (v + Osc(phase2_, dt2));
                phase2_ = Frac(phase2_ + dt2);
            }
            return v;
        }
        case Wave::Noise: return rnd_.Signed();
        case Wave::Fm: {
            const double index = ins_.index * std::exp(-t / ins_.indexDecay);
            // Here phase2_ is the modulator's phase, not a detuned oscillator's. As index decays
            // the tone settles towards a plain sine.
            const double v = std::sin(kTwoPi * phase_ + index * std::sin(kTwoPi * phase2_));
            phase_ = Frac(phase_ + dt);
            phase2_ = Frac(phase2_ + dt * ins_.ratio);
            return v;
        }
        case Wave::Drum: {
            // With f = 50 and drop = 3 the pitch starts at 150 Hz and is about 87 Hz after
            // dropTime. Phase is accumulated rather than computed from t, so the sweep stays
            // continuous.
            const double fd = f * (1.0 + (ins_.drop - 1.0) * std::exp(-t / ins_.dropTime));
            double v = std::sin(kTwoPi * phase_);
            phase_ = Frac(phase_ + std::min(fd / rate_, 0.5));
            if (ins_.click > 0) v += ins_.click * rnd_.Signed() * std::exp(-t / 0.004);
            return v;
        }
        case Wave::Pluck: return StringSample();
        case Wave::Sleigh: return JingleSample(t);
        }
        return 0.0;
    }

    // Karplus-Strong: a noise burst circulating in a delay line one period long, softened and
    // shortened a little on every pass.
    void StartString() {
        period_ = double(rate_) / n_.from;
        // The spare cells keep the furthest read, half a sample beyond one period plus its
        // neighbour for interpolation, within the stored past. At 22050 Hz and 440 Hz the period
        // is 50.11 samples and the line has 54 cells.
        string_.assign(size_t(period_) + 4, 0.0);
        double prev = 0;
        for (size_t i = 0; i < string_.size(); i++) {
            double x = rnd_.Signed();
            prev = 0.6 * x + 0.4 * prev;  // a softer pluck than raw noise
            string_[i] = prev;
        }
        // Loss per pass so that the string falls by 60 dB in the decay time.
        loss_ = std::pow(0.001, period_ / (rate_ * ins_.decay));
    }

    double StringSample() {
        const size_t size = string_.size();
        auto at = [&](double back) {
            double pos = double(pos_) - back;
            while (pos < 0) pos += double(size);
            const size_t i0 = size_t(pos) % size, i1 = (i0 + 1) % size;
            const double fr = Frac(pos);
            return string_[i0] * (1.0 - fr) + string_[i1] * fr;
        };
        // Two reads half a sample either side of the period average to a delay of exactly one
        // period, fraction included, so the string stays in tune. The averaging also dulls high
        // partials first.
        const double y = loss_ * 0.5 * (at(period_ - 0.5) + at(period_ + 0.5));
        const double out = string_[pos_];
        string_[pos_] = y;
        pos_ = (pos_ + 1) % size;
        return out;
    }

    // A sleigh bell shake: a handful of little bells struck a few milliseconds apart, each a
    // cluster of inharmonic high partials that dies fast.
    void StartJingles() {
        // The order of the draws below is part of the sound: each bell takes its time, gain and
        // life, then a frequency and phase for each partial.
        const int count = 5;
        for (int j = 0; j < count; j++) {
            Jingle b;
            b.at = rnd_.Uniform() * 0.03;
            b.gain = 0.6 + 0.4 * rnd_.Uniform();
            b.life = 0.03 + 0.05 * rnd_.Uniform();
            for (int p = 0; p < 4; p++) {
                double hz = n_.from * (1.0 + 1.6 * rnd_.Uniform());
                // Partials reach up to 2.6 times the note's pitch, so they are capped below half
                // the sample rate to avoid folding back.
                b.hz[p] = std::min(hz, 0.42 * rate_);
                b.phase[p] = rnd_.Uniform();
            }
            jingles_.push_back(b);
        }
    }

    double JingleSample(double t) {
        double v = 0;
        for (const auto& b : jingles_) {
            const double u = t - b.at;
            // A bell not yet struck is skipped before it draws noise, so strike times also affect
            // which random values the others get.
            if (u < 0) continue;
            const double env = b.gain * std::exp(-u / b.life);
            double s = 0.3 * rnd_.Signed() * std::exp(-u / 0.004);
            for (int p = 0; p < 4; p++) s += 0.25 * std::sin(kTwoPi * (b.hz[p] * u + b.phase[p]));
            v += env * s;
        }
        return v;
    }

    struct Jingle {
        double at = 0, gain = 0, life = 0;
        double hz[4] = {}, phase[4] = {};
    };

    const Instrument& ins_;
    const Note& n_;
    int rate_;
    Random rnd_;
    Biquad filter_;
    double phase_ = 0, phase2_ = 0;
    std::vector<double> string_;
    double period_ = 1, loss_ = 1;
    size_t pos_ = 0;
    std::vector<Jingle> jingles_;
};

// Adds one note to buf, shifted by offset seconds, and drops whatever falls past frames. The
// instrument index must be valid and the shifted start not negative.
void MixNote(const Recipe& r, const Note& n, double offset, std::vector<float>& buf, size_t frames) {
    const Instrument& ins = r.instruments[n.instrument];
    std::vector<float> mono;
    Voice(ins, n, r.rate).Render(mono);
    const double g = n.gain * ins.vol;
    // Equal-power pan; a mono item takes the plain sum.
    double gl = g, gr = g;
    if (r.channels == 2) {
        // Centre gives an angle of 45 degrees and, with the root of 2, a gain of g on both sides.
        // Hard left gives 1.414 g and silence on the right.
        const double a = (n.pan + 1.0) * kPi / 4.0;
        gl = g * std::cos(a) * std::sqrt(2.0);
        gr = g * std::sin(a) * std::sqrt(2.0);
    }
    const size_t first = size_t(std::llround((n.start + offset) * r.rate));
    for (size_t i = 0; i < mono.size() && first + i < frames; i++) {
        if (r.channels == 2) {
            buf[2 * (first + i)] += float(mono[i] * gl);
            buf[2 * (first + i) + 1] += float(mono[i] * gr);
        } else {
            buf[first + i] += float(mono[i] * g);
        }
    }
}

// A small room after Schroeder and Moorer: eight damped combs and four all-passes per channel,
// the right channel's delays a little longer so the two differ.
void Reverb(const Recipe& r, std::vector<float>& buf) {
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kPasses[4] = {556, 441, 341, 225};
    const double scale = r.rate / 44100.0;
    // Room 0..1 maps to 0.70..0.98. Staying below 1 is what makes the echoes die out.
    const double feedback = 0.7 + 0.28 * r.room, damp = 0.25;
    const size_t frames = buf.size() / size_t(r.channels);
    // buf is overwritten channel by channel, but each channel's input is the sum of all of them,
    // so the untouched signal has to be kept.
    std::vector<float> dry(buf);
    for (int c = 0; c < r.channels; c++) {
        const int spread = c == 0 ? 0 : 23;
        std::vector<std::vector<double>> combs, passes;
        std::vector<size_t> cpos(8, 0), ppos(4, 0);
        std::vector<double> low(8, 0.0);
        for (int k : kCombs) combs.emplace_back(size_t((k + spread) * scale), 0.0);
        for (int k : kPasses) passes.emplace_back(size_t((k + spread) * scale), 0.0);
        for (size_t i = 0; i < frames; i++) {
            double in = 0;
            for (int cc = 0; cc < r.channels; cc++) in += dry[i * r.channels + cc];
            in *= 0.015;
            double out = 0;
            for (int k = 0; k < 8; k++) {
                double& cell = combs[k][cpos[k]];
                out += cell;
                // A one-pole low-pass inside the loop: highs lose more than lows on every trip
                // round the comb.
                low[k] = cell * (1 - damp) + low[k] * damp;
                cell = in + low[k] * feedback;
                cpos[k] = (cpos[k] + 1) % combs[k].size();
            }
            for (int k = 0; k < 4; k++) {
                double& cell = passes[k][ppos[k]];
                // cell is a reference, so the output has to be taken before the next line
                // overwrites the delayed value.
                const double y = cell - out;
                cell = out + cell * 0.5;
                out = y;
                ppos[k] = (ppos[k] + 1) % passes[k].size();
            }
            const size_t j = i * r.channels + c;
            buf[j] = float(dry[j] * (1.0 - r.reverb) + out * r.reverb * 3.0);
        }
    }
}

}  // namespace

// The RMS of the loudest window, so silence around a short sound does not lower its measured
// level. Channels are averaged within each frame.
double WindowRms(const Pcm& pcm) {
    const size_t frames = pcm.Frames();
    if (!frames) return 0;
    const size_t window = std::max<size_t>(1, size_t(kWindowSeconds * pcm.rate));
    std::vector<double> energy(frames);
    for (size_t i = 0; i < frames; i++) {
        double e = 0;
        for (int c = 0; c < pcm.channels; c++) e += double(pcm.samples[i * pcm.channels + c]) * pcm.samples[i * pcm.channels + c];
        energy[i] = e / pcm.channels;
    }
    // A sound shorter than the window is measured over its own length.
    const size_t w = std::min(window, frames);
    // Running totals make each window one subtraction: energies 1, 4, 9 give 0, 1, 5, 14, and
    // windows of two frames hold 5 and 13.
    std::vector<double> sums(frames + 1, 0.0);
    for (size_t i = 0; i < frames; i++) sums[i + 1] = sums[i] + energy[i];
    double best = 0;
    for (size_t start = 0;; start++) {
        if (start + w > frames) start = frames - w;
        best = std::max(best, sums[start + w] - sums[start]);
        if (start + w >= frames) break;
    }
    return std::sqrt(std::max(best, 0.0) / double(w));
}

double Rms(const Pcm& pcm) {
    if (pcm.samples.empty()) return 0;
    double e = 0;
    for (float s : pcm.samples) e += double(s) * s;
    return std::sqrt(e / double(pcm.samples.size()));
}

double Peak(const Pcm& pcm) {
    double p = 0;
    for (float s : pcm.samples) p = std::max(p, double(std::fabs(s)));
    return p;
}

Pcm RenderRaw(const Recipe& r) {
    Pcm pcm;
    pcm.rate = r.rate;
    pcm.channels = r.channels;
    double tail = 0;  // how far sounds ring past their start
    for (const auto& n : r.notes) tail = std::max(tail, n.start + NoteSeconds(r.instruments[n.instrument], n));
    // The allowance grows with the room: 1.4 s at the default of 0.5.
    const double reverbTail = r.reverb > 0 ? 0.4 + 2.0 * r.room : 0.0;

    if (r.loop) {
        // Two passes back to back: the second already holds what the first lets ring into it,
        // reverb included, so taking it alone joins its end to its start sample for sample.
        const size_t loop = size_t(std::llround(r.length * r.rate));
        // In a 2 s loop, a note at 1.8 s that rings for 0.5 s spills 0.3 s into the second pass,
        // which is the part kept. No fade is applied, since it would leave a dip at the join.
        const size_t frames = 2 * loop;
        std::vector<float> buf(frames * r.channels, 0.0f);
        for (const auto& n : r.notes) {
            MixNote(r, n, 0.0, buf, frames);
            MixNote(r, n, r.length, buf, frames);
        }
        if (r.reverb > 0) Reverb(r, buf);
        pcm.samples.assign(buf.begin() + std::ptrdiff_t(loop * r.channels), buf.end());
        return pcm;
    }

    const double seconds = r.length > 0 ? r.length : tail + reverbTail + 0.01;
    const size_t frames = size_t(std::llround(seconds * r.rate));
    pcm.samples.assign(frames * r.channels, 0.0f);
    for (const auto& n : r.notes) MixNote(r, n, 0.0, pcm.samples, frames);
    if (r.reverb > 0) Reverb(r, pcm.samples);
    // A fixed length may cut a sound short: end it with a short fade rather than a step.
    const size_t fade = std::min(frames, size_t(0.008 * r.rate));
    for (size_t i = 0; i < fade; i++) {
        const float g = float(fade - 1 - i) / float(fade);
        for (int c = 0; c < r.channels; c++) pcm.samples[(frames - fade + i) * r.channels + c] *= g;
    }
    return pcm;
}

Pcm Render(const Recipe& r) {
    Pcm pcm = RenderRaw(r);
    const double level = r.music ? Rms(pcm) : WindowRms(pcm);
    const double peak = Peak(pcm);
    // Silence has no level to scale from, and the divisions below need both values above zero.
    if (level <= 0 || peak <= 0) return pcm;
    // The smaller gain wins, so the peak limit holds even if the loudness target is missed: if
    // loudness asks for 2.0 and the peak allows 1.1, 1.1 is used.
    const double gain = std::min((r.music ? kMusicRms : kEffectRms) / level, (r.music ? kMusicPeak : kEffectPeak) / peak);
    for (float& s : pcm.samples) s = float(s * gain);
    return pcm;
}

}  // namespace trs
