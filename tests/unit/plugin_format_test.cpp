// Which wrapper created a processor: the credits text differs between the modules.

#include "plugin/PluginFormat.h"
#include "tests/common/HostedParameters.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<vxmtest::BareProcessor> createAs (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<vxmtest::BareProcessor>();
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
