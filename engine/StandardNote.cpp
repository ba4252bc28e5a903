#include "engine/StandardNote.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{
void StandardNote::start() noexcept
{
    crossfadeCounter = 0.0;
    crossfadePosition = position;
    playing = true;
    clearDone();
}

void StandardNote::stopReading() noexcept
{
    playing = false;
    noteOff();
}

void StandardNote::keepInWindow (int numFrames) noexcept
{
    const auto lastFrame = (double) (numFrames - 1);
    const auto length = (double) loopLength;
    const auto loopEnd = (double) loopStart + length;

    // A loop wrap hands the old position to the outgoing side of the crossfade.
    const auto wrapBy = [&] (double distance)
    {
        crossfadePosition = position;
        position = std::min (lastFrame, position + distance);
        crossfadeCounter -= length;
    };

    switch (playMode)
    {
        case 0:
        case 2:
        case 4:
            if (position <= (loopEnabled ? loopEnd : (double) windowEnd))
                return;

            if (loopEnabled)
                wrapBy (-length);
            else if (playMode == 0)
                stopReading();
            else
                position = std::min (lastFrame, (double) loopStart + (position - (double) windowEnd));

            return;

        case 1:
        {
            // The window end holds the lower bound. With the loop flag the reverse
            // mode mirrors the forward one: it repeats the loop length that lies
            // just below its start position (pulled up to fit above the lower
            // bound), reading downward and wrapping up with a crossfade.
            const auto lowerBound = (double) windowEnd;
            const auto loopBottom = loopEnabled ? std::max (windowStart, lowerBound + length) - length : lowerBound;

            if (position >= loopBottom)
                return;

            if (loopEnabled)
                wrapBy (length);
            else
                stopReading();

            return;
        }

        case 3:
        case 5:
        {
            const auto low = loopEnabled ? (double) loopStart : windowStart;
            const auto high = loopEnabled ? loopEnd : (double) windowEnd;

            // Turn only at the end the voice is heading for; no crossfade.
            if (forward && position > high)
            {
                position = std::min (lastFrame, high - (position - high));
                forward = false;
            }
            else if (! forward && position < low)
            {
                forward = true;
            }

            return;
        }

        default:
            return;
    }
}

void StandardNote::render (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                           double cutoffModulation, double resonanceModulation) noexcept
{
    renderSample (left, right, pitchOffset, panOffset, filterOffset, cutoffModulation, resonanceModulation);
}

void StandardNote::renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        if (const auto run = renderSteadyRun (left, right, i, numSamples, modulation); run > 0)
        {
            i += run;
            continue;
        }

        float l = 0.0f, r = 0.0f;
        renderSample (l, r, modulation.pitch[i], modulation.pan[i], modulation.filterOffset[i], modulation.cutoff[i],
                      modulation.resonance[i]);
        left[i] = l;
        right[i] = r;
        ++i;
    }
}

