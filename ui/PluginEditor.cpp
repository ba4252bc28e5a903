#include "ui/PluginEditor.h"

#include "plugin/PluginProcessor.h"
#include "qlw/layout/LayoutHelper.h"

namespace
{
int countFactoryPresets()
{
    int count = 0;
    const auto presets = vxm::getContentFolder().getChildFile ("Presets");

    for (const auto& category : presets.findChildFiles (juce::File::findDirectories, false))
        count += category.getNumberOfChildFiles (juce::File::findFiles, "*.xml");

    return count;
}
} // namespace

// The window keeps the process-wide layout alive for as long as it is open.
struct VexmoreEditor::LayoutHold
{
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> store;
};

VexmoreEditor::VexmoreEditor (VexmoreAudioProcessor& p, juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (p), processor (p), parameters (state),
      layoutHold (std::make_unique<LayoutHold>())
{
    if (! processor.wasEditorOpened())
        processor.setEditorOpened();

    factoryPresetCount = countFactoryPresets();

    processor.loadSkinLayout (processor.getSkinName());

    processor.getChangeBroadcaster().addChangeListener (this);

    const auto scale = processor.getUiScale();
    setSize (juce::roundToInt (1200 * scale), juce::roundToInt (800 * scale));
}

VexmoreEditor::~VexmoreEditor()
{
    processor.getChangeBroadcaster().removeChangeListener (this);
}

void VexmoreEditor::refreshSkin()
{
    sendLookAndFeelChange();
    repaint();
}

bool VexmoreEditor::loadPresetFile (const juce::File& file)
{
    const auto loaded = processor.loadPresetFile (file);
    repaint();
    return loaded;
}

void VexmoreEditor::saveDefaultSize()
{
    auto file = processor.getDefaultSizeFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String (processor.getUiScale()), false, false, "\r\n");
}

void VexmoreEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
    g.setColour (juce::Colours::white);
    g.drawFittedText ("vexmore", getLocalBounds(), juce::Justification::centred, 1);
}

void VexmoreEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
