#pragma once

// A parameter layout in a parameter state on a processor that does nothing
// else, as the plug-in hosts its own parameters, without the plug-in itself.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxmtest
{
/** Just enough processor to hold parameters: every call does nothing. */
class BareProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A layout hosted in a parameter state. Needs a message manager
    (juce::ScopedJuceInitialiser_GUI) for as long as it lives. */
struct HostedParameters
{
    explicit HostedParameters (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (processor, nullptr, "vexmore", std::move (layout))
    {
    }

    /** The parameter with this id; a missing one fails the test. */
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

} // namespace vxmtest
