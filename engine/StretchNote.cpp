#include "engine/StretchNote.h"

#include "dsp/DSPUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{
namespace
{
    using DSPUtilities::limitFinite;

    // The ranges note setup keeps flux and speed in; a value outside them (or
    // not a number) must not reach the whole-frame conversions below.
    double limitFlux (double flux) noexcept { return limitFinite (2.0, 200.0, flux); }
    double limitSpeed (double speed) noexcept { return limitFinite (0.01, 2.0, speed); }

    /** A grain start cut to a whole frame. The small lift keeps a start that
        summed steps left a hair below a frame (99.99999999) on that frame. */
    juce::int64 wholeFrame (double grainPosition) noexcept
    {
        return (juce::int64) std::floor (grainPosition + 1.0e-6);
    }
} // namespace

void StretchNote::start() noexcept
{
    crossfadeCounter = 0.0;
    crossfadePosition = position;
    grainForward = true;
    playing = true;
    windowLength = (int) std::abs ((double) windowEnd - windowStart);

    // Note setup puts the reverse mode's loop start below its lower bound; its
    // grains begin at the start position instead and move down from there.
    if (playMode == 7)
        loopStart = (juce::int64) position;

    grainPosition = (double) loopStart;
    // As long as the grain's frames last at the sample's rate: at a host rate
    // of twice the file's, speed 1 would otherwise run through it twice as fast.
    grainLength = (int) (windowLength / limitFlux (flux) * (getSampleRate() / sourceRate));
    grainCounter = 0;
    clearDone();
}

void StretchNote::stopReading() noexcept
{
    playing = false;
    noteOff();
}

double StretchNote::grainStep() const noexcept
{
    return limitSpeed (speed) * windowLength / limitFlux (flux);
}

void StretchNote::loopGrain (int numFrames) noexcept
{
    const auto lastFrame = (double) (numFrames - 1);
    const auto length = (double) loopLength;

    if (playMode == 7)
    {
        // Reading downward from the grain start; the window end holds the lower bound.
        if (position >= std::max ((double) loopStart - length, (double) windowEnd))
            return;

        crossfadePosition = position;
        position = std::min (lastFrame, position + length);
    }
    else
    {
        if (position <= std::min ((double) loopStart + length, (double) windowEnd))
            return;

        crossfadePosition = position;
        position = std::min (lastFrame, position - length);
    }

    crossfadeCounter -= length;
}

void StretchNote::jumpGrain() noexcept
{
    const auto step = grainStep();
    const auto top = (double) windowEnd;
    const auto length = (double) loopLength;

    switch (playMode)
    {
        case 6:
            grainPosition += step;

            if (wholeFrame (grainPosition) > windowEnd)
            {
                grainPosition = top - length;
                stopReading();
            }
            break;

        case 7:
        {
            // Mirrors mode 6: the lower bound ends it, and the grain start rests
            // one loop length above it.
            const auto lowerBound = (double) windowEnd;
            grainPosition -= step;

            if (wholeFrame (grainPosition) < windowEnd)
            {
                grainPosition = lowerBound + length;
                stopReading();
            }
            break;
        }

        case 8:
        case 10:
            grainPosition += step;

            if (wholeFrame (grainPosition) > windowEnd)
                grainPosition = windowStart + (grainPosition - top);
            break;

        case 9:
        case 11:
            if (grainForward)
            {
                grainPosition += step;

                if (wholeFrame (grainPosition) > windowEnd)
                {
                    grainPosition = top - length;
                    grainForward = false;
                }
            }
            else
            {
                grainPosition -= step;

                if (wholeFrame (grainPosition) < wholeFrame (windowStart))
                {
                    grainPosition = windowStart;
                    grainForward = true;
                }
            }
            break;

        default:
            break;
    }

    loopStart = wholeFrame (grainPosition);
    crossfadePosition = position;
    position = (double) loopStart;
    crossfadeCounter = 0.0;
}

void StretchNote::render (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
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

    if (numFrames > 0)
        loopGrain (numFrames);

    // The grain clock runs on after a one-shot mode has stopped reading, so the
    // playhead still rests where the last grain left it.
    if (++grainCounter >= grainLength)
    {
        grainCounter = 0;
        jumpGrain();
    }

    if (playing && numFrames > 0 && buffer.getNumChannels() > 0)
    {
        // The fade smooths the grain jumps as well as the wraps.
        readOneSample (buffer, numFrames, playMode == 7 ? -1 : 1, loopFade > 0.0, left, right, panOffset,
                       filterOffset, cutoffModulation, resonanceModulation);
    }

    advanceEnvelopes();
}

void StretchNote::renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        if (const auto run = renderSteadyRun (left, right, i, numSamples, modulation); run > 0)
        {
            i += run;
            continue;
        }

        float l = 0.0f, r = 0.0f;
        StretchNote::render (l, r, modulation.pitch[i], modulation.pan[i], modulation.filterOffset[i],
                             modulation.cutoff[i], modulation.resonance[i]);
        left[i] = l;
        right[i] = r;
        ++i;
    }
}

int StretchNote::renderSteadyRun (float* left, float* right, int first, int numSamples,
                                  const ModulationRun& modulation) noexcept
{
    const auto* audio = getAudioData();

    if (audio == nullptr || ! playing || playMode < 6 || playMode > 11)
        return 0;

    // The sample whose grain clock reaches the grain length jumps: it takes the slow path.
    const auto beforeJump = grainLength - grainCounter - 1;
    const auto count = steadyRunLength (std::min (numSamples - first, beforeJump), modulation.pitch + first, modulation.pitchAndPanHoldStill);

    if (count <= 0)
        return 0;

    // The positions at which the grain's loop window needs no wrap.
    const auto length = (double) loopLength;
    auto lowest = 0.0, highest = std::numeric_limits<double>::max();

    if (playMode == 7)
        lowest = std::max ((double) loopStart - length, (double) windowEnd);
    else
        highest = std::min ((double) loopStart + length, (double) windowEnd);

    // The fade smooths the grain jumps as well as the wraps.
    const auto rendered = readSteadyRun (audio->buffer, playMode == 7 ? -1 : 1, loopFade > 0.0, lowest, highest,
                                         count, modulation, first, left + first, right + first);
    grainCounter += rendered;
    return rendered;
}

} // namespace vxm
