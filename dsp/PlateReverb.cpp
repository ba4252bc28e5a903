#include "dsp/PlateReverb.h"

#include <cmath>

namespace vxm
{
namespace
{
// Every length below is in samples at this rate and scaled to the stream's.
constexpr float referenceRate = 29761.0f;

constexpr std::array<int, 4> diffuserLengths { 142, 107, 379, 277 };
constexpr std::array<float, 4> diffuserGains { 0.75f, 0.75f, 0.625f, 0.625f };

struct HalfLayout
{
    int allPass1, delay1, allPass2, delay2;
    float lfoHz;
};

constexpr HalfLayout leftLayout { 1344, 8906, 3600, 7440, 1.0f };
constexpr HalfLayout rightLayout { 1816, 8434, 5312, 6326, 0.95f };

constexpr float modulatedAllPassGain = -0.7f;
constexpr float decayAllPassGainBeforeDecay = 0.5f;
constexpr float excursionAtReference = 16.0f;
constexpr float maximumPredelaySeconds = 0.1f;

// Which tank line an output tap reads.
enum class TapLine
{
    leftDelay1, leftAllPass2, leftDelay2, rightDelay1, rightAllPass2, rightDelay2
};

struct Tap
{
    TapLine line;
    float offset; // samples at the reference rate
    float sign;
};

// Each side reads mostly the opposite half, which decorrelates the two outputs.
constexpr std::array<Tap, 7> leftTaps { {
    { TapLine::rightDelay1, 266.0f, 1.0f },
    { TapLine::rightDelay1, 2974.0f, 1.0f },
    { TapLine::rightAllPass2, 1913.0f, -1.0f },
    { TapLine::rightDelay2, 1996.0f, 1.0f },
    { TapLine::leftDelay1, 1990.0f, -1.0f },
    { TapLine::leftAllPass2, 187.0f, -1.0f },
    { TapLine::leftDelay2, 1066.0f, -1.0f },
} };

constexpr std::array<Tap, 7> rightTaps { {
    { TapLine::leftDelay1, 353.0f, 1.0f },
    { TapLine::leftDelay1, 3627.0f, 1.0f },
    { TapLine::leftAllPass2, 1228.0f, -1.0f },
    { TapLine::leftDelay2, 2673.0f, 1.0f },
    { TapLine::rightDelay1, 2111.0f, -1.0f },
    { TapLine::rightAllPass2, 335.0f, -1.0f },
    { TapLine::rightDelay2, 121.0f, -1.0f },
} };

int scaledLength (int lengthAtReference, float r)
{
    return (int) std::ceil ((float) lengthAtReference * r);
}

float fastSine (float x) noexcept
{
    const auto y = 1.2732395f * x - 0.40528473f * x * std::abs (x);
    return y + 0.225f * (y * std::abs (y) - y);
}
} // namespace

//==============================================================================
void PlateReverb::DelayLine::setLength (int nominalLength)
{
    length = nominalLength;

    // Room for reads of the whole nominal length: the interpolation also reaches
    // the sample one older than that.
    auto size = 1;
    while (size < length + 2)
        size <<= 1;

    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

//==============================================================================
bool PlateReverb::DelayLine::holdsOnlyQuiet (float threshold) const noexcept
{
    for (const auto value : buffer)
        if (! (std::abs (value) < threshold))
            return false;

    return true;
}

void PlateReverb::DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void PlateReverb::OnePole::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void PlateReverb::OnePole::setCutoff (float hz)
{
    cutoff = hz;
    updateCoefficients();
}

void PlateReverb::OnePole::updateCoefficients()
{
    a1 = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * (double) cutoff / (double) sampleRate);
    b0 = 1.0f - a1;
}

//==============================================================================
void PlateReverb::SineLfo::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    updateIncrement();
}

void PlateReverb::SineLfo::setFrequency (float hz)
{
    frequency = hz;
    updateIncrement();
}

void PlateReverb::SineLfo::updateIncrement()
{
    increment = juce::MathConstants<float>::twoPi * frequency / sampleRate;
}

