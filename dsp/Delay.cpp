#include "dsp/Delay.h"

#include <algorithm>
#include <cmath>

namespace vxm
{
Delay::Delay()
    : line (maximumDelaySamples)
{
}

Delay::~Delay() = default;

void Delay::prepare (double sampleRate, int maximumBlockSize)
{
    line.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });

    // A freshly obtained line comes from the allocator as untouched zero pages,
    // which the line counts as clear and leaves alone: each page would then be
    // taken from the system on the audio thread, the first time the echo
    // reaches it. Marking the line written makes the reset clear (and so
    // touch) all of it here.
    line.pushSample (0, 0.0f);
    line.reset();
    quietPushes = wholeLine;
}

void Delay::setDelay (int samples)
{
    line.setDelay ((float) juce::jlimit (0, maximumDelaySamples, samples));
}

void Delay::setFeedback (float newFeedback)
{
    feedback = juce::jlimit (0.0f, 1.1f, newFeedback);
}

void Delay::setPingPong (bool shouldPingPong)
{
    pingPong = shouldPingPong;
}

void Delay::processSample (float inputLeft, float inputRight, float& outputLeft, float& outputRight) noexcept
{
    // Both reads come before the writes, so a whole-sample delay D returns exactly
    // what entered the line D samples ago.
    const auto delayedLeft = line.popSample (0, -1.0f, true);
    const auto delayedRight = line.popSample (1, -1.0f, true);

    // jlimit lets a NaN through, and so does the line: a NaN input is the owner's to catch.
    const auto pushedLeft = juce::jlimit (-maximumLineLevel, maximumLineLevel,
                                          inputLeft + feedback * (pingPong ? delayedRight : delayedLeft));
    const auto pushedRight = juce::jlimit (-maximumLineLevel, maximumLineLevel,
                                           inputRight + feedback * (pingPong ? delayedLeft : delayedRight));
    line.pushSample (0, pushedLeft);
    line.pushSample (1, pushedRight);

    // A NaN fails the comparison and counts as loud.
    if (std::abs (pushedLeft) < quietLevel && std::abs (pushedRight) < quietLevel)
        quietPushes = std::min (quietPushes + 1, wholeLine);
    else
        quietPushes = 0;

    outputLeft = delayedLeft;
    outputRight = delayedRight;
}
} // namespace vxm
