#pragma once

// Tables of sequences that every render harness plays alike (the Player in
// process, the built VST3 module and the built CLAP module), each with what
// it must sound like: the twelve play modes, the five insert effects and the
// arpeggiator's note order over a held chord. Plain C++, like NoteSequence.h.

#include "tests/common/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace vxmseq
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
// Measures

/** The amplitude of the component at `hertz` over [from, to), by correlation;
    exact when the span holds a whole number of its cycles. */
inline double amplitudeAt (const std::vector<float>& samples, double hertz, size_t from, size_t to)
{
    double re = 0.0, im = 0.0;

    for (size_t i = from; i < to && i < samples.size(); ++i)
    {
        const auto phase = 2.0 * pi * hertz * (double) i / rate;
        re += samples[i] * std::cos (phase);
        im += samples[i] * std::sin (phase);
    }

    return to > from ? 2.0 * std::sqrt (re * re + im * im) / (double) (to - from) : 0.0;
}

inline double rootMeanSquare (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    size_t count = 0;

    for (size_t i = from; i < to && i < samples.size(); ++i, ++count)
        sum += (double) samples[i] * samples[i];

    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (std::fmax (ratio, 1.0e-12));
}

/** The share of samples over [from, to) equal to the one before them. */
inline double heldShare (const std::vector<float>& samples, size_t from, size_t to)
{
    size_t held = 0, count = 0;

    for (size_t i = from + 1; i < to && i < samples.size(); ++i, ++count)
        if (samples[i] == samples[i - 1])
            ++held;

    return count > 0 ? (double) held / (double) count : 0.0;
}

inline std::string describe (const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0)
{
    char text[256];
    std::snprintf (text, sizeof (text), format, a, b, c, d);
    return text;
}

//==============================================================================
// Play modes

/** The play-mode sample: three tones in a row (480, 800 and 1200 Hz, 24000
    frames each) and one silent frame, so the play window runs from frame 0 to
    frame 72000. The tone heard tells where in the sample the voice reads, and
    its frequency whether the voice kept its pitch. Every jump the cases make
    (grain steps of 3000 to 12000 frames, 3000-frame loops, the 72000-frame
    wrap) is a whole number of periods of all three tones (600 frames), so the
    grains join without a phase jump and the frequency measure stays exact. */
constexpr int toneFrames = 24000;
constexpr int windowEndFrame = 3 * toneFrames;
constexpr double toneHertz[] = { 480.0, 800.0, 1200.0 };

inline std::vector<float> threeToneFrames()
{
    std::vector<float> frames ((size_t) windowEndFrame + 1, 0.0f);

    for (int frame = 0; frame < windowEndFrame; ++frame)
        frames[(size_t) frame] = 0.5f * (float) std::sin (2.0 * pi * toneHertz[frame / toneFrames] * frame / rate);

    return frames;
}

/** What sounds over [from, to) samples after the key: a tone of `hertz`, or silence (0). */
struct Segment
{
    int from, to;
    double hertz;
};

struct PlayModeCase
{
    const char* what;
    Properties row; // the sample row's own settings, beside those every case shares
    int noteAt;     // the key's sample; the legato modes start from it
    std::vector<Segment> heard;
};

/** With a loop length of 3000 frames and a flux of 12 every stretched grain
    lasts 6000 output samples and moves the grain start by 6000 × speed frames.
    Where a grain straddles a change of tone the table leaves a gap. */
