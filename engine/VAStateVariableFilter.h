#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <type_traits>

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
        return step (mode, coefficients(), input, z1[channel], z2[channel]);
    }

    /** Left in lane 0 and right in lane 1 (the other two lanes carry zeros):
        both channels' state updates in one register, each lane rounding exactly
        as `processSample` on its channel does. */
    using StereoLanes = float __attribute__ ((vector_size (4 * sizeof (float))));

    /** Calls `run` with the response as a compile-time constant
        (std::integral_constant<int, mode>), -1 for a mode without one, so each
        run's loop is made for its response and chooses nothing per sample. */
    template <typename Run>
    static bool withResponse (int response, Run&& run) noexcept
    {
        switch (response)
        {
            case lowPass:          return run (std::integral_constant<int, lowPass> {});
            case bandPass:         return run (std::integral_constant<int, bandPass> {});
            case highPass:         return run (std::integral_constant<int, highPass> {});
            case unitGainBandPass: return run (std::integral_constant<int, unitGainBandPass> {});
            case bandShelf:        return run (std::integral_constant<int, bandShelf> {});
            case notch:            return run (std::integral_constant<int, notch> {});
            case allPass:          return run (std::integral_constant<int, allPass> {});
            case peak:             return run (std::integral_constant<int, peak> {});
            default:               return run (std::integral_constant<int, -1> {});
        }
    }

    /** Both channels over a run of `numSamples` pairs, as that many pairs of
        `processSample` calls: `input (i, left, right)` gives pair i,
        `output (i, left, right)` takes its result, and `setCoefficientsFor (i)`,
        which may call the setters above, comes before each pair. The response
        is chosen once for the run. `input (i, lanes)` and `output (i, lanes)`
        may take the pair as StereoLanes instead, which spares the packing.

        Returns false when an output would not be a number, having left the
        state as the run found it (what `output` was given by then is not to be
        used), so the caller can take that run sample by sample instead. */
    template <typename Input, typename Output, typename SetCoefficients>
    bool processStereo (int numSamples, Input&& input, Output&& output, SetCoefficients&& setCoefficientsFor) noexcept
    {
        jassert (enabled);

        return withResponse (mode, [&] (auto response)
        {
            return stereoRun<decltype (response)::value> (numSamples, input, output, setCoefficientsFor);
        });
    }

    /** `processStereo` with the coefficients as they stand for the whole run. */
    template <typename Input, typename Output>
    bool processStereo (int numSamples, Input&& input, Output&& output) noexcept
    {
        return processStereo (numSamples, input, output, CoefficientsHoldStill {});
    }

    /** `processStereo` from `inLeft`/`inRight` into `outLeft`/`outRight`. */
    template <typename SetCoefficients>
    bool processStereoRun (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                           SetCoefficients&& setCoefficientsFor) noexcept
    {
        return processStereo (
            numSamples, [&] (int i, float& left, float& right) { left = inLeft[i]; right = inRight[i]; },
            [&] (int i, float left, float right) { outLeft[i] = left; outRight[i] = right; }, setCoefficientsFor);
    }

    bool processStereoRun (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           int numSamples) noexcept
    {
        return processStereoRun (inLeft, inRight, outLeft, outRight, numSamples, CoefficientsHoldStill {});
    }

    /** Whether two filters can run side by side in `processStereoPair`. */
    static bool canRunAsPair (const VAStateVariableFilter& first, const VAStateVariableFilter& second) noexcept
    {
        return first.enabled && second.enabled && first.mode == second.mode;
    }

    /** Two filters over a run of `numSamples` with their coefficients held
        still, in one register: `input (i, lanes)` gives the first filter's left
        and right in lanes 0-1 and the second's in lanes 2-3, `output (i, lanes)`
        takes the four results. Each lane rounds exactly as its filter's
        `processStereo` does, so a pair sounds like each filter alone, while one
        filter's chain of dependent steps waits alongside the other's.

        Returns false when any output would not be a number, having left both
        states as the run found them, so the caller can take each filter alone. */
    template <typename Input, typename Output>
    static bool processStereoPair (VAStateVariableFilter& first, VAStateVariableFilter& second, int numSamples,
                                   Input&& input, Output&& output) noexcept
    {
        jassert (canRunAsPair (first, second));

        return withResponse (first.mode, [&] (auto response)
        {
            return pairRun<decltype (response)::value> (first, second, numSamples, input, output);
        });
    }

    /** `processStereoPair` for two pairs at once, `filters[0]` and `[1]` in the
        first register, `[2]` and `[3]` in the second: `input (i, lanes, lanes)`
        and `output (i, lanes, lanes)`. The two registers' chains are
        independent, so each waits alongside the other. All four must have the
        same response; returns false as the pair does, leaving all four states. */
    template <typename Input, typename Output>
    static bool processStereoQuad (VAStateVariableFilter* const* filters, int numSamples, Input&& input,
                                   Output&& output) noexcept
    {
        jassert (canRunAsPair (*filters[0], *filters[1]) && canRunAsPair (*filters[0], *filters[2])
                 && canRunAsPair (*filters[0], *filters[3]));

        return withResponse (filters[0]->mode, [&] (auto response)
        {
            return quadRun<decltype (response)::value> (filters, numSamples, input, output);
        });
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
    struct CoefficientsHoldStill
    {
        void operator() (int) const noexcept {}
    };

    /** What the state update reads, copied into locals for a run: the outputs'
        stores could alias the members, which would make the loop reload them. */
    struct Coefficients
    {
        float g, k, twoR, twoRPlusG, inverseDenominator;
    };

    Coefficients coefficients() const noexcept { return { g, k, twoR, twoRPlusG, inverseDenominator }; }

    /** The same with each coefficient in every lane. */
    struct LaneCoefficients
    {
        StereoLanes g, k, twoR, twoRPlusG, inverseDenominator;
    };

    static StereoLanes inEveryLane (float x) noexcept { return StereoLanes { x, x, x, x }; }

    LaneCoefficients laneCoefficients() const noexcept
    {
        return { inEveryLane (g), inEveryLane (k), inEveryLane (twoR), inEveryLane (twoRPlusG),
                 inEveryLane (inverseDenominator) };
    }

    /** The state update of one channel (a float) or of both (StereoLanes, each
        coefficient in every lane) and the response of `responseMode`. */
    template <typename Value, typename Coefficient>
    static Value step (int responseMode, const Coefficient& c, Value input, Value& s1, Value& s2) noexcept
    {
        // The divisor's reciprocal comes with the coefficients: the update's
        // chain is long enough without a division in it.
        const auto hp = (input - c.twoRPlusG * s1 - s2) * c.inverseDenominator;
        const auto bp = s1 + c.g * hp;
        s1 = c.g * hp + bp;
        const auto lp = s2 + c.g * bp;
        s2 = c.g * bp + lp;
        const auto ubp = c.twoR * bp;

        switch (responseMode)
        {
            case lowPass:          return lp;
            case bandPass:         return bp;
            case highPass:         return hp;
            case unitGainBandPass: return ubp;
            case bandShelf:        return input + c.k * ubp;
            case notch:            return input - ubp;
            case allPass:          return input - 2.0f * c.twoR * bp;
            case peak:             return lp - hp;
            default:               return Value {};
        }
    }

    template <int responseMode, typename Input, typename Output, typename SetCoefficients>
    bool stereoRun (int numSamples, Input& input, Output& output, SetCoefficients& setCoefficientsFor) noexcept
    {
        constexpr bool holdStill = std::is_same_v<std::decay_t<SetCoefficients>, CoefficientsHoldStill>;

        // The state lives in locals for the run; the setters never touch it.
        StereoLanes s1 { z1[0], z1[1], 0.0f, 0.0f }, s2 { z2[0], z2[1], 0.0f, 0.0f };
        auto c = laneCoefficients();

        // Sums of each channel's outputs: once a value that is not a number
        // comes in, its sum stays so. (A sum of huge numbers that overflows
        // only sends a sound run the slow way.)
        StereoLanes sums {};

        for (int i = 0; i < numSamples; ++i)
        {
            if constexpr (! holdStill)
            {
                setCoefficientsFor (i);
                c = laneCoefficients();
            }

            StereoLanes in;

            if constexpr (std::is_invocable_v<Input&, int, StereoLanes&>)
            {
                input (i, in);
            }
            else
            {
                float inLeft, inRight;
                input (i, inLeft, inRight);
                in = StereoLanes { inLeft, inRight, 0.0f, 0.0f };
            }

            const auto out = step (responseMode, c, in, s1, s2);

            if constexpr (std::is_invocable_v<Output&, int, StereoLanes>)
                output (i, out);
            else
                output (i, out[0], out[1]);

            sums += out;
        }

        if (! (std::isfinite (sums[0]) && std::isfinite (sums[1])))
            return false;

        z1[0] = s1[0];
        z2[0] = s2[0];
        z1[1] = s1[1];
        z2[1] = s2[1];
        return true;
    }

    static LaneCoefficients pairCoefficients (const VAStateVariableFilter& a, const VAStateVariableFilter& b) noexcept
    {
        const auto pairOf = [] (float x, float y) { return StereoLanes { x, x, y, y }; };
        return { pairOf (a.g, b.g), pairOf (a.k, b.k), pairOf (a.twoR, b.twoR), pairOf (a.twoRPlusG, b.twoRPlusG),
                 pairOf (a.inverseDenominator, b.inverseDenominator) };
    }

    static void pairState (const VAStateVariableFilter& a, const VAStateVariableFilter& b, StereoLanes& s1,
                           StereoLanes& s2) noexcept
    {
        s1 = StereoLanes { a.z1[0], a.z1[1], b.z1[0], b.z1[1] };
        s2 = StereoLanes { a.z2[0], a.z2[1], b.z2[0], b.z2[1] };
    }

    static void storePairState (VAStateVariableFilter& a, VAStateVariableFilter& b, StereoLanes s1,
                                StereoLanes s2) noexcept
    {
        a.z1[0] = s1[0];
        a.z1[1] = s1[1];
        b.z1[0] = s1[2];
        b.z1[1] = s1[3];
        a.z2[0] = s2[0];
        a.z2[1] = s2[1];
        b.z2[0] = s2[2];
        b.z2[1] = s2[3];
    }

    static bool allFinite (StereoLanes sums) noexcept
    {
        return std::isfinite (sums[0]) && std::isfinite (sums[1]) && std::isfinite (sums[2]) && std::isfinite (sums[3]);
    }

    template <int responseMode, typename Input, typename Output>
    static bool quadRun (VAStateVariableFilter* const* f, int numSamples, Input& input, Output& output) noexcept
    {
        const auto c = pairCoefficients (*f[0], *f[1]);
        const auto d = pairCoefficients (*f[2], *f[3]);
        StereoLanes s1, s2, t1, t2;
        pairState (*f[0], *f[1], s1, s2);
        pairState (*f[2], *f[3], t1, t2);
        StereoLanes sums {}, moreSums {};

        for (int i = 0; i < numSamples; ++i)
        {
            StereoLanes in, moreIn;
            input (i, in, moreIn);
            const auto out = step (responseMode, c, in, s1, s2);
            const auto moreOut = step (responseMode, d, moreIn, t1, t2);
            output (i, out, moreOut);
            sums += out;
            moreSums += moreOut;
        }

        if (! (allFinite (sums) && allFinite (moreSums)))
            return false;

        storePairState (*f[0], *f[1], s1, s2);
        storePairState (*f[2], *f[3], t1, t2);
        return true;
    }

    template <int responseMode, typename Input, typename Output>
    static bool pairRun (VAStateVariableFilter& a, VAStateVariableFilter& b, int numSamples, Input& input,
                         Output& output) noexcept
    {
        const auto pairOf = [] (float x, float y) { return StereoLanes { x, x, y, y }; };
        const LaneCoefficients c { pairOf (a.g, b.g), pairOf (a.k, b.k), pairOf (a.twoR, b.twoR),
                                   pairOf (a.twoRPlusG, b.twoRPlusG),
                                   pairOf (a.inverseDenominator, b.inverseDenominator) };

        StereoLanes s1 { a.z1[0], a.z1[1], b.z1[0], b.z1[1] }, s2 { a.z2[0], a.z2[1], b.z2[0], b.z2[1] };
        StereoLanes sums {};

        for (int i = 0; i < numSamples; ++i)
        {
            StereoLanes in;
            input (i, in);
            const auto out = step (responseMode, c, in, s1, s2);
            output (i, out);
            sums += out;
        }

        if (! (std::isfinite (sums[0]) && std::isfinite (sums[1]) && std::isfinite (sums[2]) && std::isfinite (sums[3])))
            return false;

        a.z1[0] = s1[0];
        a.z1[1] = s1[1];
        b.z1[0] = s1[2];
        b.z1[1] = s1[3];
        a.z2[0] = s2[0];
        a.z2[1] = s2[1];
        b.z2[0] = s2[2];
        b.z2[1] = s2[3];
        return true;
    }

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
    // and the reciprocal of the update's divisor 1 + 2R g + g^2.
    float twoR = 2.0f;
    float twoRPlusG = 3.0f;
    float inverseDenominator = 0.25f;

    float z1[2] {};
    float z2[2] {};

    // Set when g, R and K match the stored cutoff, Q, shelf level and rate, so a
    // voice that sets an unchanged cutoff every sample does not pay for the tangent.
    bool coefficientsCurrent = false;
    float qResonance = 0.5f; // the resonance Q came from; NaN when Q was set directly
};
