#include "engine/VAStateVariableFilter.h"

#include "dsp/DSPUtilities.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

void VAStateVariableFilter::setCutoffFrequencyHz (float hz) noexcept
{
    if (! enabled || (coefficientsCurrent && hz == cutoff))
        return;

    cutoff = hz;
    updateCoefficients();
}

void VAStateVariableFilter::setResonance (float resonance) noexcept
{
    if (! enabled || (coefficientsCurrent && resonance == qResonance))
        return;

    q = (float) vxm::DSPUtilities::resonanceToQ (resonance);
    qResonance = resonance;
    updateCoefficients();
}

void VAStateVariableFilter::setQFactor (float newQ) noexcept
{
    if (! enabled || (coefficientsCurrent && newQ == q))
        return;

    q = newQ;
    qResonance = std::numeric_limits<float>::quiet_NaN();
    updateCoefficients();
}

void VAStateVariableFilter::setShelfLevel (float level) noexcept
{
    if (! enabled)
        return;

    shelfLevel = level;
    updateCoefficients();
}

void VAStateVariableFilter::setCutoffNote (float note) noexcept
{
    if (! enabled)
        return;

    cutoff = (float) vxm::DSPUtilities::noteToFrequency (note);
    updateCoefficients();
}

void VAStateVariableFilter::configure (int newMode, float hz, float resonance, float newShelfLevel) noexcept
{
    mode = newMode;
    cutoff = hz;
    q = (float) vxm::DSPUtilities::resonanceToQ (resonance);
    qResonance = resonance;
    shelfLevel = newShelfLevel;
    updateCoefficients();
}

void VAStateVariableFilter::setSampleRate (float hz) noexcept
{
    sampleRate = hz;
    updateCoefficients();
}

void VAStateVariableFilter::updateCoefficients() noexcept
{
    if (! enabled)
    {
        // Whatever was stored meanwhile reaches the coefficients with the next update.
        coefficientsCurrent = false;
        return;
    }

    // At or above half the sample rate the pre-warped gain turns negative and the
    // filter unstable (a 22 kHz cutoff at a 32 kHz host rate), so the frequency
    // used stays just inside the band.
    const auto usableCutoff = juce::jlimit (0.0f, 0.499f * sampleRate, cutoff);

    const auto wd = (float) ((2.0f * usableCutoff) * juce::MathConstants<double>::pi);
    const auto T = 1.0f / sampleRate;
    const auto wa = (2.0f / T) * std::tan (wd * T / 2.0f);

    g = wa * T / 2.0f;
    r = 1.0f / (q + q);
    k = shelfLevel;
    coefficientsCurrent = true;
}

float VAStateVariableFilter::processSample (float input, int channel) noexcept
{
    if (! enabled)
        return input;

    jassert (channel == 0 || channel == 1);

    auto& s1 = z1[channel];
    auto& s2 = z2[channel];
    const auto twoR = r + r;

    const auto hp = (input - (twoR + g) * s1 - s2) / (1.0f + twoR * g + g * g);
    const auto bp = s1 + g * hp;
    s1 = g * hp + bp;
    const auto lp = s2 + g * bp;
    s2 = g * bp + lp;
    const auto ubp = twoR * bp;

    switch (mode)
    {
        case lowPass:          return lp;
        case bandPass:         return bp;
        case highPass:         return hp;
        case unitGainBandPass: return ubp;
        case bandShelf:        return input + k * ubp;
        case notch:            return input - ubp;
        case allPass:          return input - 2.0f * twoR * bp;
        case peak:             return lp - hp;
        default:               return 0.0f;
    }
}

void VAStateVariableFilter::processBlock (float* samples, int numSamples, int channel) noexcept
{
    if (! enabled)
        return;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i], channel);
}

void VAStateVariableFilter::reset() noexcept
{
    resetChannel (0);
    resetChannel (1);
}

void VAStateVariableFilter::resetChannel (int channel) noexcept
{
    z1[channel] = 0.0f;
    z2[channel] = 0.0f;
}