inline std::vector<PlayModeCase> playModeCases()
{
    constexpr double a = toneHertz[0], b = toneHertz[1], c = toneHertz[2];

    return {
        { "0 forward: reads up and stops at the window end", { { "play_mode", "0" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 72000, c }, { 72000, 80000, 0 } } },
        { "0 forward, an octave up: reads twice as fast", { { "play_mode", "0" }, { "tune", "12" } }, 0,
          { { 0, 12000, 2 * a }, { 12000, 24000, 2 * b }, { 24000, 36000, 2 * c }, { 36000, 44000, 0 } } },
        { "0 forward with the loop flag: repeats its loop window", { { "play_mode", "0" }, { "loop_enable", "1" }, { "loop_fade", "0.2" } }, 0,
          { { 0, 40000, a }, { 40000, 80000, a } } },
        { "1 reverse: reads down from the end and stops at the start", { { "play_mode", "1" } }, 0,
          { { 0, 24000, c }, { 24000, 48000, b }, { 48000, 72000, a }, { 72000, 80000, 0 } } },
        { "1 reverse with the loop flag: repeats the loop window below its start", { { "play_mode", "1" }, { "loop_enable", "1" }, { "loop_fade", "0.2" } }, 0,
          { { 0, 40000, c }, { 40000, 80000, c } } },
        { "2 loop: wraps to the start", { { "play_mode", "2" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 72000, c }, { 72000, 96000, a }, { 96000, 120000, b } } },
        { "3 ping-pong: turns at both ends", { { "play_mode", "3" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 96000, c }, { 96000, 120000, b }, { 120000, 168000, a } } },
        // Started at frame 25, a crest of the 480 Hz tone, as is the loop end 3000
        // frames above it: a sine turned back at its crest runs on unbroken.
        { "3 ping-pong with the loop flag: turns at the loop window's ends",
          { { "play_mode", "3" }, { "loop_enable", "1" }, { "sample_start", "25" } }, 0,
          { { 0, 40000, a }, { 40000, 80000, a } } },
        // Key at 29999 without tempo matching: start frame 1 + 29999 mod 71999 = 30000.
        { "4 loop legato: starts at the host's time and wraps to there", { { "play_mode", "4" } }, 29999,
          { { 0, 18000, b }, { 18000, 42000, c }, { 42000, 60000, b }, { 60000, 84000, c } } },
        { "5 ping-pong legato: starts at the host's time, turns at both ends", { { "play_mode", "5" } }, 29999,
          { { 0, 18000, b }, { 18000, 66000, c }, { 66000, 90000, b }, { 90000, 138000, a } } },

        { "6 stretched: reads up at speed 1 and stops", { { "play_mode", "6" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 72000, c }, { 78000, 86000, 0 } } },
        { "6 stretched at half speed: the same pitch for twice as long", { { "play_mode", "6" }, { "speed", "0.5" } }, 0,
          { { 0, 48000, a }, { 48000, 96000, b }, { 96000, 144000, c }, { 150000, 158000, 0 } } },
        { "6 stretched at double speed: the same pitch for half as long", { { "play_mode", "6" }, { "speed", "2" } }, 0,
          { { 0, 12000, a }, { 12000, 24000, b }, { 24000, 36000, c }, { 42000, 50000, 0 } } },
        { "6 stretched an octave up: twice the pitch at the same speed", { { "play_mode", "6" }, { "tune", "12" } }, 0,
          { { 0, 24000, 2 * a }, { 24000, 48000, 2 * b }, { 48000, 72000, 2 * c }, { 78000, 86000, 0 } } },
        { "7 reverse stretched: reads down through the window and stops", { { "play_mode", "7" } }, 0,
          { { 0, 24000, c }, { 24000, 48000, b }, { 48000, 72000, a }, { 78000, 86000, 0 } } },
        { "8 loop stretched: wraps to the window start", { { "play_mode", "8" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 78000, c }, { 78000, 96000, a }, { 96000, 120000, b } } },
        { "9 ping-pong stretched: the grains turn at both ends", { { "play_mode", "9" } }, 0,
          { { 0, 24000, a }, { 24000, 48000, b }, { 48000, 102000, c }, { 102000, 126000, b }, { 126000, 174000, a } } },
        { "10 loop legato stretched: starts at the host's time, wraps to the window start", { { "play_mode", "10" } }, 29999,
          { { 0, 18000, b }, { 18000, 48000, c }, { 48000, 66000, a }, { 66000, 90000, b } } },
        { "11 ping-pong legato stretched: starts at the host's time, turns at both ends", { { "play_mode", "11" } }, 29999,
          { { 0, 18000, b }, { 18000, 72000, c }, { 72000, 96000, b }, { 96000, 144000, a } } },
    };
}

/** One key held over the whole render, Auto-Vexmore off, so one note plays the
    case's row: full level from its first sample, silent within a millisecond
    of its release. At another host rate the 48 kHz file sounds as long and at
    the same pitch: the key and every segment come as long after the start. */
