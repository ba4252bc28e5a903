#pragma once

#include "engine/Parameters.h"
#include "qlw/utility/AudioProcessorBase.h"

#include <array>

namespace vxm
{
/** What the host told the last block about time, as the engine receives it. */
struct HostTransport
{
    double bpm = 120.0;
    double ppqPosition = 0.0;
    juce::int64 samplePosition = 0;
    bool playing = false;
};

/** The content folder of the factory pack (not created here). */
juce::File getContentFolder();
} // namespace vxm

class VexmoreAudioProcessor : public qlw::Legacy::AudioProcessorBase
{
public:
    VexmoreAudioProcessor();
    ~VexmoreAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "vexmore"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override { currentProgram = index; }
    const juce::String getProgramName (int index) override { return juce::String (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The whole document; with `exportSamples` the sample paths point into a preset bundle. */
    std::unique_ptr<juce::XmlElement> createStateXml (bool exportSamples);

    /** Installs a document. Returns false, changing nothing, for a document this
        instrument cannot read. */
    bool loadStateXml (juce::XmlElement& document);

    //==============================================================================
    juce::String getSkinName() const { return skinName; }
    void loadSkin (const juce::String& name);
    void saveDefaultSkin() const;
    juce::File getDefaultSkinFile() const;
    juce::File getDefaultSizeFile() const;

    juce::String getMacroName (int index) const;
    void setMacroName (int index, const juce::String& name);

    bool isEditingPlate() const noexcept { return editPlate; }
    void toggleEditPlate();

    float getUiScale() const noexcept { return uiScale; }
    void setUiScale (float scale) noexcept { uiScale = scale; }

    int getCurrentView() const noexcept { return currentView.load(); }
    void setCurrentView (int view) noexcept { currentView.store (view); }

    bool wasEditorOpened() const noexcept { return editorOpened; }
    void setEditorOpened() noexcept { editorOpened = true; }

    juce::File getLastPresetFolder() const { return lastPresetFolder; }
    void setLastPresetFolder (const juce::File& folder) { lastPresetFolder = folder; }

    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return changeBroadcaster; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

    /** The transport of the last block that had a host position (audio thread data). */
    const vxm::HostTransport& getLastTransport() const noexcept { return lastTransport; }

    static constexpr float defaultUiScale = 0.666f;
    static constexpr int numMacros = 4;

    /** Loads a skin's layout into the process-wide store, or the built-in layout
        when the skin has none. The caller keeps the store alive. */
    void loadSkinLayout (const juce::String& name);

private:

    float uiScale = defaultUiScale;
    std::atomic<int> currentView { 0 };
    juce::File lastPresetFolder;
    bool editorOpened = false;
    bool editPlate = false;
    juce::ChangeBroadcaster changeBroadcaster;

    juce::AudioPlayHead* playHead = nullptr;
    juce::int64 samplePosition = 0;
    vxm::HostTransport lastTransport;
    int currentProgram = 0;

    // The engine's pointers to every parameter; filled while `parameters` is built.
    vxm::Parameters engineParameters;
    juce::AudioProcessorValueTreeState parameters;
    juce::String skinName { "Default" };
    std::array<juce::String, numMacros> macroNames { "-", "-", "-", "-" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (VexmoreAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexmoreAudioProcessor)
};
