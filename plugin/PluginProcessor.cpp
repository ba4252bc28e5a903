#include "plugin/PluginProcessor.h"

#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"

#include <BinaryData.h>

namespace vxm
{
juce::File getContentFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local")
        .getChildFile ("QuorlaneWorks")
        .getChildFile ("vexmore");
}
} // namespace vxm

namespace
{
using LayoutStore = qlw::LayoutHelperWrapper<VexmoreAudioProcessor>;

juce::File skinLayoutFile (const juce::String& skin)
{
    return vxm::getContentFolder().getChildFile ("Skins").getChildFile (skin).getChildFile ("layout.data");
}

const juce::Identifier documentType { "vexmore" };
} // namespace

//==============================================================================
VexmoreAudioProcessor::VexmoreAudioProcessor()
    : lastPresetFolder (getUserPresetsFolder()),
      parameters (*this, nullptr, documentType, engineParameters.createParameterLayout())
{
    if (auto sizeFile = getDefaultSizeFile(); sizeFile.existsAsFile())
    {
        // A hand-edited or damaged file must not shrink the editor to nothing.
        const auto scale = sizeFile.loadFileAsString().getFloatValue();
        if (std::isfinite (scale) && scale > 0.0f)
            uiScale = scale;
    }

    if (auto skinFile = getDefaultSkinFile(); skinFile.existsAsFile())
    {
        skinName = skinFile.loadFileAsString().trimCharactersAtEnd ("\r\n");

        // Skin loading touches the editors, so it waits for the message thread.
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<VexmoreAudioProcessor> (this), name = skinName]
        {
            if (auto* processor = weakThis.get())
                processor->loadSkin (name);
        });
    }

    // Only lasts while some editor holds the store; every editor loads it again.
    loadSkinLayout (skinName);
}

VexmoreAudioProcessor::~VexmoreAudioProcessor() = default;

//==============================================================================
void VexmoreAudioProcessor::prepareToPlay (double, int)
{
}

bool VexmoreAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VexmoreAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    // Without a position there is no time to play to: the block stays silent.
    if (! position.hasValue())
        return;

    lastTransport.bpm = position->getBpm().orFallback (120.0);
    lastTransport.ppqPosition = position->getPpqPosition().orFallback (0.0);
    lastTransport.playing = position->getIsPlaying();

    if (lastTransport.playing)
        if (const auto hostTime = position->getTimeInSamples(); hostTime.hasValue())
            samplePosition = *hostTime;

    lastTransport.samplePosition = samplePosition;

    // While the host is stopped, time runs on from the last host position so
    // that free-running steps and LFOs keep moving.
    if (! lastTransport.playing)
        samplePosition += buffer.getNumSamples();
}

//==============================================================================
juce::AudioProcessorEditor* VexmoreAudioProcessor::createEditor()
{
    return new VexmoreEditor (*this, parameters);
}

int VexmoreAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program, even when no factory preset is installed.
    if (auto* editor = dynamic_cast<VexmoreEditor*> (getActiveEditor()))
        return juce::jmax (1, editor->getFactoryPresetCount());

    return 1;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> VexmoreAudioProcessor::createStateXml (bool)
{
    auto document = parameters.copyState().createXml();

    for (int i = 0; i < numMacros; ++i)
        document->setAttribute ("macro" + juce::String (i + 1) + "_name", macroNames[(size_t) i]);

    document->setAttribute ("edit_plate", editPlate ? 1 : 0);
    return document;
}

bool VexmoreAudioProcessor::loadStateXml (juce::XmlElement& document)
{
    if (! document.hasTagName (documentType.toString()))
        return false;

    for (int i = 0; i < numMacros; ++i)
        macroNames[(size_t) i] = document.getStringAttribute ("macro" + juce::String (i + 1) + "_name", "-");

    editPlate = document.getBoolAttribute ("edit_plate", false);
    parameters.replaceState (juce::ValueTree::fromXml (document));
    return true;
}

void VexmoreAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto document = createStateXml (false);
    document->setAttribute ("preset_name", presetName);
    document->setAttribute ("preset_category", presetCategory);
    document->setAttribute ("state_dirty", stateDirty ? 1 : 0);
    copyXmlToBinary (*document, destData);
}

void VexmoreAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto document = getXmlFromBinary (data, sizeInBytes);
    if (document == nullptr || ! loadStateXml (*document))
        return;

    presetName = document->getStringAttribute ("preset_name");
    presetCategory = document->getStringAttribute ("preset_category");
    stateDirty = document->getBoolAttribute ("state_dirty", false);

    for (int i = 0; i < numMacros; ++i)
        macroNames[(size_t) i] = document->getStringAttribute ("macro" + juce::String (i + 1) + "_name");
}

//==============================================================================
void VexmoreAudioProcessor::loadSkinLayout (const juce::String& name)
{
    juce::SharedResourcePointer<LayoutStore> store;
    const auto file = skinLayoutFile (name);
    store->loadFromFile (file);

    if (! file.existsAsFile())
        store->loadFromText (juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize));
}

void VexmoreAudioProcessor::loadSkin (const juce::String& name)
{
    skinName = name;

    // A skin folder removed since it was chosen must not leave every open
    // editor without a layout: fall back to the built-in one.
    loadSkinLayout (skinName);

    if (auto* editor = dynamic_cast<VexmoreEditor*> (getActiveEditor()))
        editor->refreshSkin();
}

juce::File VexmoreAudioProcessor::getDefaultSkinFile() const
{
    return qlw::Utils::getProductDataFolder().getChildFile ("DefaultSkin");
}

juce::File VexmoreAudioProcessor::getDefaultSizeFile() const
{
    return qlw::Utils::getProductDataFolder().getChildFile ("DefaultSize");
}

void VexmoreAudioProcessor::saveDefaultSkin() const
{
    auto file = getDefaultSkinFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (skinName, false, false, "\r\n");
}

juce::String VexmoreAudioProcessor::getMacroName (int index) const
{
    if (! juce::isPositiveAndBelow (index, numMacros))
        return {};

    return macroNames[(size_t) index];
}

void VexmoreAudioProcessor::setMacroName (int index, const juce::String& name)
{
    if (juce::isPositiveAndBelow (index, numMacros))
        macroNames[(size_t) index] = name;
}

void VexmoreAudioProcessor::toggleEditPlate()
{
    editPlate = ! editPlate;
    changeBroadcaster.sendChangeMessage();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexmoreAudioProcessor();
}
