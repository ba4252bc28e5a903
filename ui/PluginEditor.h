#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VexmoreAudioProcessor;

/** The plug-in window. */
class VexmoreEditor : public juce::AudioProcessorEditor,
                      private juce::ChangeListener
{
public:
    VexmoreEditor (VexmoreAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~VexmoreEditor() override;

    /** The factory preset files found when this editor was opened. */
    int getFactoryPresetCount() const noexcept { return factoryPresetCount; }

    /** Re-applies the current skin layout to the open window. */
    void refreshSkin();

    /** Opens a preset file chosen in the preset chooser or the presets bar. */
    bool loadPresetFile (const juce::File& file);

    /** Writes the current UI scale as the size new windows open with. */
    void saveDefaultSize();

    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VexmoreAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    int factoryPresetCount = 0;
    struct LayoutHold;
    std::unique_ptr<LayoutHold> layoutHold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexmoreEditor)
};
