#pragma once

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

    // The following four are ignored while the filter is disabled.
    void setCutoffFrequencyHz (float hz) noexcept;
    /** 0 to 1; 0.5 gives a Q of 1, 1 an undamped filter. */
    void setResonance (float resonance) noexcept;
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
    float processSample (float input, int channel) noexcept;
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

    float z1[2] {};
    float z2[2] {};

    // Set when g, R and K match the stored cutoff, Q, shelf level and rate, so a
    // voice that sets an unchanged cutoff every sample does not pay for the tangent.
    bool coefficientsCurrent = false;
    float qResonance = 0.5f; // the resonance Q came from; NaN when Q was set directly
};
