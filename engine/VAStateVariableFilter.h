#pragma once

#include <juce_core/juce_core.h>

/** The two-pole filter inside every voice: a state-variable filter in the
    topology-preserving (trapezoidal) form, one set of coefficients and two
    channels of state, with eight responses read from the one state update.

    A voice sets cutoff and resonance again for every output sample, so every
    setter takes effect at the next sample without smoothing. The state is never
    cleared by the voice: a voice reused from its pool carries on from where its
    previous note left the filter. Allocates nothing; audio thread only.
*/
class VAStateVariableFilter
{
public:
    enum Mode
    {
        lowPass = 0,
        bandPass,
        highPass,
        unitGainBandPass,
        bandShelf,
        notch,
        allPass,
        peak
    };

    VAStateVariableFilter() = default;

    /** Stores the response; works also while disabled. */
    void setMode (int newMode) noexcept { mode = newMode; }

    // The following four are ignored while the filter is disabled. A voice sets
    // cutoff and resonance every sample, mostly to what they already are: that
    // check is inline, the work behind it is not.
    void setCutoffFrequencyHz (float hz) noexcept
    {
        if (enabled && ! (coefficientsCurrent && hz == cutoff))
            applyCutoffFrequencyHz (hz);
    }

    /** 0 to 1; 0.5 gives a Q of 1, 1 an undamped filter. */
    void setResonance (float resonance) noexcept
    {
        if (enabled && ! (coefficientsCurrent && resonance == qResonance))
            applyResonance (resonance);
    }

    void setQFactor (float q) noexcept;
    void setShelfLevel (float level) noexcept;
    /** A cutoff given as a MIDI note number (69 = 440 Hz). */
    void setCutoffNote (float note) noexcept;

    /** Stores all four values whatever the enabled flag. */
    void configure (int newMode, float hz, float resonance, float newShelfLevel) noexcept;

    void setSampleRate (float hz) noexcept;

    /** While disabled the filter passes its input unchanged and keeps its state. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    /** One sample of channel 0 (left) or 1 (right). */
    float processSample (float input, int channel) noexcept
    {
        if (! enabled)
            return input;

        jassert (channel == 0 || channel == 1);

        auto& s1 = z1[channel];
        auto& s2 = z2[channel];

        const auto hp = (input - twoRPlusG * s1 - s2) / denominator;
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

    void processBlock (float* samples, int numSamples, int channel) noexcept;

    /** Clears both channels' state; the voice uses it only to recover from a
        non-finite value that got into the state. */
    void reset() noexcept;
    void resetChannel (int channel) noexcept;

    int getMode() const noexcept { return mode; }
    float getCutoffFrequencyHz() const noexcept { return cutoff; }
    float getQFactor() const noexcept { return q; }
    float getG() const noexcept { return g; }
    float getR() const noexcept { return r; }

private:
    void applyCutoffFrequencyHz (float hz) noexcept;
    void applyResonance (float resonance) noexcept;
    void updateCoefficients() noexcept;

    int mode = lowPass;
    float cutoff = 1000.0f;
    float q = 1.0f;
    float shelfLevel = 0.0f;
    float sampleRate = 44100.0f;
    bool enabled = true;

    // Deliberately not those of the cutoff and Q above until the first update.
    float g = 1.0f;
    float r = 1.0f;
    float k = 0.0f;

    // Worked out with g and R, in the order the state update would: 2R, 2R + g
    // and the update's divisor 1 + 2R g + g^2.
    float twoR = 2.0f;
    float twoRPlusG = 3.0f;
    float denominator = 4.0f;

    float z1[2] {};
    float z2[2] {};

    // Set when g, R and K match the stored cutoff, Q, shelf level and rate, so a
    // voice that sets an unchanged cutoff every sample does not pay for the tangent.
    bool coefficientsCurrent = false;
    float qResonance = 0.5f; // the resonance Q came from; NaN when Q was set directly
};
