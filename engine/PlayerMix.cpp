// Mixing the rendered voices into the output: the global filter, the sends and
// their returns, gain and the safety limiter, and the effects' sleep once
// their tails have gone. Audio thread.

#include "engine/Player.h"

#include "engine/PlayerParameterReads.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vxm
{
namespace
{
    using PlayerParameterReads::valueOf;

    // The global filter's ladder modes.
    constexpr int ladderLP12 = 0, ladderHP12 = 1, ladderBP12 = 2, ladderLP24 = 3, ladderHP24 = 4, ladderBP24 = 5;

    // Below this (-120 dB) a tail counts as gone.
    constexpr float inaudibleLevel = 1.0e-6f;

    // 1024 of the room reverb's rounding steps (2^-27 each, about -138 dB):
    // the most its lines hold once a tail has decayed into the rounding.
    constexpr float reverbRoundingFloor = 1024.0f / (float) (1 << 27);

    /** The largest magnitude over the first n samples of both channels. */
    float peakOf (const juce::AudioBuffer<float>& buffer, int n) noexcept
    {
        float peak = 0.0f;

        for (int channel = 0; channel < 2; ++channel)
            for (const auto* sample = buffer.getReadPointer (channel), *end = sample + n; sample != end; ++sample)
                peak = std::max (peak, std::abs (*sample));

        return peak;
    }

    /** After a block in which an effect heard only quiet input and put out
        only quiet output: once its memory holds nothing audible either, it is
        cleared and goes to sleep. The look through its memory is made at most
        every 16 blocks. */
    template <typename HoldsOnlyQuiet, typename Clear>
    void settleTail (bool& asleep, int& blocksToNextCheck, HoldsOnlyQuiet&& holdsOnlyQuiet, Clear&& clear)
    {
        if (--blocksToNextCheck > 0)
            return;

        blocksToNextCheck = 16;

        if (holdsOnlyQuiet())
        {
            clear();
            asleep = true;
        }
    }

    /** Adds a send's return to the output over n samples. A return that is not
        a number is left out and its effect started again. */
    template <typename Reset>
    void addReturn (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& sendReturn, int n, Reset&& reset)
    {
        bool broken = false;

        for (int channel = 0; channel < 2; ++channel)
        {
            auto* out = output.getWritePointer (channel);
            const auto* in = sendReturn.getReadPointer (channel);

            for (int i = 0; i < n; ++i)
            {
                const auto sum = out[i] + in[i];

                if (std::isfinite (sum))
                    out[i] = sum;
                else
                    broken = true;
            }
        }

        if (broken)
            reset();
    }
} // namespace

void Player::mixBlock (juce::AudioBuffer<float>& buffer, int filterType, float masterGain, bool safetyLimit) noexcept
{
    const int n = buffer.getNumSamples();

    // Without a voice sounding, a rung-out ladder has nothing to do.
    const bool voicesSilent = std::all_of (controls.voicesLeft.begin(), controls.voicesLeft.begin() + n, [] (float x) { return x == 0.0f; })
                              && std::all_of (controls.voicesRight.begin(), controls.voicesRight.begin() + n, [] (float x) { return x == 0.0f; });
    const bool runLadder = filterType != 0 && ! (ladderTail.asleep && voicesSilent);
    float ladderPeak = 0.0f;

    if (filterType != 0 && ! voicesSilent)
        ladderTail.asleep = false;

    // A delay whose whole line holds only silence, that nothing enters in this
    // block and whose feedback cannot raise what is left, has nothing to play.
    const auto* delayAmounts = controls.delayAmount.data();
    const auto* feedbacks = controls.delayFeedback.data();
    const bool delayHearsNothing = voicesSilent || std::all_of (delayAmounts, delayAmounts + n, [] (float x) { return x == 0.0f; });
    const bool runDelay = ! (delayHearsNothing && delay.holdsOnlyQuiet()
                             && std::all_of (feedbacks, feedbacks + n, [] (float x) { return x < 1.0f; }));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* reverbLeft = reverbSendBuffer.getWritePointer (0);
    auto* reverbRight = reverbSendBuffer.getWritePointer (1);
    auto* plateLeft = plateSendBuffer.getWritePointer (0);
    auto* plateRight = plateSendBuffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) i;
        float outLeft = 0.0f, outRight = 0.0f;
        float delayedLeft = 0.0f, delayedRight = 0.0f;

        if (runDelay)
        {
            delay.setFeedback (controls.delayFeedback[at]);
            delay.setDelay (controls.delaySamples[at]);
        }

        if (controls.listsReady[at])
        {
            auto sumLeft = controls.voicesLeft[at];
            auto sumRight = controls.voicesRight[at];

            // Each voice's output is finite, but a sum of them need not be.
            if (! std::isfinite (sumLeft) || ! std::isfinite (sumRight))
                sumLeft = sumRight = 0.0f;

            if (runLadder)
            {
                applyGlobalFilter (sumLeft, sumRight, filterType, i);
                ladderPeak = std::max ({ ladderPeak, std::abs (sumLeft), std::abs (sumRight) });
            }

            if (runDelay)
            {
                const auto delayAmount = controls.delayAmount[at];
                delay.processSample (sumLeft * delayAmount, sumRight * delayAmount, delayedLeft, delayedRight);
            }

            outLeft = (delayedLeft + sumLeft) * masterGain;
            outRight = (delayedRight + sumRight) * masterGain;

            const auto reverbAmount = controls.reverbAmount[at];
            const auto plateAmount = controls.plateAmount[at];
            reverbLeft[i] = masterGain * sumLeft * reverbAmount;
            reverbRight[i] = masterGain * sumRight * reverbAmount;
            plateLeft[i] = masterGain * sumLeft * plateAmount;
            plateRight[i] = masterGain * sumRight * plateAmount;
        }
        else
        {
            // Only the delay's tail sounds.
            if (runDelay)
                delay.processSample (0.0f, 0.0f, delayedLeft, delayedRight);

            outLeft = delayedLeft;
            outRight = delayedRight;
        }

        if (safetyLimit)
        {
            const auto hold = ramps.limiterHold.getNextValue();
            const auto release = ramps.limiterRelease.getNextValue();

            if (! juce::approximatelyEqual (hold, limiter.getHoldTime()))
                limiter.setHoldTime (hold);

            if (! juce::approximatelyEqual (release, limiter.getReleaseTime()))
                limiter.setReleaseTime (release);

            std::tie (outLeft, outRight) = limiter.processSample (outLeft, outRight);
        }

        left[i] = std::isfinite (outLeft) ? outLeft : 0.0f;
        right[i] = std::isfinite (outRight) ? outRight : 0.0f;
    }

    if (runLadder && voicesSilent && ladderPeak < inaudibleLevel)
        settleTail (ladderTail.asleep, ladderTail.blocksToNextCheck,
                    [this] { return ladder.holdsOnlyQuiet (inaudibleLevel); }, [this] { ladder.reset(); });
    else
        ladderTail.blocksToNextCheck = 0;
}

