#pragma once

#include "qlw/lfo/LegacyLFO.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace qlw::Legacy
{
/** One LFO together with its eight plug-in parameters. The parameter layout calls
    the creators, takes ownership of what they return and thereby fixes the order
    the host sees; the wrapper keeps non-owning pointers for the audio thread.

    The value texts of the speed and slew parameters, and the readings of those
    texts, read this wrapper, so it must stay where it is (it is neither copied
    nor moved) for as long as they exist. */
class LFOwithParameters
{
public:
    LFOwithParameters (const juce::String& name,
                       const juce::String& prefix,
                       float maxSpeed,
                       float defaultAmount,
                       float defaultSpeed);

    std::unique_ptr<juce::AudioParameterFloat> createSpeedParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterBool> createSyncParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterChoice> createShapeParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterFloat> createAmountParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterBool> createResetParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterInt> createSlewParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterBool> createUniPolarParameter (int versionHint);
    std::unique_ptr<juce::AudioParameterFloat> createOffsetParameter (int versionHint);

    /** Takes the host's rate (for the slew text) and re-phases the LFO. */
    void prepare (double newSampleRate);

    /** Which of the 96 sync divisions the speed parameter points at: 1 ... 32 are
        that many sixteenths, 33 ... 64 the same as triplets, 65 ... 96 dotted. */
    int getSyncIndex() const noexcept;

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getPrefix() const noexcept { return prefix; }
    float getMaxSpeed() const noexcept { return maxSpeed; }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    // Null until the matching creator has run; owned by the parameter layout.
    juce::AudioParameterFloat* speed = nullptr;
    juce::AudioParameterBool* sync = nullptr;
    juce::AudioParameterChoice* shape = nullptr;
    juce::AudioParameterFloat* amount = nullptr;
    juce::AudioParameterBool* reset = nullptr;
    juce::AudioParameterInt* slew = nullptr;
    juce::AudioParameterBool* unipolar = nullptr;
    juce::AudioParameterFloat* offset = nullptr;

    /** Belongs to the audio thread once the host plays. */
    LFO lfo;

private:
    juce::String speedText (float value) const;
    juce::String slewText (int samples) const;

    // The readings of the two texts above: "0.50 Hz" or a synced "1/4 Triplet";
    // "12ms" or "1.25s" in samples at the current rate.
    std::optional<float> speedFromText (const juce::String& text) const;
    std::optional<float> slewFromText (const juce::String& text) const;

    juce::ParameterID makeId (const char* suffix, int versionHint) const;

    const juce::String name;
    const juce::String prefix;
    const float maxSpeed;
    const float defaultAmount;
    const float defaultSpeed;

    // Written by prepare, read by the slew text on whichever thread the host asks from.
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE (LFOwithParameters)
};
} // namespace qlw::Legacy
