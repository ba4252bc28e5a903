#pragma once

// Sample data made in the test (a click, a sine, a ramp, a constant) and a
// standard voice set up the way note setup leaves it, so the voice tests can
// render and measure without a sample cache or files.

#include "engine/AudioData.h"
#include "engine/StandardNote.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vxmtest
{
constexpr double hostRate = 48000.0;

/** Ready data of `frames` frames; `value (channel, frame)` fills it. */
inline std::shared_ptr<vxm::AudioData> makeData (int frames, const std::function<float (int, int)>& value,
                                                 int channels = 2, int sampleRate = 48000, juce::int64 id = 1234)
{
    auto data = std::make_shared<vxm::AudioData>();
    data->buffer.setSize (channels, frames);

    for (int channel = 0; channel < channels; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            data->buffer.setSample (channel, frame, value (channel, frame));

    data->sampleRate = sampleRate;
    data->id = id;
    data->ready = true;
    return data;
}

inline std::shared_ptr<vxm::AudioData> constantData (int frames, float value)
{
    return makeData (frames, [value] (int, int) { return value; });
}

inline std::shared_ptr<vxm::AudioData> clickData (int frames, int clickFrame)
{
    return makeData (frames, [clickFrame] (int, int frame) { return frame == clickFrame ? 1.0f : 0.0f; });
}

/** A ramp whose value names the frame it came from: frame × 0.0001. */
inline std::shared_ptr<vxm::AudioData> rampData (int frames)
{
    return makeData (frames, [] (int, int frame) { return (float) frame * 0.0001f; });
}

inline float rampValue (double frame)
{
    return (float) (frame * 0.0001);
}

inline std::shared_ptr<vxm::AudioData> sineData (int frames, double frequency, float amplitude = 0.5f,
                                                 int sampleRate = 48000)
{
    return makeData (
        frames,
        [=] (int, int frame)
        { return amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * frame / sampleRate); },
        2, sampleRate);
}

/** What note setup writes in any voice over the region [start, end): the play
    window, read upwards from start or, for a reverse mode, down from the end;
    the loop start (for a reverse mode this lands one loop length below the
    lower bound, as note setup puts it); unit gains, centred, the written pitch,
    filter off, and free-time envelopes that sit at full level until released
    (10 ms release). The caller sets the play mode and any fields of its own kind. */
inline void writeNoteSetup (vxm::NoteBase& voice, const std::shared_ptr<vxm::AudioData>& data, bool reverse,
                            juce::int64 start, juce::int64 end, int loopLength = 1000, double loopFade = 0.0)
{
    const auto frames = data != nullptr ? data->buffer.getNumSamples() : 0;
    const auto regionEnd = end < 0 ? (juce::int64) frames : end;

    voice.setSampleRate (hostRate);

    if (reverse)
    {
        voice.windowEnd = start; // the lower bound
        voice.position = (double) regionEnd - 2.0;
        voice.windowStart = voice.position;
        voice.forward = false;
    }
    else
    {
        voice.position = (double) start;
        voice.windowStart = (double) start;
        voice.windowEnd = regionEnd - 1;
        voice.forward = true;
    }

    voice.loopLength = loopLength;
    voice.loopStart = (juce::int64) voice.position;
    if (voice.loopStart + voice.loopLength > voice.windowEnd)
        voice.loopStart = voice.windowEnd - voice.loopLength;

    voice.loopEnabled = false;
    voice.loopFade = loopFade;
    voice.sourceRate = data != nullptr ? data->sampleRate : 44100.0;
    voice.pitch = 60.0;
    voice.note = 60;
    voice.sampleGain = 1.0;
    voice.amplitudeGain = 1.0;
    voice.pan = 0.0;
    voice.cutoff = 140.0;
    voice.resonance = 0.0;
    voice.filterEnvelopeAmount = 0.0;
    voice.pitchEnvelopeAmount = 0.0;

    for (auto* envelope : { (vxm::EnvelopeBase*) &voice.freeAmplitudeEnvelope, (vxm::EnvelopeBase*) &voice.freeFilterEnvelope,
                            (vxm::EnvelopeBase*) &voice.freePitchEnvelope })
        envelope->setTimeParameters (hostRate, 0.0, 0.0, 0.001, 1.0, 0.01);

    voice.amplitudeFixed = voice.filterFixed = voice.pitchFixed = false;
    voice.filter.setEnabled (false);

    if (data != nullptr)
        voice.setAudioData (data);
}

/** Note setup of a standard voice in the given play mode (1 is the reverse one). */
inline void setUpVoice (vxm::StandardNote& voice, const std::shared_ptr<vxm::AudioData>& data, int playMode = 0,
                        juce::int64 start = 0, juce::int64 end = -1)
{
    voice.playMode = playMode;
    writeNoteSetup (voice, data, playMode == 1, start, end);
}

struct Frame
{
    float left = 0.0f, right = 0.0f;
};

struct Modulation
{
    double pitch = 0.0, pan = 0.0, filterOffset = 0.0, cutoff = 0.0, resonance = 0.0;
};

/** Renders n samples the way the audio loop does: outputs cleared before each call. */
inline std::vector<Frame> render (vxm::NoteBase& voice, int numSamples, Modulation modulation = {})
{
    std::vector<Frame> frames ((size_t) numSamples);

    for (auto& frame : frames)
        voice.render (frame.left, frame.right, modulation.pitch, modulation.pan, modulation.filterOffset,
                      modulation.cutoff, modulation.resonance);

    return frames;
}

inline std::vector<float> leftOf (const std::vector<Frame>& frames)
{
    std::vector<float> left;

    for (const auto& frame : frames)
        left.push_back (frame.left);

    return left;
}

/** The first sample whose magnitude exceeds the threshold, -1 when none does. */
inline int onsetOf (const std::vector<float>& samples, float threshold = 0.5f)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > threshold)
            return (int) i;

    return -1;
}

/** Frequency from the rising zero crossings, interpolated between samples. */
inline double frequencyOf (const std::vector<float>& samples, double sampleRate = hostRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto at = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

} // namespace vxmtest
