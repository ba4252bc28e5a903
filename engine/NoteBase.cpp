#include "engine/NoteBase.h"

#include "qlw/utility/QlwShared.h"

#include <cmath>

namespace vxm
{
namespace
{
    /** Limits a value to lo..hi; a NaN counts as lo, so a broken modulation value
        cannot reach the filter's coefficients. */
    double limitFinite (double lo, double hi, double value) noexcept
    {
        if (! (value >= lo))
            return lo;

        return value > hi ? hi : value;
    }
} // namespace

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

EnvelopeBase& NoteBase::amplitudeEnvelope() noexcept
{
    return amplitudeFixed ? static_cast<EnvelopeBase&> (fixedAmplitudeEnvelope) : freeAmplitudeEnvelope;
}

EnvelopeBase& NoteBase::filterEnvelope() noexcept
{
    return filterFixed ? static_cast<EnvelopeBase&> (fixedFilterEnvelope) : freeFilterEnvelope;
}

EnvelopeBase& NoteBase::pitchEnvelope() noexcept
{
    return pitchFixed ? static_cast<EnvelopeBase&> (fixedPitchEnvelope) : freePitchEnvelope;
}

void NoteBase::updateIncrement (double pitchOffset) noexcept
{
    // The pitch envelope sweeps up to three octaves at full amount.
    const auto envelopeOffset = pitchEnvelope().getValue() * 36.0 * pitchEnvelopeAmount;
    const auto semitones = (pitch - 60.0) + (note - 60.0) + pitchOffset + envelopeOffset;

    // The pitch rarely moves from one sample to the next; the power is the
    // costliest part of a sample.
    if (semitones == incrementSemitones && sourceRate == incrementSourceRate && hostRate == incrementHostRate)
        return;

    const auto newIncrement = std::exp2 (semitones / 12.0) * sourceRate / hostRate;

    if (std::isfinite (newIncrement))
    {
        increment = newIncrement;
        incrementSemitones = semitones;
        incrementSourceRate = sourceRate;
        incrementHostRate = hostRate;
    }
}

void NoteBase::panFilterAndGain (float sampleLeft, float sampleRight, double panOffset, double filterOffset,
                                 double cutoffModulation, double resonanceModulation, double& outLeft,
                                 double& outRight) noexcept
{
    // A balance that only ever lowers the far side.
    const auto balance = limitFinite (-1.0, 1.0, pan + panOffset);
    const auto leftPan = balance > 0.0 ? 1.0 - balance : 1.0;
    const auto rightPan = balance < 0.0 ? 1.0 + balance : 1.0;

    // A disabled filter ignores both setters, so there is nothing to work out.
    if (filter.isEnabled())
    {
        const auto cutoffValue = limitFinite (0.0, 140.0, cutoff + filterOffset + cutoffModulation
                                                              + 140.0 * filterEnvelopeAmount * filterEnvelope().getValue());

        if (cutoffValue != filterCutoffValue)
        {
            filterCutoffValue = cutoffValue;
            filterCutoffHz = (float) qlw::Factories::cutoffToHz (cutoffValue);
        }

        filter.setCutoffFrequencyHz (filterCutoffHz);
        filter.setResonance ((float) limitFinite (0.0, 1.0, resonance + resonanceModulation));
    }

    const auto gain = sampleGain * amplitudeGain * amplitudeEnvelope().getValue();

    const auto filterChannel = [this] (float input, int channel)
    {
        // A NaN or infinity in the sample data would otherwise stay in the
        // filter's state for the rest of this voice's life.
        const auto output = filter.processSample (std::isfinite (input) ? input : 0.0f, channel);

        if (! std::isfinite (output))
            filter.resetChannel (channel);

        return (double) output;
    };

    outLeft = filterChannel (sampleLeft, 0) * leftPan * gain;
    outRight = filterChannel (sampleRight, 1) * rightPan * gain;
}

void NoteBase::advanceEnvelopes() noexcept
{
    done = amplitudeEnvelope().advance();

    if (done && data != nullptr)
    {
        data.reset();
        heldSampleId.store (0, std::memory_order_relaxed);
    }

    filterEnvelope().advance();
    pitchEnvelope().advance();
}

} // namespace vxm
