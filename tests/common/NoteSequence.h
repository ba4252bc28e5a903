#pragma once

// A note sequence that both plug-in harnesses play through a built module and
// measure the same way: sample files and a document written here in plain C++
// (the CLAP harness knows nothing of JUCE), MIDI at known sample offsets, a
// transport at a known tempo and sample rate, and the rendered sound checked
// for onsets, pitch and level.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vxmseq
{
/** The rate the sample files are written at, and the host's unless a sequence names another. */
constexpr double rate = 48000.0;

/** The samples at `hostRate` that last as long as `samples` at 48 kHz: where
    a sequence played at another rate puts its notes and measures. */
inline int64_t samplesAt (double hostRate, int64_t samples)
{
    return std::llround ((double) samples * hostRate / rate);
}

//==============================================================================
// Files and the document

/** Writes frames as a mono 32-bit float WAV file. */
inline bool writeWav (const std::string& path, const std::vector<float>& frames, int sampleRate = (int) rate)
{
    FILE* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    const auto put32 = [file] (uint32_t v) { for (int i = 0; i < 4; ++i) std::fputc ((int) ((v >> (8 * i)) & 0xff), file); };
    const auto put16 = [file] (uint16_t v) { std::fputc (v & 0xff, file); std::fputc (v >> 8, file); };
    const auto dataBytes = (uint32_t) (frames.size() * 4);

    std::fwrite ("RIFF", 1, 4, file);
    put32 (36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (16);
    put16 (3); // IEEE float
    put16 (1);
    put32 ((uint32_t) sampleRate);
    put32 ((uint32_t) sampleRate * 4);
    put16 (4);
    put16 (32);
    std::fwrite ("data", 1, 4, file);
    put32 (dataBytes);
    std::fwrite (frames.data(), 4, frames.size(), file);
    return std::fclose (file) == 0;
}

using Properties = std::vector<std::pair<std::string, std::string>>;

/** A document with the given rows per list (row ids are given here) and the
    given parameter values; every other parameter keeps its default. */
struct Document
{
    std::vector<Properties> sampleRows, amplitudeRows, pitchRows, filterRows, effectRows;
    std::vector<Properties> routes; // the modulation matrix's rows
    Properties parameters; // id, value

    std::string xml() const
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vexmore>";

        for (const auto& [id, value] : parameters)
            text += "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";

        const auto list = [&text] (const char* type, const std::vector<Properties>& rows)
        {
            text += std::string ("<") + type + ">";

            for (size_t i = 0; i < rows.size(); ++i)
            {
                text += "<Row row_id=\"" + std::to_string (50 + 51 * i) + "\"";

                for (const auto& [name, value] : rows[i])
                    text += " " + name + "=\"" + value + "\"";

                text += "/>";
            }

            text += std::string ("</") + type + ">";
        };

        list ("SampleList", sampleRows);
        text += "<Modulation>";

        for (const auto& route : routes)
        {
            text += "<Destination";

            for (const auto& [name, value] : route)
                text += " " + name + "=\"" + value + "\"";

            text += "/>";
        }

        text += "</Modulation>";
        list ("PitchList", pitchRows);
        list ("FilterList", filterRows);
        list ("EffectList", effectRows);
        list ("AmplitudeList", amplitudeRows);
        text += "</vexmore>";
        return text;
    }

    /** The document as a plug-in state: JUCE's binary wrapper of an XML text. */
    std::vector<uint8_t> stateBytes() const
    {
        const auto text = xml();
        std::vector<uint8_t> bytes { 'V', 'C', '2', '!' };
        const auto size = (uint32_t) text.size() + 1;

        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (size >> (8 * i)));

        bytes.insert (bytes.end(), text.begin(), text.end());
        bytes.push_back (0);
        return bytes;
    }
};

//==============================================================================
// The sequences

/** MIDI at an absolute sample position of the render. */
struct Note
{
    int64_t at;
    bool on;
    int key;
};

struct Sequence
{
    Document document;
    double bpm = 120.0;
    double hostRate = rate; // what the notes and the render count samples at
    std::vector<Note> notes;
    int numSamples = 0;
};

inline std::vector<float> clickFrames()
{
    std::vector<float> frames (2000, 0.0f);
    frames[0] = 0.5f;
    return frames;
}

inline std::vector<float> sineFrames (double hertz = 480.0)
{
    std::vector<float> frames ((size_t) rate);

    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979323846 * hertz * (double) i / rate);

    return frames;
}