inline Sequence playModeSequence (const std::string& path, const PlayModeCase& c, double hostRate = rate)
{
    Sequence s;
    Properties row { { "filename", path }, { "length", "32" }, { "loop_length", "3000" }, { "stretch_div", "12" } };
    row.insert (row.end(), c.row.begin(), c.row.end());

    s.document.sampleRows = { row };
    s.document.amplitudeRows = { { { "fixed_length", "0" }, { "amp_release", "0.001" } } };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.document.parameters = { { "auto_vexmore", "0" } };
    s.hostRate = hostRate;
    s.notes = { { samplesAt (hostRate, c.noteAt), true, 60 } };
    s.numSamples = (int) samplesAt (hostRate, c.noteAt + c.heard.back().to + 256);
    return s;
}

/** Empty when every segment sounds as the case says; else what did not. Each
    segment is measured without its first and last 300 samples (at 48 kHz). */
inline std::string segmentFaults (const std::vector<float>& samples, const PlayModeCase& c, double hostRate = rate)
{
    constexpr int margin = 300;
    std::string faults;

    for (const auto& segment : c.heard)
    {
        const auto from = (size_t) samplesAt (hostRate, c.noteAt + segment.from + margin);
        const auto to = (size_t) samplesAt (hostRate, c.noteAt + segment.to - margin);
        const auto peak = peakOf (samples, from, to);

        if (segment.hertz == 0.0)
        {
            if (peak > 1.0e-4f)
                faults += describe ("[%.0f, %.0f): silence expected, peak %g\n", segment.from, segment.to, peak);

            continue;
        }

        const auto hertz = frequencyOf (samples, from, to, hostRate);

        if (std::fabs (hertz - segment.hertz) > 0.002 * segment.hertz || peak < 0.45f || peak > 0.55f)
            faults += describe ("[%.0f, %.0f): %.0f Hz at 0.5 expected, heard %.2f Hz", segment.from, segment.to,
                                segment.hertz, hertz)
                      + describe (" at %.3f\n", peak);
    }

    return faults;
}

//==============================================================================
// Inserts

/** Probe tones, spread over the spectrum, each a whole number of cycles in the
    4800-sample windows they are measured over (multiples of 10 Hz), 0.03 each. */
inline const std::vector<double>& probeHertz()
{
    static const std::vector<double> hertz { 100, 150, 220, 330, 500, 750, 1100, 1650, 2500, 3700, 5500, 8200, 12000 };
    return hertz;
}

constexpr double probeLevel = 0.03;
constexpr int probeWindow = 4800;

inline std::vector<float> probeFrames (int count)
{
    std::vector<float> frames ((size_t) count, 0.0f);
    const auto& hertz = probeHertz();

    for (size_t k = 0; k < hertz.size(); ++k)
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] += (float) (probeLevel * std::sin (2.0 * pi * hertz[k] * (double) i / rate + 0.7 * (double) k * k));

    return frames;
}

/** The gain of each probe tone, in dB, over the window starting at `from`. */
inline std::vector<double> probeGains (const std::vector<float>& samples, size_t from)
{
    std::vector<double> gains;

    for (const auto hertz : probeHertz())
        gains.push_back (decibels (amplitudeAt (samples, hertz, from, from + probeWindow) / probeLevel));

    return gains;
}

/** The phaser's response at `hertz`: the dry signal plus depth × the chain,
    whose input is the signal plus feedback × its own previous output, each of
    its stages a first-order all-pass (z⁻¹ − a) / (1 − a z⁻¹), with a set by
    where the position puts the sweep between its limits (cutoff-scale values). */
inline double phaserGain (double hertz, int poles, double depth, double feedback, double freqMin, double freqMax,
                          double position)
{
    const auto scaleToHz = [] (double x) { return std::fmin (22000.0, std::fmax (20.0, std::exp (3.0 + 0.05 * x))); };
    const auto dMin = (double) (float) (scaleToHz (freqMin) / (rate / 2.0));
    const auto dMax = (double) (float) (scaleToHz (freqMax) / (rate / 2.0));
    const auto d = (double) (float) ((position + 1.0) / 2.0 * (dMax - dMin) + dMin);
    const auto coefficient = (1.0 - d) / (1.0 + d);

    const auto zInverse = std::polar (1.0, -2.0 * pi * hertz / rate);
    const auto stage = (zInverse - coefficient) / (1.0 - coefficient * zInverse);
    const auto chain = std::pow (stage, poles);
    return std::abs (1.0 + depth * chain / (1.0 - feedback * zInverse * chain));
}

