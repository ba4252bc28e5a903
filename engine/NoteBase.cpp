#include "engine/NoteBase.h"

#include "qlw/utility/QlwShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxm
{

NoteBase::NoteBase() = default;
NoteBase::~NoteBase() = default;

void NoteBase::setSampleRate (double newHostRate)
{
    hostRate = newHostRate;
    filter.setSampleRate ((float) newHostRate);
}

void NoteBase::prepareInserts (double sampleRate)
{
    auto& own = ownInserts;

    if (own.filter == nullptr)
    {
        own.filter = std::make_unique<FilterInsert>();
        own.phaser = std::make_unique<PhaserInsert>();
        own.reverb = std::make_unique<ReverbInsert>();
        own.delay = std::make_unique<DelayInsert>();
        own.crush = std::make_unique<CrusherInsert>();
    }

    for (auto* each : { (InsertBase*) own.filter.get(), (InsertBase*) own.phaser.get(), (InsertBase*) own.reverb.get(),
                        (InsertBase*) own.delay.get(), (InsertBase*) own.crush.get() })
        if (each->getSampleRate() != sampleRate)
            each->prepare (sampleRate);
}

void NoteBase::setAudioData (const std::shared_ptr<AudioData>& newData)
{
    // The loader may still be writing a buffer that is not ready.
    if (newData != nullptr && ! newData->ready.load (std::memory_order_acquire))
        return;

    const juce::SpinLock::ScopedLockType lock (dataLock);
    data = newData;
    heldSampleId.store (data != nullptr ? data->id : 0, std::memory_order_relaxed);
    done = false;
}

void NoteBase::noteOff() noexcept
{
    fixedAmplitudeEnvelope.release();
    fixedFilterEnvelope.release();
    fixedPitchEnvelope.release();
    freeAmplitudeEnvelope.release();
    freeFilterEnvelope.release();
    freePitchEnvelope.release();
}

void NoteBase::renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f;
        render (l, r, modulation.pitch[i], modulation.pan[i], modulation.filterOffset[i], modulation.cutoff[i],
                modulation.resonance[i]);
        left[i] = l;
        right[i] = r;
    }
}

int NoteBase::steadyRunLength (int available, const double* pitchModulation) noexcept
{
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

    int count = std::min ({ available, longestSteadyRun, amplitude.samplesInStage (amplitudeFixed),
                            filterLevels.samplesInStage (filterFixed), pitchLevels.samplesInStage (pitchFixed) });

    for (int i = 1; i < count; ++i)
        if (! (pitchModulation[i] == pitchModulation[0]))
            count = i;

    if (count <= 0)
        return 0;

    updateIncrement (pitchModulation[0]);
    return count;
}

int NoteBase::readSteadyRun (const juce::AudioBuffer<float>& buffer, int direction, bool crossfades, double lowest,
                             double highest, int count, const ModulationRun& modulation, int first, float* left,
                             float* right) noexcept
{
    const int numFrames = buffer.getNumSamples();

    if (numFrames < 2 || buffer.getNumChannels() < 1)
        return 0;

    // Reading upward needs the frame above, downward the frame below.
    const auto lastFrame = (double) (numFrames - 1);
    const auto dataLowest = direction > 0 ? 0.0 : 1.0;
    const auto dataHighest = direction > 0 ? std::nextafter (lastFrame, 0.0) : lastFrame;
    lowest = std::max (lowest, dataLowest);
    highest = std::min (highest, dataHighest);

    // A fade that has not begun by the run's start cannot begin inside it: only
    // a wrap or a grain jump starts one. While it runs, its outgoing side must
    // read inside the data too.
    const auto fadeLength = increment * loopLength * loopFade;
    const bool fading = crossfades && crossfadeCounter < fadeLength;
    const auto step = direction * increment;
    int rendered = 0;

    // Summed as the reading sums them, so the bounds hold for exactly these positions.
    for (auto p = position, q = crossfadePosition;
         rendered < count && p >= lowest && p <= highest && (! fading || (q >= dataLowest && q <= dataHighest));
         p += step, q += step)
        ++rendered;

    if (rendered == 0)
        return 0;

    const bool filtered = filter.isEnabled();
    double amplitudeLevels[longestSteadyRun], filterLevels[longestSteadyRun];
    amplitudeEnvelope().advanceInStage (rendered, amplitudeFixed, amplitudeLevels);
    filterEnvelope().advanceInStage (rendered, filterFixed, filtered ? filterLevels : nullptr);
    pitchEnvelope().advanceInStage (rendered, pitchFixed, nullptr);

    const auto* leftFrames = buffer.getReadPointer (0);
    const auto* rightFrames = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : leftFrames;
    const auto* panModulation = modulation.pan + first;

    auto balanceFor = std::numeric_limits<double>::quiet_NaN();
    auto leftPan = 1.0, rightPan = 1.0;

    for (int i = 0; i < rendered; ++i)
    {
        const auto i0 = (int) position;
        const auto i1 = i0 + direction;
        const auto fraction = (float) (position - i0);

        auto sampleLeft = leftFrames[i0] * (1.0f - fraction) + leftFrames[i1] * fraction;
        auto sampleRight = rightFrames[i0] * (1.0f - fraction) + rightFrames[i1] * fraction;

        if (fading && crossfadeCounter < fadeLength)
        {
            const auto incoming = (float) juce::jlimit (0.0, 1.0, crossfadeCounter / fadeLength);
            const auto outgoing = 1.0f - incoming;

            const auto j0 = (int) crossfadePosition;
            const auto j1 = j0 + direction;
            const auto fadeFraction = (float) (crossfadePosition - j0);

            sampleLeft = (leftFrames[j0] * (1.0f - fadeFraction) + leftFrames[j1] * fadeFraction) * outgoing
                       + sampleLeft * incoming;
            sampleRight = (rightFrames[j0] * (1.0f - fadeFraction) + rightFrames[j1] * fadeFraction) * outgoing
                        + sampleRight * incoming;
        }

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
                                                                  + 140.0 * filterEnvelopeAmount * filterLevels[i]);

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

        left[i] = std::isfinite (outLeft) ? saturation.process (outLeft, 0) : 0.0f;
        right[i] = std::isfinite (outRight) ? saturation.process (outRight, 1) : 0.0f;

        position += step;
        crossfadePosition += step;
        crossfadeCounter += increment;
    }

    return rendered;
}

void NoteBase::processInsertBlock (float* left, float* right, const float* modulation, int numSamples) noexcept
{
    if (insert == nullptr)
        return;

    insert->processBlock (left, right, modulation, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;

        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }
}

void NoteBase::processInsert (float& left, float& right, float modulation) noexcept
{
    if (insert == nullptr)
        return;

    insert->process (left, right, modulation);

    if (! std::isfinite (left))
        left = 0.0f;

    if (! std::isfinite (right))
        right = 0.0f;
}

} // namespace vxm
