/*
 * Setters store the cutoff, Q, shelf level, sample rate and response as given, then
 * updateCoefficients derives from them what the state update reads per sample. While the filter is
 * disabled that derivation is put off and only marked as due. The two state values of each channel
 * are separate from all this, so changing a setting never disturbs them.
 */
#include "engine/VAStateVariableFilter.h"

#include "dsp/DSPUtilities.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

void VAStateVariableFilter::applyCutoffFrequencyHz (float hz) noexcept
{
    cutoff = hz;
    updateCoefficients();
}

void VAStateVariableFilter::applyResonance (float resonance) noexcept
{
    q = (float) vxm::DSPUtilities::resonanceToQ (resonance);
    qResonance = resonance;
    updateCoefficients();
}

void VAStateVariableFilter::setQFactor (float newQ) noexcept
{
    if (! enabled || (coefficientsCurrent && newQ == q))
        return;

    q = newQ;
    // NaN equals nothing, so the next setResonance call recalculates Q even if it brings the
    // resonance used before this one.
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
    // Stored even while disabled, since every coefficient depends on the rate.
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

    // The factors of T cancel, leaving g = tan(pi * cutoff / rate): 1000 Hz at 44100 Hz gives
    // about 0.0714. With a Q of 1, twoR is 1 and the reciprocal below about 0.929.
    g = wa * T / 2.0f;
    r = 1.0f / (q + q);
    k = shelfLevel;
    twoR = r + r;
    twoRPlusG = twoR + g;
    inverseDenominator = 1.0f / (1.0f + twoR * g + g * g);
    coefficientsCurrent = true;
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
    // Only the state is cleared; the coefficients stay valid.
    z1[channel] = 0.0f;
    z2[channel] = 0.0f;
}