float PlateReverb::SineLfo::next() noexcept
{
    const auto s = fastSine (phase);
    step();
    return -s;
}

//==============================================================================
void PlateReverb::TankHalf::setLines (float r, int nominalLength1, int nominalDelay1, int nominalLength2, int nominalDelay2)
{
    baseLength1 = scaledLength (nominalLength1, r);
    excursion = excursionAtReference * r;

    // The modulated all-pass swings up to the excursion beyond its base length.
    allPass1.line.setLength ((int) ((float) baseLength1 + excursion + 1.0f));
    allPass1.gain = modulatedAllPassGain;
    delay1.setLength (scaledLength (nominalDelay1, r));
    allPass2.line.setLength (scaledLength (nominalLength2, r));
    allPass2.gain = decayAllPassGainBeforeDecay;
    delay2.setLength (scaledLength (nominalDelay2, r));

    setSize (size);
}

void PlateReverb::TankHalf::setSize (float sizeFactor)
{
    size = sizeFactor;
    scaledExcursion = size * excursion;
    scaledLength1 = size * (float) baseLength1;
    scaledLength2 = size * (float) allPass2.line.getLength();
    scaledDelay1 = size * (float) delay1.getLength();
    scaledDelay2 = size * (float) delay2.getLength();
}

void PlateReverb::TankHalf::setDecay (float newDecay)
{
    decay = newDecay;
    allPass2.gain = juce::jlimit (0.25f, 0.5f, 0.15f + decay);
}

float PlateReverb::TankHalf::process (float u) noexcept
{
    u = allPass1.process (u, scaledLength1 + scaledExcursion * lfo.next());
    u = delay1.readThenWrite (scaledDelay1, u);
    u = damping.process (u);
    u = decay * u;
    u = allPass2.process (u, scaledLength2);
    output = delay2.readThenWrite (scaledDelay2, u);
    return output;
}

//==============================================================================
void PlateReverb::prepare (double newSampleRate)
{
    setSampleRate ((float) newSampleRate);
    mix = 1.0f;
}

void PlateReverb::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    const auto r = sampleRate / referenceRate;

    predelayLine.setLength ((int) std::ceil (maximumPredelaySeconds * sampleRate));

    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].line.setLength (scaledLength (diffuserLengths[i], r));
        diffusers[i].gain = diffuserGains[i];
    }

    left.setLines (r, leftLayout.allPass1, leftLayout.delay1, leftLayout.allPass2, leftLayout.delay2);
    right.setLines (r, rightLayout.allPass1, rightLayout.delay1, rightLayout.allPass2, rightLayout.delay2);

    bandwidth.setSampleRate (sampleRate);

    for (auto* half : { &left, &right })
    {
        half->damping.setSampleRate (sampleRate);
        half->lfo.setSampleRate (sampleRate);
    }

    left.lfo.setFrequency (leftLayout.lfoHz);
    right.lfo.setFrequency (rightLayout.lfoHz);

    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        tapBaseLeft[i] = leftTaps[i].offset * r;
        tapBaseRight[i] = rightTaps[i].offset * r;
    }

    linesExist = true;
}

void PlateReverb::setParameters (float size, float newDecay, float predelaySeconds, float bandwidthHz, float dampingHz)
{
    setDamping (dampingHz);
    setDecay (newDecay);
    setBandwidth (bandwidthHz);
    setSize (size);
    setPredelay (predelaySeconds);
}

void PlateReverb::setDamping (float hz)
{
    const auto cutoff = juce::jlimit (16.0f, 20000.0f, hz);
    left.damping.setCutoff (cutoff);
    right.damping.setCutoff (cutoff);
}

void PlateReverb::setDecay (float newDecay)
{
    // Kept below 1 so the tank always dies away.
    decay = juce::jlimit (0.0f, 0.9999999f, newDecay);
    left.setDecay (decay);
    right.setDecay (decay);
}

void PlateReverb::setBandwidth (float hz)
{
    bandwidth.setCutoff (juce::jlimit (16.0f, 20000.0f, hz));
}

