#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vxm
{
/** The plate send: a figure-of-eight plate tank (predelay, input bandwidth filter,
    four input diffusers, two cross-coupled tank halves) read by seven output taps
    per side, fully wet once prepared.

    Lengths are laid out at a reference rate of 29761 Hz and scaled to the stream's
    rate. Setting the sample rate (so prepare) allocates every line; process()
    allocates nothing. */
class PlateReverb
{
public:
    /** A power-of-two ring buffer read with linear interpolation. */
    class DelayLine
    {
    public:
        /** Replaces the memory with a silent buffer that can be read back the whole
            nominal length. */
        void setLength (int nominalLength);
        int getLength() const noexcept { return length; }
        int getBufferSize() const noexcept { return mask + 1; }

        bool holdsOnlyQuiet (float threshold) const noexcept;
        void clear() noexcept;

        void write (float x) noexcept
        {
            buffer[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
        }

        /** 0 is the sample written last; d mixes the samples written trunc(d) and
            trunc(d) + 1 writes before it. */
        float read (float d) const noexcept
        {
            const auto whole = (int) d;
            const auto fraction = d - (float) whole;
            const auto newest = writeIndex - 1 - whole;
            const auto newer = buffer[(size_t) (newest & mask)];
            const auto older = buffer[(size_t) ((newest - 1) & mask)];
            return (newer - older) * (1.0f - fraction) + older;
        }

        float readThenWrite (float d, float x) noexcept
        {
            const auto result = read (d);
            write (x);
            return result;
        }

    private:
        int length = 0;
        std::vector<float> buffer;
        int mask = -1;
        int writeIndex = 0;
    };

    class AllPass
    {
    public:
        float process (float x, float d) noexcept
        {
            const auto delayed = line.read (d);
            const auto v = x + gain * delayed;
            const auto y = delayed - gain * v;
            line.write (v);
            return y;
        }

        DelayLine line;
        float gain = 0.0f;
    };

    /** One-pole low-pass. */
    class OnePole
    {
    public:
        void setSampleRate (float newSampleRate);
        void setCutoff (float hz);

        float process (float x) noexcept
        {
            state = b0 * x + a1 * state;
            return state;
        }

        float getState() const noexcept { return state; }
        void clear() noexcept { state = 0.0f; }

    private:
        void updateCoefficients();

        float sampleRate = 1.0f;
        float cutoff = 0.0f;
        float b0 = 0.0f, a1 = 0.0f;
        float state = 0.0f;
    };

    /** Slow sine for the tank's modulated all-passes, from a cheap polynomial sine. */
    class SineLfo
    {
    public:
        void setSampleRate (float newSampleRate);
        void setFrequency (float hz);

        float next() noexcept;

        /** Moves the phase on by one sample without reading the sine: what
            next() does to the phase, to the bit. */
        void step() noexcept
        {
            phase += increment;

            if (phase > juce::MathConstants<float>::pi)
                phase = -juce::MathConstants<float>::pi;
        }

    private:
        void updateIncrement();

        float sampleRate = 1.0f;
        float frequency = 0.0f;
        float increment = 0.0f;
        float phase = -juce::MathConstants<float>::pi;
    };

    struct TankHalf
    {
        /** Makes new silent lines for r = rate / 29761 and re-scales them for the
            current size. */
        void setLines (float r, int nominalLength1, int nominalDelay1, int nominalLength2, int nominalDelay2);
        void setSize (float sizeFactor);
        void setDecay (float newDecay);
        float process (float u) noexcept;

        float output = 0.0f;
        AllPass allPass1, allPass2;
        DelayLine delay1, delay2;
        OnePole damping;
        SineLfo lfo;
        int baseLength1 = 0;
        float excursion = 0.0f;
        float scaledExcursion = 0.0f, scaledLength1 = 0.0f, scaledLength2 = 0.0f,
              scaledDelay1 = 0.0f, scaledDelay2 = 0.0f;
        float decay = 0.0f;
        float size = 0.0f;
    };

    PlateReverb() = default;

    /** Allocates every line at the new rate and turns the plate fully wet. Message
        thread, while no block runs. */
    void prepare (double sampleRate);

    /** Makes new, silent lines for the rate; filter and LFO states survive. */
    void setSampleRate (float newSampleRate);

    /** Applies damping, decay, bandwidth, size and predelay, in that order. */
    void setParameters (float size, float decay, float predelaySeconds, float bandwidthHz, float dampingHz);

    void setDamping (float hz);      // 16 ... 20000 Hz
    void setDecay (float newDecay);  // 0 ... just below 1
    void setBandwidth (float hz);    // 16 ... 20000 Hz
    void setSize (float newSize);    // 0 ... 2, 2 being the full tank
    void setPredelay (float seconds); // 0 ... 0.1 s

    /** Runs channels 0 and 1 through the plate in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** True when nothing in the plate reaches `threshold`: its tail is gone. */
    bool holdsOnlyQuiet (float threshold) const noexcept;

    /** Silences every line and filter, keeping the settings and the LFOs' phases. */
    void clearTail() noexcept;

    /** What `process` of silence does to a cleared plate: only the LFOs move on. */
    void advanceSilence (int numSamples) noexcept;

private:
    friend struct PlateReverbInspector; // lets the unit test read the line layout

    void processSample (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    static constexpr int numTaps = 7;

    float sampleRate = 1.0f;
    float mix = 0.0f;
    float predelay = 0.0f; // samples
    float decay = 0.0f;
    DelayLine predelayLine;
    OnePole bandwidth;
    std::array<AllPass, 4> diffusers;
    TankHalf left, right;
    std::array<float, numTaps> tapBaseLeft {}, tapBaseRight {};
    std::array<float, numTaps> tapLeft {}, tapRight {};
    bool linesExist = false;
};
} // namespace vxm
