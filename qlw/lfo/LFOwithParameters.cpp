#include "qlw/lfo/LFOwithParameters.h"

#include "qlw/lfo/SyncDivisionText.h"

namespace qlw::Legacy
{
namespace
{
    // Amount and offset: whole percent, truncated toward zero, so -0.4 reads 0%.
    juce::String signedWholePercent (float value)
    {
        return (value > 0.0f ? "+" : "") + juce::String ((int) value) + "%";
    }

    juce::String onOff (bool value) { return value ? "On" : "Off"; }
} // namespace

LFOwithParameters::LFOwithParameters (const juce::String& nameToUse,
                                      const juce::String& prefixToUse,
                                      float maxSpeedHz,
                                      float defaultAmountPercent,
                                      float defaultSpeedHz)
    : name (nameToUse),
      prefix (prefixToUse),
      maxSpeed (maxSpeedHz),
      defaultAmount (defaultAmountPercent),
      defaultSpeed (defaultSpeedHz)
{
}

juce::ParameterID LFOwithParameters::makeId (const char* suffix, int versionHint) const
{
    return { prefix + suffix, versionHint };
}

std::unique_ptr<juce::AudioParameterFloat> LFOwithParameters::createSpeedParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        makeId ("_speed", versionHint),
        name + " Speed",
        juce::NormalisableRange<float> (0.0f, maxSpeed),
        defaultSpeed,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [this] (float value, int) { return speedText (value); }));

    speed = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createSyncParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        makeId ("_sync", versionHint),
        name + " Sync",
        false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction (
            [] (bool value, int) { return onOff (value); }));

    sync = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterChoice> LFOwithParameters::createShapeParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterChoice> (
        makeId ("_shape", versionHint),
        name + " Shape",
        juce::StringArray { "Sine", "Triangle", "Square", "Ramp", "Random" },
        1);

    shape = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterFloat> LFOwithParameters::createAmountParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        makeId ("_amount", versionHint),
        name + " Amount",
        juce::NormalisableRange<float> (-100.0f, 100.0f),
        defaultAmount,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return signedWholePercent (value); }));

    amount = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createResetParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        makeId ("_reset", versionHint),
        name + " Reset Phase",
        false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction (
            [] (bool value, int) { return juce::String (value ? "Note on" : "Song start"); }));

    reset = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterInt> LFOwithParameters::createSlewParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterInt> (
        makeId ("_slew", versionHint),
        name + " Slew Rate",
        1,
        50000,
        1,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (
            [this] (int value, int) { return slewText (value); }));

    slew = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createUniPolarParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterBool> (
        makeId ("_unipolar", versionHint),
        name + " UniPolar",
        false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction (
            [] (bool value, int) { return juce::String (value ? "Unipolar" : "Bipolar"); }));

    unipolar = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterFloat> LFOwithParameters::createOffsetParameter (int versionHint)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        makeId ("_offset", versionHint),
        name + " Offset",
        juce::NormalisableRange<float> (-100.0f, 100.0f),
        0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return signedWholePercent (value); }));

    offset = parameter.get();
    return parameter;
}

void LFOwithParameters::prepare (double newSampleRate)
{
    sampleRate.store (newSampleRate);
    lfo.setSampleRate (newSampleRate);
}

int LFOwithParameters::getSyncIndex() const noexcept
{
    if (speed == nullptr)
        return 1;

    return (int) (speed->get() / maxSpeed * 31.75f * 3.0f) + 1;
}

juce::String LFOwithParameters::speedText (float value) const
{
    if (sync != nullptr && sync->get())
        return syncDivisionText (3.0f * (value / maxSpeed * 31.75f));

    return juce::String (value, 2) + " Hz";
}

juce::String LFOwithParameters::slewText (int samples) const
{
    const auto seconds = samples / sampleRate.load();

    // Whole milliseconds, cut from the one-decimal text rather than rounded.
    if (seconds < 0.5)
        return juce::String (seconds * 1000.0, 1).dropLastCharacters (2) + "ms";

    return juce::String (seconds, 2) + "s";
}
} // namespace qlw::Legacy