/** Samples per 1/64 note at a straight tempo. */
inline double tickAt (double bpm, double hostRate = rate) { return 60.0 * hostRate / (16.0 * bpm); }

/** A click row of 1/16 (4 ticks), a key pressed at sample 1000 and held to
    40000 (at 48 kHz; as long in time at another rate): the first step sounds
    at the key's own sample, the next ones on the host's tick grid, every 4
    ticks, counted from the first tick at least int(0.666 × tick) samples
    after the key. */
inline Sequence gridSequence (const std::string& clickPath, double bpm, double hostRate = rate)
{
    Sequence s;
    s.bpm = bpm;
    s.hostRate = hostRate;
    s.document.sampleRows = { { { "filename", clickPath }, { "length", "4" } } };
    s.document.amplitudeRows = { {} };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.notes = { { samplesAt (hostRate, 1000), true, 60 }, { samplesAt (hostRate, 40000), false, 60 } };
    s.numSamples = (int) samplesAt (hostRate, 48000);
    return s;
}

inline std::vector<int> expectedGridOnsets (double bpm, double hostRate = rate)
{
    const auto tick = tickAt (bpm, hostRate);
    const auto wait = (int) (0.666 * tick);
    const auto key = (int) samplesAt (hostRate, 1000);
    const auto release = (int) samplesAt (hostRate, 40000);
    std::vector<int> onsets { key };
    int counted = 0;

    for (int k = 1;; ++k)
    {
        const auto at = (int) std::ceil (k * tick - 1.0e-9);

        if (at >= release)
            break;

        // A tick too soon after the key does not count.
        if (at - key >= wait && ++counted % 4 == 0)
            onsets.push_back (at);
    }

    return onsets;
}

/** A 480 Hz sine row of 1/4 (half a second at 120 BPM) over two pitch rows,
    60 and 72, panned half right: the first step plays 480 Hz, the second
    960 Hz, the left channel at half the right's level. */
inline Sequence pitchSequence (const std::string& sinePath, double hostRate = rate)
{
    Sequence s;
    s.hostRate = hostRate;
    s.document.sampleRows = { { { "filename", sinePath }, { "length", "16" } } };
    s.document.amplitudeRows = { { { "pan", "0.5" } } };
    s.document.pitchRows = { { { "pitch", "60" } }, { { "pitch", "72" } } };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.notes = { { 0, true, 60 } };
    s.numSamples = (int) samplesAt (hostRate, 48000);
    return s;
}

inline std::vector<float> constantFrames (size_t count, float value = 0.5f)
{
    return std::vector<float> (count, value);
}

/** A centred 0.5 constant held for the whole render, with LFO 1 a sine at
    `hertz` routed to "Global pan" at depth 1: the pan follows the LFO, so the
    stereo balance (right minus left) is 0.5 × sin(2π × hertz × t) from the
    song start at sample 0. */
inline Sequence lfoPanSequence (const std::string& constantPath, double hertz, double hostRate = rate)
{
    Sequence s;
    s.hostRate = hostRate;
    s.document.sampleRows = { { { "filename", constantPath }, { "length", "64" } } };
    s.document.amplitudeRows = { { { "fixed_length", "0" } } };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.document.routes = { { { "type", "1" }, { "lfo_num", "1" }, { "dest_id", "3" }, { "depth", "1" } } };
    s.document.parameters = { { "auto_vexmore", "0" }, { "lfo1_shape", "0" }, { "lfo1_speed", std::to_string (hertz) },
                              { "lfo1_amount", "100" } };
    s.notes = { { 0, true, 60 } };
    s.numSamples = (int) samplesAt (hostRate, 48000);
    return s;
}

/** The three sends, and none. */
enum class Send
{
    none,
    delay,
    reverb,
    plate
};

inline const char* nameOf (Send send)
{
    switch (send)
    {
        case Send::delay:  return "delay";
        case Send::reverb: return "reverb";
        case Send::plate:  return "plate";
        case Send::none:   break;
    }

    return "none";
}

/** The burst a send sequence plays: 50 ms of the file's frames. */
constexpr int sendBurstFrames = 2400;

/** Where the dry note of a send sequence starts and ends, and its echo's
    delay (250 ms), in samples at the host's rate. */
struct SendSpans
{
    explicit SendSpans (double hostRate = rate)
        : noteStart (samplesAt (hostRate, 1000)),
          noteEnd (noteStart + samplesAt (hostRate, sendBurstFrames)),
          echoDelay (samplesAt (hostRate, 12000))
    {
    }

    int64_t noteStart, noteEnd, echoDelay;
};