void PlateReverb::setSize (float newSize)
{
    const auto sizeFactor = juce::jlimit (0.0f, 2.0f, newSize) * 0.5f;
    left.setSize (sizeFactor);
    right.setSize (sizeFactor);

    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        tapLeft[i] = sizeFactor * tapBaseLeft[i];
        tapRight[i] = sizeFactor * tapBaseRight[i];
    }
}

void PlateReverb::setPredelay (float seconds)
{
    predelay = juce::jlimit (0.0f, maximumPredelaySeconds, seconds) * sampleRate;
}

bool PlateReverb::holdsOnlyQuiet (float threshold) const noexcept
{
    const auto quiet = [threshold] (float value) { return std::abs (value) < threshold; };

    if (! predelayLine.holdsOnlyQuiet (threshold) || ! quiet (bandwidth.getState()))
        return false;

    for (const auto& diffuser : diffusers)
        if (! diffuser.line.holdsOnlyQuiet (threshold))
            return false;

    for (const auto* half : { &left, &right })
        if (! quiet (half->output) || ! quiet (half->damping.getState()) || ! half->allPass1.line.holdsOnlyQuiet (threshold)
            || ! half->delay1.holdsOnlyQuiet (threshold) || ! half->allPass2.line.holdsOnlyQuiet (threshold)
            || ! half->delay2.holdsOnlyQuiet (threshold))
            return false;

    return true;
}

void PlateReverb::clearTail() noexcept
{
    predelayLine.clear();
    bandwidth.clear();

    for (auto& diffuser : diffusers)
        diffuser.line.clear();

    for (auto* half : { &left, &right })
    {
        half->output = 0.0f;
        half->damping.clear();
        half->allPass1.line.clear();
        half->delay1.clear();
        half->allPass2.line.clear();
        half->delay2.clear();
    }
}

void PlateReverb::advanceSilence (int numSamples) noexcept
{
    // Sample by sample, so a plate that slept is in the same phase as one that
    // ran; the two phases advance side by side.
    for (int i = 0; i < numSamples; ++i)
    {
        left.lfo.step();
        right.lfo.step();
    }
}

void PlateReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Without a rate there are no lines to run through.
    jassert (linesExist && buffer.getNumChannels() >= 2);

    if (! linesExist || buffer.getNumChannels() < 2)
        return;

    auto* channelLeft = buffer.getWritePointer (0);
    auto* channelRight = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        processSample (channelLeft[i], channelRight[i], channelLeft[i], channelRight[i]);
}

void PlateReverb::processSample (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    auto x = predelayLine.readThenWrite (predelay, inLeft + inRight);
    x = bandwidth.process (x);

    for (size_t i = 0; i < diffusers.size(); ++i)
        x = diffusers[i].process (x, (float) diffusers[i].line.getLength());

    // The halves feed each other with what they put out on the previous sample.
    const auto previousLeft = left.output;
    const auto previousRight = right.output;
    left.process (x + decay * previousRight);
    right.process (x + decay * previousLeft);

    const auto tapLine = [this] (TapLine line) -> const DelayLine&
    {
        switch (line)
        {
            case TapLine::leftDelay1:    return left.delay1;
            case TapLine::leftAllPass2:  return left.allPass2.line;
            case TapLine::leftDelay2:    return left.delay2;
            case TapLine::rightDelay1:   return right.delay1;
            case TapLine::rightAllPass2: return right.allPass2.line;
            case TapLine::rightDelay2:   break;
        }

        return right.delay2;
    };

    auto wetLeft = 0.0f, wetRight = 0.0f;

    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        wetLeft += leftTaps[i].sign * tapLine (leftTaps[i].line).read (tapLeft[i]);
        wetRight += rightTaps[i].sign * tapLine (rightTaps[i].line).read (tapRight[i]);
    }

    outLeft = mix * wetLeft + (1.0f - mix) * inLeft;
    outRight = mix * wetRight + (1.0f - mix) * inRight;
}
} // namespace vxm