struct InsertCase
{
    const char* what;
    Properties row;                    // the insert's settings
    std::vector<float> (*frames)();    // the sample it plays
    std::string (*faults) (const std::vector<float>& samples, int noteAt);
};

constexpr int insertNoteAt = 1000;

inline std::vector<float> longProbe() { return probeFrames (24000); }
inline std::vector<float> shortProbe() { return probeFrames (6000); }
inline std::vector<float> longSine() { return sineFrames (480.0); }

/** Gains of the probe over its fourth window, 14400 samples after the key,
    when even the slowest phaser's feedback has settled. */
inline std::vector<double> steadyGains (const std::vector<float>& samples, int noteAt)
{
    return probeGains (samples, (size_t) (noteAt + 3 * probeWindow));
}

inline std::string gainFault (size_t tone, double gain, const char* expected)
{
    return describe ("%.0f Hz: ", probeHertz()[tone]) + describe ("%.2f dB, ", gain) + expected + "\n";
}

/** Two seconds of sound after the key, enough for every case's tail. */
constexpr int insertRenderLength = 48000;

inline std::vector<InsertCase> insertCases()
{
    return {
        { "none: every probe tone passes at its own level", { { "insert_type", "0" } }, longProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto gains = steadyGains (s, noteAt);

              for (size_t k = 0; k < gains.size(); ++k)
                  if (std::fabs (gains[k]) > 0.05)
                      faults += gainFault (k, gains[k], "0 dB expected");

              return faults;
          } },
        // Cutoff 78.155 on the cutoff scale is 1 kHz; 24 dB per octave above it.
        { "filter LP24 at 1 kHz: the low tones pass, the high ones are gone",
          { { "insert_type", "1" }, { "insert_filter_type", "4" }, { "insert_filter_freq", "78.155" } }, longProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto gains = steadyGains (s, noteAt);

              for (size_t k = 0; k < gains.size(); ++k)
              {
                  const auto hertz = probeHertz()[k];

                  if (hertz <= 330.0 && std::fabs (gains[k]) > 3.0)
                      faults += gainFault (k, gains[k], "within 3 dB of 0 expected");
                  if (hertz >= 5500.0 && gains[k] > -40.0)
                      faults += gainFault (k, gains[k], "below -40 dB expected");
                  if (k > 0 && hertz >= 1650.0 && gains[k] >= gains[k - 1])
                      faults += gainFault (k, gains[k], "below the tone beneath expected");
              }

              return faults;
          } },
        { "filter HP24 at 1 kHz: the high tones pass, the low ones are gone",
          { { "insert_type", "1" }, { "insert_filter_type", "5" }, { "insert_filter_freq", "78.155" } }, longProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto gains = steadyGains (s, noteAt);

              for (size_t k = 0; k < gains.size(); ++k)
              {
                  const auto hertz = probeHertz()[k];

                  if (hertz >= 5500.0 && std::fabs (gains[k]) > 3.0)
                      faults += gainFault (k, gains[k], "within 3 dB of 0 expected");
                  if (hertz <= 220.0 && gains[k] > -40.0)
                      faults += gainFault (k, gains[k], "below -40 dB expected");
              }

              return faults;
          } },
        { "phaser, 4 poles, no feedback: notches where the chain turns the phase over",
          { { "insert_type", "2" }, { "insert_phaser_poles", "4" }, { "insert_phaser_fback", "0" } }, longProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto gains = steadyGains (s, noteAt);

              for (size_t k = 0; k < gains.size(); ++k)
              {
                  const auto expected = decibels (phaserGain (probeHertz()[k], 4, 1.0, 0.0, 10.0, 90.0, 0.0));

                  if (std::fabs (gains[k] - expected) > 0.2)
                      faults += gainFault (k, gains[k], describe ("%.2f dB expected", expected).c_str());
              }

              return faults;
          } },
        { "phaser, 18 poles, feedback 0.6, swept low: the comb the chain and its feedback make",
          { { "insert_type", "2" }, { "insert_phaser_poles", "18" }, { "insert_phaser_fback", "0.6" },
            { "insert_phaser_position", "-0.5" } }, longProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto gains = steadyGains (s, noteAt);

              for (size_t k = 0; k < gains.size(); ++k)
              {
                  const auto expected = decibels (phaserGain (probeHertz()[k], 18, 1.0, 0.6, 10.0, 90.0, -0.5));

                  if (std::fabs (gains[k] - expected) > 0.3)
                      faults += gainFault (k, gains[k], describe ("%.2f dB expected", expected).c_str());
              }

              return faults;
          } },
        // The sample ends after 6000 frames; the voice's second-long release keeps its insert running.
        { "reverb: a tail after the note, and the dry note at its reverb's level",
          { { "insert_type", "3" }, { "insert_reverb_size", "0.8" }, { "insert_reverb_mix", "0.5" } }, shortProbe,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto during = rootMeanSquare (s, (size_t) noteAt + 1000, (size_t) noteAt + 5000);
              const auto tail = rootMeanSquare (s, (size_t) noteAt + 8000, (size_t) noteAt + 20000);
              const auto late = rootMeanSquare (s, (size_t) noteAt + 36000, (size_t) noteAt + 48000);
              const auto dry = probeLevel * std::sqrt (probeHertz().size() / 2.0);

              if (during < dry)
                  faults += describe ("the note: rms %g, at least the dry %g expected\n", during, dry);
              if (tail < 0.05 * dry)
                  faults += describe ("the tail: rms %g, at least %g expected\n", tail, 0.05 * dry);
              if (late >= tail)
                  faults += describe ("the tail does not decay: rms %g later, %g before\n", late, tail);

              return faults;
          } },
        { "delay 50 ms, feedback 0.5, mix 0.5: echoes every 2400 samples, halving",
          { { "insert_type", "4" }, { "insert_delay_time", "50" }, { "insert_delay_feedback", "0.5" },
            { "insert_delay_mix", "0.5" } }, clickFrames,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              float level = 0.5f;

              for (int echo = 0; echo < 5; ++echo)
              {
                  const auto at = (size_t) (noteAt + 2400 * echo);

                  if (std::fabs (s[at] - level) > 1.0e-5f)
                      faults += describe ("sample %.0f: %g, %g expected\n", 2400.0 * echo, s[at], level);

                  if (const auto between = peakOf (s, at + 1, at + 2400); between != 0.0f)
                      faults += describe ("after sample %.0f: peak %g, silence expected\n", 2400.0 * echo, between);

                  level *= 0.5f;
              }

              return faults;
          } },
        // Rate 105.881 holds at e^(3 + 0.05 × 105.881), 4000 Hz: a twelfth of the samples are taken.
        { "crusher at 4 kHz: holds 12 samples, images the tone around the hold rate",
          { { "insert_type", "5" }, { "insert_bitcrush_rate", "105.881" } }, longSine,
          [] (const std::vector<float>& s, int noteAt)
          {
              std::string faults;
              const auto from = (size_t) (noteAt + probeWindow);
              const auto held = heldShare (s, from, from + 8 * probeWindow);
              const auto tone = decibels (amplitudeAt (s, 480.0, from, from + probeWindow) / 0.5);
              const auto image = decibels (amplitudeAt (s, 3520.0, from, from + probeWindow) / 0.5);

              // A zero-order hold at 4 kHz: the tone keeps sinc(0.12), the image at 3520 Hz
              // sinc(0.88). Of the samples taken, one in 25 lands opposite the one before it
              // across a crest and repeats its value, so 11/12 + 1/300 of them match.
              if (std::fabs (held - (11.0 / 12.0 + 1.0 / 300.0)) > 0.001)
                  faults += describe ("held share %g, 0.92 expected\n", held);
              if (std::fabs (tone - -0.21) > 0.3)
                  faults += describe ("480 Hz at %.2f dB, -0.21 dB expected\n", tone);
              if (std::fabs (image - -17.51) > 1.0)
                  faults += describe ("image at 3520 Hz at %.2f dB, -17.51 dB expected\n", image);

              return faults;
          } },
    };
}

