/*
 * Builds the eight host parameters of one LFO and turns speed and slew values into text and back.
 * Each creator passes ownership to its caller and keeps a raw pointer, which getSyncIndex and
 * speedText read later. The speed parameter serves two scales: hertz up to maxSpeed or, while sync
 * is on, a position on the 96 tempo divisions. Slew is held in samples, so its text also depends
 * on the rate prepare last stored. Nothing here passes parameter values on to the LFO; that is
 * left to the user of this class.
 */
#include "qlw/lfo/LFOwithParameters.h"

#include "qlw/lfo/SyncDivisionText.h"
#include "qlw/utility/OnOffParameter.h"
#include "qlw/utility/QlwShared.h"

namespace qlw::Legacy
{
namespace
{
    // Amount and offset: whole percent, truncated toward zero, so -0.4 reads 0%.
    juce::String signedWholePercent (float value)
    {
        return (value > 0.0f ? "+" : "") + juce::String ((int) value) + "%";
    }

    // The reading of the text above. Needed even though the number is the value:
    // a whole value can come back from the host's 0 ... 1 a hair nearer zero, and
    // the cut text would then lose one.
    std::optional<float> percentFromText (const juce::String& text)
    {
        if (const auto percent = Factories::readPercent (text))
            return (float) *percent;

        return std::nullopt;
    }

    juce::String onOff (bool value) { return value ? "On" : "Off"; }
} // namespace

// maxSpeed must be above zero, because the sync position is found by dividing the speed by it.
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
    // The prefix sets one LFO's parameters apart from another's, so instances in the same
    // processor need different ones: JUCE expects unique IDs.
    return { prefix + suffix, versionHint };
}

std::unique_ptr<juce::AudioParameterFloat> LFOwithParameters::createSpeedParameter (int versionHint)
{
    auto parameter = Factories::makeReadableFloat (
        makeId ("_speed", versionHint),
        name + " Speed",
        juce::NormalisableRange<float> (0.0f, maxSpeed),
        defaultSpeed,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [this] (float value, int) { return speedText (value); }),
        [this] (const juce::String& text) { return speedFromText (text); });

    // Taken before the return moves ownership away; valid only while the new owner keeps the
    // parameter alive.
    speed = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createSyncParameter (int versionHint)
{
    auto parameter = std::make_unique<OnOffParameter> (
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
    // The choice index counts from 0 but LFO::Shape from 1, in the same order: default index 1 is
    // the triangle, which is 2 to the LFO.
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
    auto parameter = Factories::makeReadableFloat (
        makeId ("_amount", versionHint),
        name + " Amount",
        juce::NormalisableRange<float> (-100.0f, 100.0f),
        defaultAmount,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return signedWholePercent (value); }),
        percentFromText);

    amount = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createResetParameter (int versionHint)
{
    auto parameter = Factories::makeReadableBool (makeId ("_reset", versionHint), name + " Reset Phase", false,
                                                  "Song start", "Note on");

    reset = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterInt> LFOwithParameters::createSlewParameter (int versionHint)
{
    // Being in samples, the longest slew lasts 1.13 s at 44100 Hz but 0.52 s at 96000 Hz. The
    // lowest value, 1, means no slew to the LFO.
    auto parameter = Factories::makeReadableInt (
        makeId ("_slew", versionHint),
        name + " Slew Rate",
        1,
        50000,
        1,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (
            [this] (int value, int) { return slewText (value); }),
        [this] (const juce::String& text) { return slewFromText (text); });

    slew = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> LFOwithParameters::createUniPolarParameter (int versionHint)
{
    auto parameter = Factories::makeReadableBool (makeId ("_unipolar", versionHint), name + " UniPolar", false,
                                                  "Bipolar", "Unipolar");

    unipolar = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterFloat> LFOwithParameters::createOffsetParameter (int versionHint)
{
    // LFO::setOffset does not divide by 100 as setAmount does: its argument is added directly to
    // an output held to -1 ... 1, where 50% corresponds to 0.5.
    auto parameter = Factories::makeReadableFloat (
        makeId ("_offset", versionHint),
        name + " Offset",
        juce::NormalisableRange<float> (-100.0f, 100.0f),
        0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float value, int) { return signedWholePercent (value); }),
        percentFromText);

    offset = parameter.get();
    return parameter;
}

void LFOwithParameters::prepare (double newSampleRate)
{
    sampleRate.store (newSampleRate);
    // Clears the phase but keeps the old step per sample, so setFrequency or setSyncRate must
    // follow when the rate changes.
    lfo.setSampleRate (newSampleRate);
}

int LFOwithParameters::getSyncIndex() const noexcept
{
    if (speed == nullptr)
        return 1;

    // With 31.75 instead of 32, full speed stays inside the last division: 95.25 is cut to 95 and
    // gives 96, not 97. Half speed gives 47.625, so 48. speedText scales the same way and must
    // stay in step.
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
    // Until prepare runs the rate is 44100 Hz, where 22050 samples read "0.50s"; at 96000 Hz they
    // read "229ms".
    const auto seconds = samples / sampleRate.load();

    // Whole milliseconds, cut from the one-decimal text rather than rounded.
    if (seconds < 0.5)
        return juce::String (seconds * 1000.0, 1).dropLastCharacters (2) + "ms";

    return juce::String (seconds, 2) + "s";
}

std::optional<float> LFOwithParameters::speedFromText (const juce::String& text) const
{
    // Synced texts name a division; its middle is the speed that shows it.
    if (const auto position = syncPositionFromText (text))
        return *position / (3.0f * 31.75f) * maxSpeed;

    if (const auto hertz = Factories::readHertz (text))
        return (float) *hertz;

    return std::nullopt;
}

std::optional<float> LFOwithParameters::slewFromText (const juce::String& text) const
{
    if (const auto seconds = Factories::readSeconds (text))
        return (float) (*seconds * sampleRate.load());

    return std::nullopt;
}
} // namespace qlw::Legacy
