#include "engine/NoteBase.h"

#include "qlw/utility/QlwShared.h"

#include <cmath>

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