/** One key held, Auto-Vexmore off: one note of the case's row plays its sample
    once, then a second-long release keeps the voice, and its insert, running. */
inline Sequence insertSequence (const std::string& path, const InsertCase& c)
{
    Sequence s;
    Properties row { { "filename", path }, { "length", "32" } };
    row.insert (row.end(), c.row.begin(), c.row.end());

    s.document.sampleRows = { row };
    s.document.amplitudeRows = { { { "fixed_length", "0" }, { "amp_release", "1" } } };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.document.parameters = { { "auto_vexmore", "0" } };
    s.notes = { { insertNoteAt, true, 60 } };
    s.numSamples = insertNoteAt + insertRenderLength;
    return s;
}

//==============================================================================
// Arpeggios

/** A held chord, its notes in the order the steps must play them; no notes
    for Random, whose draws only need to stay within the chord's octaves. */
struct ArpeggioCase
{
    const char* what;
    int mode;    // "arp_mode"
    int octaves; // "arp_oct"
    std::vector<int> notes;
    int randomSteps = 0;
};

constexpr int arpeggioStep = 6000; // 1/16 at 120 BPM
constexpr double arpeggioRootHertz = 240.0;
inline const std::vector<int> arpeggioChord { 60, 64, 67 };

inline std::vector<ArpeggioCase> arpeggioCases()
{
    return {
        { "Up over one octave", 1, 1, { 60, 64, 67, 72, 76, 79, 60, 64, 67 } },
        { "Up over three octaves", 1, 3, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103, 60, 64 } },
        { "Down over two octaves", 2, 2, { 60, 91, 88, 84, 79, 76, 72, 67, 64, 60, 91 } },
        { "Up/Down within the chord", 3, 0, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "Up/Down over one octave", 3, 1, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64, 67, 72 } },
        { "Up/Down2 over one octave", 4, 1, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60, 60, 64 } },
        { "Random over two octaves", 5, 2, {}, 16 },
    };
}

