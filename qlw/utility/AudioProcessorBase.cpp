#include "qlw/utility/AudioProcessorBase.h"

#include "qlw/utility/QlwShared.h"

namespace qlw::Legacy
{
AudioProcessorBase::AudioProcessorBase()
    // The bus name is what hosts have always shown for this instrument's output.
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    refreshUserPresets();
}

juce::File AudioProcessorBase::getUserPresetsFolder() const
{
    auto folder = qlw::Utils::getProductDataFolder().getChildFile ("User presets");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

void AudioProcessorBase::refreshUserPresets()
{
    userPresetNames.clear();

    auto files = getUserPresetsFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    for (const auto& file : files)
        userPresetNames.add (file.getFileNameWithoutExtension());
}

juce::String AudioProcessorBase::getUserPresetName (int index) const
{
    return userPresetNames[index];
}

juce::File AudioProcessorBase::getUserPresetFile (int index) const
{
    if (! juce::isPositiveAndBelow (index, userPresetNames.size()))
        return {};

    return getUserPresetsFolder().getChildFile (userPresetNames[index] + ".xml");
}
} // namespace qlw::Legacy
