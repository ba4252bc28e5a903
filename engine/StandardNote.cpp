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

    const auto count = steadyRunLength (numSamples - first, modulation.pitch + first, modulation.pitchAndPanHoldStill);

    if (count <= 0)
        return 0;

    // The positions at which the window needs no wrap or turn.
    const auto length = (double) loopLength;
    const auto loopEnd = (double) loopStart + length;
    auto lowest = 0.0, highest = std::numeric_limits<double>::max();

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

    // The ping-pong modes turn at the loop's ends rather than wrapping, so they never fade.
    const auto crossfades = loopEnabled && loopFade > 0.0 && playMode != 3 && playMode != 5;

    return readSteadyRun (audio->buffer, forward ? 1 : -1, crossfades, lowest, highest, count, modulation, first,
                          left + first, right + first);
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