/** One 50 ms burst of a 480 Hz tone, played once (Auto-Vexmore off): the dry
    note is silent from its end on. One send is up, at 100 %, either on the
    step's effect row or by its plug-in parameter; the delay echoes after
    250 ms at feedback 0.5. */
inline Sequence sendSequence (const std::string& burstPath, Send send, bool byParameter, double hostRate = rate)
{
    Sequence s;
    s.hostRate = hostRate;
    s.document.sampleRows = { { { "filename", burstPath }, { "length", "16" } } };
    s.document.amplitudeRows = { {} };
    s.document.pitchRows = { {} };
    s.document.filterRows = { {} };
    s.document.effectRows = { {} };
    s.document.parameters = { { "auto_vexmore", "0" }, { "delay_time", "250" }, { "delay_feedback", "0.5" } };

    if (send != Send::none)
    {
        const std::string id = std::string (nameOf (send)) + "_send";

        if (byParameter)
            s.document.parameters.push_back ({ id, "100" });
        else
            s.document.effectRows = { { { id, "100" } } };
    }

    s.notes = { { SendSpans (hostRate).noteStart, true, 60 } };
    s.numSamples = (int) samplesAt (hostRate, 48000);
    return s;
}

inline std::vector<float> burstFrames()
{
    auto frames = sineFrames();
    frames.resize ((size_t) sendBurstFrames);
    return frames;
}

//==============================================================================
// Measures

/** Where the signal first exceeds the threshold after being at or below it. */
inline std::vector<int> onsets (const std::vector<float>& samples, float threshold = 0.25f)
{
    std::vector<int> found;
    bool above = false;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const bool now = std::fabs (samples[i]) > threshold;

        if (now && ! above)
            found.push_back ((int) i);

        above = now;
    }

    return found;
}

/** Frequency over [from, to) from the rising zero crossings, interpolated. */
inline double frequencyOf (const std::vector<float>& samples, size_t from, size_t to, double sampleRate = rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = from + 1; i < to && i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto at = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

inline float peakOf (const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;

    for (size_t i = from; i < to && i < samples.size(); ++i)
        peak = std::fmax (peak, std::fabs (samples[i]));

    return peak;
}

inline double rmsOf (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    size_t count = 0;

    for (size_t i = from; i < to && i < samples.size(); ++i, ++count)
        sum += (double) samples[i] * samples[i];

    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

/** Right minus left, sample by sample. */
inline std::vector<float> balanceOf (const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> balance (left.size());

    for (size_t i = 0; i < balance.size() && i < right.size(); ++i)
        balance[i] = right[i] - left[i];

    return balance;
}

/** The largest distance of the balance from 0.5 × sin(2π × hertz × t) over [0, to). */
inline double distanceFromLfoBalance (const std::vector<float>& balance, double hertz, size_t to, double sampleRate = rate)
{
    double worst = 0.0;

    for (size_t i = 0; i < to && i < balance.size(); ++i)
        worst = std::fmax (worst, std::fabs (balance[i] - 0.5 * std::sin (2.0 * 3.14159265358979323846 * hertz * (double) i / sampleRate)));

    return worst;
}

/** What follows the dry note of a send sequence, over both channels. */
struct SendTail
{
    double rms = 0.0;    // from shortly after the note's end to the end of the render
    float peak = 0.0f;   // the same span
    float gap = 0.0f;    // peak between the note's end and the first echo
    float echo = 0.0f;   // peak where the first echo of the note sounds
};

inline SendTail sendTailOf (const std::vector<float>& left, const std::vector<float>& right, double hostRate = rate)
{
    const SendSpans spans (hostRate);
    const auto tailFrom = (size_t) spans.noteEnd + 100;
    const auto end = left.size();
    const auto echoFrom = (size_t) (spans.noteStart + spans.echoDelay + 100);
    const auto echoTo = (size_t) (spans.noteEnd + spans.echoDelay - 100);

    SendTail t;
    t.rms = std::sqrt ((std::pow (rmsOf (left, tailFrom, end), 2.0) + std::pow (rmsOf (right, tailFrom, end), 2.0)) / 2.0);
    t.peak = std::fmax (peakOf (left, tailFrom, end), peakOf (right, tailFrom, end));
    t.gap = std::fmax (peakOf (left, tailFrom, echoFrom - 200), peakOf (right, tailFrom, echoFrom - 200));
    t.echo = std::fmax (peakOf (left, echoFrom, echoTo), peakOf (right, echoFrom, echoTo));
    return t;
}
} // namespace vxmseq
