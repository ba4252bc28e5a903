// Which wrapper created a processor: the credits text differs between the modules.

#include "plugin/PluginFormat.h"

#include <gtest/gtest.h>

namespace
{
struct BareProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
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

std::unique_ptr<BareProcessor> createAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<BareProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

const juce::AudioProcessor* claimedByClap = nullptr;

TEST (PluginFormat, TellsTheWrapperThatCreatedTheProcessor)
{
    auto plain = createAs (juce::AudioProcessor::wrapperType_Undefined);
    auto vst3 = createAs (juce::AudioProcessor::wrapperType_VST3);
    auto standalone = createAs (juce::AudioProcessor::wrapperType_Standalone);
    auto clap = createAs (juce::AudioProcessor::wrapperType_Undefined);

    // Without the CLAP adapter in the build nothing is CLAP.
    EXPECT_EQ (vxm::getPluginFormat (*plain), vxm::PluginFormat::other);
    EXPECT_EQ (vxm::getPluginFormat (*clap), vxm::PluginFormat::other);
    EXPECT_EQ (vxm::getPluginFormat (*vst3), vxm::PluginFormat::vst3);

    // With it, exactly the processors it claims are CLAP, and a VST3 processor
    // stays VST3 whatever the adapter says.
    claimedByClap = clap.get();
    vxm::setClapOwnershipQuery ([] (const juce::AudioProcessor& p) { return &p == claimedByClap || p.wrapperType == juce::AudioProcessor::wrapperType_VST3; });

    EXPECT_EQ (vxm::getPluginFormat (*clap), vxm::PluginFormat::clap);
    EXPECT_EQ (vxm::getPluginFormat (*plain), vxm::PluginFormat::other);
    EXPECT_EQ (vxm::getPluginFormat (*standalone), vxm::PluginFormat::other);
    EXPECT_EQ (vxm::getPluginFormat (*vst3), vxm::PluginFormat::vst3);

    vxm::setClapOwnershipQuery (nullptr);
    EXPECT_EQ (vxm::getPluginFormat (*clap), vxm::PluginFormat::other);
}
} // namespace