/** A 240 Hz sine looped (play mode 2) on 1/16 steps, the chord pressed at
    sample 0 and held: the key fires the first step, the grid the rest. */
inline Sequence arpeggioSequence (const std::string& sinePath, const ArpeggioCase& c)
{
    Sequence s;
    s.document.sampleRows = { { { "filename", sinePath }, { "length", "4" }, { "play_mode", "2" } } };
    s.document.amplitudeRows = { { { "fixed_length", "0" }, { "amp_release", "0.001" } } };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.document.parameters = { { "arp_mode", std::to_string (c.mode) }, { "arp_oct", std::to_string (c.octaves) } };

    for (const auto key : arpeggioChord)
        s.notes.push_back ({ 0, true, key });

    const auto steps = c.notes.empty() ? c.randomSteps : (int) c.notes.size();
    s.numSamples = steps * arpeggioStep;
    return s;
}

inline std::vector<float> arpeggioSineFrames() { return sineFrames (arpeggioRootHertz); }

/** The note each step played, from its pitch; -1 where none could be heard. */
inline std::vector<int> notesOfSteps (const std::vector<float>& samples, int steps)
{
    std::vector<int> notes;

    for (int step = 0; step < steps; ++step)
    {
        const auto from = (size_t) (step * arpeggioStep + 200);
        const auto hertz = frequencyOf (samples, from, from + arpeggioStep - 400);
        const auto note = hertz > 0.0 ? 60.0 + 12.0 * std::log2 (hertz / arpeggioRootHertz) : -1.0;
        notes.push_back (std::fabs (note - std::round (note)) < 0.05 ? (int) std::round (note) : -1);
    }

    return notes;
}

/** Empty when the steps played the case's notes (Random: the first the lowest
    key, every one a chord note in one of the octaves, several of them met). */
inline std::string arpeggioFaults (const std::vector<int>& played, const ArpeggioCase& c)
{
    const auto list = [] (const std::vector<int>& notes)
    {
        std::string text;

        for (const auto n : notes)
            text += std::to_string (n) + " ";

        return text;
    };

    if (! c.notes.empty())
        return played == c.notes ? std::string() : "played " + list (played) + "\nexpected " + list (c.notes) + "\n";

    std::vector<int> allowed, met;

    for (int octave = 0; octave <= c.octaves; ++octave)
        for (const auto key : arpeggioChord)
            allowed.push_back (key + 12 * octave);

    std::string faults;

    if (played.empty() || played.front() != arpeggioChord.front())
        faults += "the first step is not the lowest key\n";

    for (const auto n : played)
    {
        if (std::find (allowed.begin(), allowed.end(), n) == allowed.end())
            faults += "note " + std::to_string (n) + " is outside the chord's octaves\n";
        else if (std::find (met.begin(), met.end(), n) == met.end())
            met.push_back (n);
    }

    if (met.size() < 4)
        faults += "only " + std::to_string (met.size()) + " different notes in " + list (played) + "\n";

    return faults;
}
} // namespace vxmseq
