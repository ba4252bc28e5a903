#include "dsp/RoomReverb.h"

#include <cmath>
#include <cstring>

#include <algorithm>

namespace vxm
{
namespace
{
bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }
} // namespace

void RoomReverb::Line::setSize (int size)
{
    if (size != (int) samples.size())
    {
        index = 0;
        samples.assign ((size_t) std::max (1, size), 0.0f);
    }

    clear();
}

void RoomReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (samples.begin(), samples.end(), 0.0f);
}

RoomReverb::RoomReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::setParameters (const Parameters& newParameters) noexcept
{
    constexpr float wetScaleFactor = 3.0f;
    constexpr float dryScaleFactor = 2.0f;

    const auto wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : 0.015f;
    parameters = newParameters;
    updateDamping();
}

void RoomReverb::updateDamping() noexcept
{
    constexpr float roomScaleFactor = 0.28f;
    constexpr float roomOffset = 0.7f;
    constexpr float dampScaleFactor = 0.4f;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

void RoomReverb::setSampleRate (double sampleRate)
{
    // In samples at 44.1 kHz; the right channel's lines are a little longer.
    static constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const auto rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        combs[0][(size_t) i].setSize ((rate * combTunings[i]) / 44100);
        combs[1][(size_t) i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][(size_t) i].setSize ((rate * allPassTunings[i]) / 44100);
        allPasses[1][(size_t) i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    constexpr double smoothTime = 0.01;

    for (auto* smoothed : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoothed->reset (sampleRate, smoothTime);
}

float RoomReverb::Line::getPeak() const noexcept
{
    auto peak = std::abs (last);

    for (const auto value : samples)
        peak = std::max (peak, std::abs (value));

    return peak;
}

float RoomReverb::getLinePeak() const noexcept
{
    float peak = 0.0f;

    for (const auto& channel : combs)
        for (const auto& line : channel)
            peak = std::max (peak, line.getPeak());

    for (const auto& channel : allPasses)
        for (const auto& line : channel)
            peak = std::max (peak, line.getPeak());

    return peak;
}

void RoomReverb::advanceSilence (int numSamples) noexcept
{
    for (auto* smoothed : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        if (smoothed->isSmoothing())
            for (int i = 0; i < numSamples; ++i)
                smoothed->getNextValue();
}

void RoomReverb::reset() noexcept
{
    for (auto& channel : combs)
        for (auto& line : channel)
            line.clear();

    for (auto& channel : allPasses)
        for (auto& line : channel)
            line.clear();
}

void RoomReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    // A few pairs (the insert run pair by pair) cost less with every line
    // stepping on its own than with the stretch set up around them.
    if (numSamples < shortestStretch)
    {
        processPairs (left, right, numSamples);
        return;
    }

    // The run is cut where any line wraps, so within a stretch every line is
    // read and written at one shared offset from where it stood, and no line
    // checks its own end every sample.
    for (int done = 0; done < numSamples;)
    {
        auto length = numSamples - done;

        for (const auto* channel : { &combs[0], &combs[1] })
            for (const auto& line : *channel)
                length = std::min (length, (int) line.samples.size() - line.index);

        for (const auto* channel : { &allPasses[0], &allPasses[1] })
            for (const auto& line : *channel)
                length = std::min (length, (int) line.samples.size() - line.index);

        processStretch (left + done, right + done, length);
        done += length;
    }
}

void RoomReverb::processPairs (float* left, float* right, int numSamples) noexcept
{
    auto& combsLeft = combs[0];
    auto& combsRight = combs[1];
    auto& allPassesLeft = allPasses[0];
    auto& allPassesRight = allPasses[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = (left[i] + right[i]) * gain;
        float outLeft = 0.0f, outRight = 0.0f;

        const auto damp = damping.getNextValue();
        const auto feedbackLevel = feedback.getNextValue();

        // The combs in parallel, the all-passes in series.
        for (int j = 0; j < numCombs; ++j)
        {
            outLeft += combsLeft[(size_t) j].comb (input, damp, feedbackLevel);
            outRight += combsRight[(size_t) j].comb (input, damp, feedbackLevel);
        }

        for (int j = 0; j < numAllPasses; ++j)
        {
            outLeft = allPassesLeft[(size_t) j].allPass (outLeft);
            outRight = allPassesRight[(size_t) j].allPass (outRight);
        }

        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();
        const auto wet2 = wetGain2.getNextValue();

        left[i] = outLeft * wet1 + outRight * wet2 + left[i] * dry;
        right[i] = outRight * wet1 + outLeft * wet2 + right[i] * dry;
    }
}

void RoomReverb::processStretch (float* left, float* right, int numSamples) noexcept
{
    // Four combs side by side in one register: each lane does what Line::combStep
    // does, operation for operation, so the output stays the same to the bit.
    using Quad = float __attribute__ ((vector_size (4 * sizeof (float))));
    constexpr size_t combsPerQuad = 4;
    constexpr size_t quadsPerChannel = (size_t) numCombs / combsPerQuad;
    static_assert (numCombs % (int) combsPerQuad == 0);

    float* combAt[2][numCombs];
    Quad combLast[2][quadsPerChannel];
    float* allPassAt[2][numAllPasses];

    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t j = 0; j < (size_t) numCombs; ++j)
        {
            combAt[c][j] = combs[c][j].samples.data() + combs[c][j].index;
            combLast[c][j / combsPerQuad][j % combsPerQuad] = combs[c][j].last;
        }

        for (size_t j = 0; j < (size_t) numAllPasses; ++j)
            allPassAt[c][j] = allPasses[c][j].samples.data() + allPasses[c][j].index;
    }

    const Quad guard { 0.1f, 0.1f, 0.1f, 0.1f };
    const auto load = [] (const float* from) { Quad q; std::memcpy (&q, from, sizeof (q)); return q; };
    const auto store = [] (float* to, Quad q) { std::memcpy (to, &q, sizeof (q)); };
    const auto inEveryLane = [] (float x) { return Quad { x, x, x, x }; };

    /** Rows to columns: lane k of column j is lane j of row k. */
    const auto transpose = [] (Quad (&rows)[4])
    {
        // __builtin_shufflevector: the form both gcc (12 on) and clang take.
        const auto low01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
        const auto high01 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
        const auto low23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
        const auto high23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
        rows[0] = __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
        rows[2] = __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
        rows[3] = __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
    };

    // Four samples at a time. No line wraps inside the stretch, so each sample
    // reads and writes a slot that no other sample of the stretch touches: the
    // slots can be read and written four at a time. Only the combs' damping
    // runs from one sample to the next, and it runs sample by sample on the
    // four combs of a quad as below; the sums, the all-passes and the mix take
    // the four samples side by side, each lane in the order a single sample uses.
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto inputs = (load (left + i) + load (right + i)) * gain;
        Quad damps, undampeds, feedbackLevels, dry, wet1, wet2;

        // Settings that have finished gliding give their target for every sample.
        if (damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing() || wetGain1.isSmoothing()
            || wetGain2.isSmoothing())
        {
            for (int j = 0; j < 4; ++j)
            {
                damps[j] = damping.getNextValue();
                feedbackLevels[j] = feedback.getNextValue();
                dry[j] = dryGain.getNextValue();
                wet1[j] = wetGain1.getNextValue();
                wet2[j] = wetGain2.getNextValue();
            }
        }
        else
        {
            damps = inEveryLane (damping.getTargetValue());
            feedbackLevels = inEveryLane (feedback.getTargetValue());
            dry = inEveryLane (dryGain.getTargetValue());
            wet1 = inEveryLane (wetGain1.getTargetValue());
            wet2 = inEveryLane (wetGain2.getTargetValue());
        }

        undampeds = 1.0f - damps;
        Quad out[2] {};

        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t q = 0; q < quadsPerChannel; ++q)
            {
                float* const* at = combAt[c] + q * combsPerQuad;
                Quad slots[4];

                for (size_t k = 0; k < combsPerQuad; ++k)
                {
                    slots[k] = load (at[k] + i);
                    out[c] += slots[k];
                }

                transpose (slots);
                auto& last = combLast[c][q];

                for (int j = 0; j < 4; ++j)
                {
                    last = (slots[j] * inEveryLane (undampeds[j])) + (last * inEveryLane (damps[j]));
                    last += guard;
                    last -= guard;
                    auto written = inEveryLane (inputs[j]) + (last * inEveryLane (feedbackLevels[j]));
                    written += guard;
                    written -= guard;
                    slots[j] = written;
                }

                transpose (slots);

                for (size_t k = 0; k < combsPerQuad; ++k)
                    store (at[k] + i, slots[k]);
            }
        }

        for (size_t j = 0; j < (size_t) numAllPasses; ++j)
        {
            for (size_t c = 0; c < 2; ++c)
            {
                auto* at = allPassAt[c][j] + i;
                const auto buffered = load (at);
                auto written = out[c] + (buffered * 0.5f);
                written += guard;
                written -= guard;
                store (at, written);
                out[c] = buffered - out[c];
            }
        }

        store (left + i, out[0] * wet1 + out[1] * wet2 + load (left + i) * dry);
        store (right + i, out[1] * wet1 + out[0] * wet2 + load (right + i) * dry);
    }

    for (; i < numSamples; ++i)
    {
        const auto input = (left[i] + right[i]) * gain;
        float out[2] { 0.0f, 0.0f };

        const auto damp = damping.getNextValue();
        const auto feedbackLevel = feedback.getNextValue();
        const auto undamped = 1.0f - damp;
        const Quad inputs { input, input, input, input };
        const Quad damps { damp, damp, damp, damp };
        const Quad undampeds { undamped, undamped, undamped, undamped };
        const Quad feedbackLevels { feedbackLevel, feedbackLevel, feedbackLevel, feedbackLevel };

        // The combs in parallel, summed in the order processPairs sums them.
        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t q = 0; q < quadsPerChannel; ++q)
            {
                float* const* at = combAt[c] + q * combsPerQuad;
                const Quad outputs { at[0][i], at[1][i], at[2][i], at[3][i] };
                auto& last = combLast[c][q];
                last = (outputs * undampeds) + (last * damps);
                last += guard;
                last -= guard;
                auto written = inputs + (last * feedbackLevels);
                written += guard;
                written -= guard;

                for (size_t k = 0; k < combsPerQuad; ++k)
                {
                    at[k][i] = written[k];
                    out[c] += outputs[k];
                }
            }
        }

        // The all-passes in series.
        for (size_t j = 0; j < (size_t) numAllPasses; ++j)
            for (size_t c = 0; c < 2; ++c)
                out[c] = Line::allPassStep (allPassAt[c][j][i], out[c]);

        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();
        const auto wet2 = wetGain2.getNextValue();

        left[i] = out[0] * wet1 + out[1] * wet2 + left[i] * dry;
        right[i] = out[1] * wet1 + out[0] * wet2 + right[i] * dry;
    }

    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t j = 0; j < (size_t) numCombs; ++j)
        {
            combs[c][j].last = combLast[c][j / combsPerQuad][j % combsPerQuad];
            combs[c][j].advance (numSamples);
        }

        for (auto& line : allPasses[c])
            line.advance (numSamples);
    }
}
} // namespace vxm