void Player::applyGlobalFilter (float& sumLeft, float& sumRight, int filterType, int i) noexcept
{
    if (filterType != lastFilterType)
    {
        // The choices' order against the ladder's modes.
        static constexpr int ladderModes[] = { 0, ladderLP12, ladderBP12, ladderHP12,
                                               ladderLP24, ladderBP24, ladderHP24 };
        ladder.setMode (ladderModes[juce::jlimit (1, 6, filterType)]);
        lastFilterType = filterType;
    }

    const auto at = (size_t) i;
    ladder.setCutoffFrequencyHz (controls.ladderCutoffHz[at]);
    ladder.setResonance (controls.ladderResonance[at]);
    ladder.setDrive (controls.ladderDrive[at]);

    ladder.processStereo (sumLeft, sumRight);

    // A filter that has blown up starts again from silence.
    if (! std::isfinite (sumLeft) || ! std::isfinite (sumRight))
    {
        ladder.reset();
        sumLeft = sumRight = 0.0f;
    }
}

void Player::addSendReturns (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Behind the limiter: the reverb hears the output, the plate the output and the reverb's return.
    const auto reverbSendLevel = valueOf (parameters.reverbSend, 0.0f) / 100.0f;
    const auto plateSendLevel = valueOf (parameters.plateSend, 0.0f) / 100.0f;

    sendReverb.setParameters (sendReverbParameters);

    for (int channel = 0; channel < 2; ++channel)
        reverbSendBuffer.addFrom (channel, 0, buffer, channel, 0, n, reverbSendLevel);

    if (const bool silentInput = peakOf (reverbSendBuffer, n) == 0.0f; reverbTail.asleep && silentInput)
    {
        sendReverb.advanceSilence (n);
    }
    else
    {
        reverbTail.asleep = false;
        sendReverb.processStereo (reverbSendBuffer.getWritePointer (0), reverbSendBuffer.getWritePointer (1), n);
        addReturn (buffer, reverbSendBuffer, n, [this] { sendReverb.reset(); });

        // Its output is no guide here: the reverb's guard against denormals rounds
        // its lines to steps of 2^-27, on which a quiet tail can circulate for
        // ever (seen at -112 dB at the output) instead of dying away. A tail
        // that has stopped decaying at such a level is over; so is one below
        // -120 dB. A frozen reverb is meant to ring on.
        if (silentInput && sendReverbParameters.freezeMode < 0.5f)
            settleTail (reverbTail.asleep, reverbTail.blocksToNextCheck,
                        [this, quietOutput = peakOf (reverbSendBuffer, n) < inaudibleLevel]
                        {
                            const auto peak = sendReverb.getLinePeak();
                            const bool stalled = peak <= reverbRoundingFloor && peak >= 0.98f * reverbTail.lastPeak;
                            reverbTail.lastPeak = peak;
                            return (quietOutput && peak < inaudibleLevel) || stalled;
                        },
                        [this] { sendReverb.reset(); });
        else
            reverbTail = { false, 0, std::numeric_limits<float>::max() };
    }

    for (int channel = 0; channel < 2; ++channel)
        plateSendBuffer.addFrom (channel, 0, buffer, channel, 0, n, plateSendLevel);

    if (const bool silentInput = peakOf (plateSendBuffer, n) == 0.0f; plateTail.asleep && silentInput)
    {
        plate.advanceSilence (n);
    }
    else
    {
        plateTail.asleep = false;

        // The plate runs over the whole buffer it is given: hand it this block's part only.
        juce::AudioBuffer<float> plateBlock (plateSendBuffer.getArrayOfWritePointers(), 2, n);
        plate.process (plateBlock);
        addReturn (buffer, plateSendBuffer, n, [] {});

        if (silentInput && peakOf (plateSendBuffer, n) < inaudibleLevel)
            settleTail (plateTail.asleep, plateTail.blocksToNextCheck,
                        [this] { return plate.holdsOnlyQuiet (inaudibleLevel); }, [this] { plate.clearTail(); });
        else
            plateTail.blocksToNextCheck = 0;
    }
}

} // namespace vxm
