#include "engine/StandardNote.h"

#include "engine/SampleReading.h"

#include <algorithm>
#include <cmath>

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

        const auto* leftFrames = buffer.getReadPointer (0);
        const auto* rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : leftFrames;
        const auto direction = forward ? 1 : -1;

        auto sampleLeft = readInterpolated (leftFrames, numFrames, position, direction);
        auto sampleRight = readInterpolated (rightFrames, numFrames, position, direction);

        // In source frames, so the fade lasts loop length × loop fade output samples at any pitch.
        const auto fadeLength = increment * loopLength * loopFade;
        const auto crossfades = loopEnabled && loopFade > 0.0 && playMode != 3 && playMode != 5;

        if (crossfades && crossfadeCounter < fadeLength)
        {
            const auto incoming = (float) juce::jlimit (0.0, 1.0, crossfadeCounter / fadeLength);
            const auto outgoing = 1.0f - incoming;

            sampleLeft = readInterpolated (leftFrames, numFrames, crossfadePosition, direction) * outgoing
                       + sampleLeft * incoming;
            sampleRight = readInterpolated (rightFrames, numFrames, crossfadePosition, direction) * outgoing
                        + sampleRight * incoming;
        }

        double outLeft = 0.0, outRight = 0.0;
        panFilterAndGain (sampleLeft, sampleRight, panOffset, filterOffset, cutoffModulation, resonanceModulation,
                          outLeft, outRight);

        // Checked before the saturation: its table must only see numbers.
        if (std::isfinite (outLeft))
            left = saturation.process (outLeft, 0);

        if (std::isfinite (outRight))
            right = saturation.process (outRight, 1);

        const auto step = forward ? increment : -increment;
        position += step;
        crossfadePosition += step;
        crossfadeCounter += increment;
    }

    advanceEnvelopes();
}

} // namespace vxm