int StandardNote::renderSteadyRun (float* left, float* right, int first, int numSamples,
                                   const ModulationRun& modulation) noexcept
{
    const auto* audio = getAudioData();

    if (audio == nullptr || ! playing || playMode < 0 || playMode > 5)
        return 0;

    const auto& buffer = audio->buffer;
    const int numFrames = buffer.getNumSamples();

    if (numFrames < 2 || buffer.getNumChannels() < 1)
        return 0;

    auto& amplitude = amplitudeEnvelope();
    auto& filterLevels = filterEnvelope();
    auto& pitchLevels = pitchEnvelope();

    // A finished amplitude envelope ends the voice: that sample takes the slow path.
    if (amplitude.getStage() == EnvelopeBase::finishedStage)
        return 0;

    // The pitch holds still while its envelope's level does (or does not count)
    // and the pitch modulation stays put.
    const auto pitchStage = pitchLevels.getStage();
    const bool pitchLevelSteady = pitchEnvelopeAmount == 0.0 || pitchStage == EnvelopeBase::holdStage
                                  || pitchStage == EnvelopeBase::sustainStage || pitchStage == EnvelopeBase::finishedStage;

    if (! pitchLevelSteady)
        return 0;

    constexpr int longestRun = 256;
    int count = std::min ({ numSamples - first, longestRun, amplitude.samplesInStage (amplitudeFixed),
                            filterLevels.samplesInStage (filterFixed), pitchLevels.samplesInStage (pitchFixed) });

    const auto* pitchModulation = modulation.pitch + first;

    for (int i = 1; i < count; ++i)
        if (! (pitchModulation[i] == pitchModulation[0]))
            count = i;

    if (count <= 0)
        return 0;

    updateIncrement (pitchModulation[0]);

    const auto crossfades = loopEnabled && loopFade > 0.0 && playMode != 3 && playMode != 5;
    const auto fadeLength = increment * loopLength * loopFade;

    if (crossfades && crossfadeCounter < fadeLength)
        return 0;

    // The positions at which the window needs no wrap or turn and both frames
    // read lie inside the data.
    const auto lastFrame = (double) (numFrames - 1);
    const auto length = (double) loopLength;
    const auto loopEnd = (double) loopStart + length;
    auto lowest = 0.0, highest = lastFrame;

    switch (playMode)
    {
        case 0:
        case 2:
        case 4:
            if (! forward)
                return 0;

            highest = loopEnabled ? loopEnd : (double) windowEnd;
            break;

        case 1:
            if (forward)
                return 0;

            lowest = loopEnabled ? std::max (windowStart, (double) windowEnd + length) - length : (double) windowEnd;
            break;

        default:
            if (forward)
                highest = loopEnabled ? loopEnd : (double) windowEnd;
            else
                lowest = loopEnabled ? (double) loopStart : windowStart;
            break;
    }

    const int direction = forward ? 1 : -1;

    // Reading upward needs the frame above, downward the frame below.
    if (forward)
        highest = std::min (highest, std::nextafter (lastFrame, 0.0));
    else
        lowest = std::max (lowest, 1.0);

    const auto step = direction * increment;
    int rendered = 0;

    for (auto p = position; rendered < count && p >= lowest && p <= highest; p += step)
        ++rendered;

    if (rendered == 0)
        return 0;

    const bool filtered = filter.isEnabled();
    double amplitudeLevels[longestRun], filterEnvelopeLevels[longestRun];
    amplitude.advanceInStage (rendered, amplitudeFixed, amplitudeLevels);
    filterLevels.advanceInStage (rendered, filterFixed, filtered ? filterEnvelopeLevels : nullptr);
    pitchLevels.advanceInStage (rendered, pitchFixed, nullptr);

    const auto* leftFrames = buffer.getReadPointer (0);
    const auto* rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : leftFrames;
    const auto* panModulation = modulation.pan + first;
    auto* leftOut = left + first;
    auto* rightOut = right + first;

    auto balanceFor = std::numeric_limits<double>::quiet_NaN();
    auto leftPan = 1.0, rightPan = 1.0;

    for (int i = 0; i < rendered; ++i)
    {
        const auto i0 = (int) position;
        const auto i1 = i0 + direction;
        const auto fraction = (float) (position - i0);

        const auto sampleLeft = leftFrames[i0] * (1.0f - fraction) + leftFrames[i1] * fraction;
        const auto sampleRight = rightFrames[i0] * (1.0f - fraction) + rightFrames[i1] * fraction;

        if (const auto panValue = pan + panModulation[i]; ! (panValue == balanceFor))
        {
            balanceFor = panValue;
            const auto balance = noteLimitFinite (-1.0, 1.0, panValue);
            leftPan = balance > 0.0 ? 1.0 - balance : 1.0;
            rightPan = balance < 0.0 ? 1.0 + balance : 1.0;
        }

        const auto gain = sampleGain * amplitudeGain * amplitudeLevels[i];
        const auto finiteLeft = std::isfinite (sampleLeft) ? sampleLeft : 0.0f;
        const auto finiteRight = std::isfinite (sampleRight) ? sampleRight : 0.0f;
        double outLeft = 0.0, outRight = 0.0;

        if (filtered)
        {
            const auto cutoffValue = noteLimitFinite (0.0, 140.0, cutoff + modulation.filterOffset[first + i]
                                                                      + modulation.cutoff[first + i]
                                                                      + 140.0 * filterEnvelopeAmount * filterEnvelopeLevels[i]);

            if (cutoffValue != filterCutoffValue)
            {
                filterCutoffValue = cutoffValue;
                filterCutoffHz = (float) qlw::Factories::cutoffToHz (cutoffValue);
            }

            filter.setCutoffFrequencyHz (filterCutoffHz);
            filter.setResonance ((float) noteLimitFinite (0.0, 1.0, resonance + modulation.resonance[first + i]));

            const auto filterChannel = [this] (float input, int channel)
            {
                const auto output = filter.processSample (input, channel);

                if (! std::isfinite (output))
                    filter.resetChannel (channel);

                return (double) output;
            };

            outLeft = filterChannel (finiteLeft, 0) * leftPan * gain;
            outRight = filterChannel (finiteRight, 1) * rightPan * gain;
        }
        else
        {
            outLeft = (double) finiteLeft * leftPan * gain;
            outRight = (double) finiteRight * rightPan * gain;
        }

        leftOut[i] = std::isfinite (outLeft) ? saturation.process (outLeft, 0) : 0.0f;
        rightOut[i] = std::isfinite (outRight) ? saturation.process (outRight, 1) : 0.0f;

        position += step;
        crossfadePosition += step;
        crossfadeCounter += increment;
    }

    return rendered;
}

void StandardNote::renderSample (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                                 double cutoffModulation, double resonanceModulation) noexcept
{
    const auto* audio = getAudioData();

    // Without data (still loading, failed, or never given) the voice is silent,
    // but its envelopes run so that it still ends with its step and returns to
    // its pool.
    if (audio == nullptr)
    {
        advanceEnvelopes();
        return;
    }

    updateIncrement (pitchOffset);

    const auto& buffer = audio->buffer;
    const auto numFrames = buffer.getNumSamples();

    if (playing)
        keepInWindow (numFrames);

    if (playing && numFrames > 0 && buffer.getNumChannels() > 0)
    {
        if (position < 0.0)
            position = 0.0;
        else if (position >= numFrames)
            position -= loopLength;

        // The ping-pong modes turn at the loop's ends rather than wrapping, so they never fade.
        const auto crossfades = loopEnabled && loopFade > 0.0 && playMode != 3 && playMode != 5;
        readOneSample (buffer, numFrames, forward ? 1 : -1, crossfades, left, right, panOffset, filterOffset,
                       cutoffModulation, resonanceModulation);
    }

    advanceEnvelopes();
}

} // namespace vxm
