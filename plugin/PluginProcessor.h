#pragma once

#include "engine/Player.h"
#include "model/ContentFolder.h"
#include "model/Controller.h"
#include "plugin/DocumentReader.h"
#include "plugin/EmbeddedKeyboardFocus.h"
#include "plugin/StartupRecovery.h"
#include "plugin/SwitchReadBack.h"
#include "plugin/UnsavedEditNotice.h"
#include "qlw/utility/ValueTreeText.h"
#include "ui/EditorHost.h"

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
} // namespace vxm

class VexmoreAudioProcessor : public vxm::EditorHost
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

    /** `setStateInformation` for a wrapper that can tell the host the outcome:
        false, changing nothing, when the state is refused, and why in
        `whyRefused` when given: taken while the load holds the message
        thread, so an open editor's own refusals cannot take its place. */
    bool restoreHostState (const void* data, int sizeInBytes, juce::String* whyRefused = nullptr);

    //==============================================================================
    /** The whole document; with `exportSamples` the sample paths point into a preset bundle. */
    std::unique_ptr<juce::XmlElement> createStateXml (bool exportSamples);

    /** Installs a document. Returns false, changing nothing, for a document this
        instrument cannot read (another root, or no sample list). */
    bool loadStateXml (juce::XmlElement& document);

    /** The document as text, as the undo history keeps it. */
    juce::String getStateAsText() override;

    /** The count of the document as a load of what the instrument saves of
        it would take it (see vxm::DocumentBudget); the budget's count is
        never below it. */
    vxm::DocumentReader::Measure countOfTheDocument();

    /** The document less its parameters and load-error marks: what an edit
        the host must save changes. */
    juce::String getEditedDocumentText();

    /** The document less its parameters, which the undo history keeps apart. */
    juce::String getStateTextWithoutParameters() override;
    std::vector<float> getParameterValues() const override;
    void setParameterAsMusician (int index, float normalisedValue) override;

    /** Installs a preset given as text; the master gain stays as it is. Returns
        false, changing nothing, for text that is no document of ours. */
    bool loadPresetText (const juce::String& text, bool resetUndo) override;

    /** Writes a preset file, or with `withSamples` a ".vxmpreset" bundle beside
        it holding the document and copies of its samples; `file` then names the
        document inside the bundle. The file is laid out to be read, or on one
        line where that is what keeps it within what a preset file may hold.
        False when anything could not be written; false before anything is
        written, with the reason in getLastSaveProblem, for a document that no
        preset file could hold. */
    bool savePreset (juce::File& file, bool withSamples) override;

    /** Opens a preset file: loaded as the presets bar loads it, and the preset
        is named after the file. False, changing nothing, when the file holds
        no document of ours. */
    bool loadPresetFile (const juce::File& file) override;

    /** Loads a user or factory preset the presets bar lists: its samples
        marked "{{preset_location}}" are looked for in the "samples" folder
        beside it, it is installed as preset text is, the undo history started
        afresh; the bar names it. False, changing nothing, when the file holds
        no document of ours. */
    bool loadListedPreset (const juce::File& file) override;

    /** Why the last host state, preset text, preset file or undo step was
        refused, in words for the musician; empty after one that loaded. */
    const juce::String& getLastLoadProblem() const noexcept override { return lastLoadProblem; }

    /** Why the last preset save refused to write, as a sentence for the
        musician; empty when it wrote or failed only in writing. */
    const juce::String& getLastSaveProblem() const noexcept override { return lastSaveProblem; }

    /** The folder whose samples documents store as "{{sample_folder}}" (vxm::getFactorySampleFolder). */
    static juce::File getFactorySampleFolder();

    vxm::Controller& getController() noexcept { return controller; }

    //==============================================================================
    juce::String getSkinName() const override { return skinName; }
    void loadSkin (const juce::String& name) override;
    void saveDefaultSkin() const override;
    juce::File getDefaultSkinFile() const;
    juce::File getDefaultSizeFile() const override;

    juce::String getMacroName (int index) const override;
    void setMacroName (int index, const juce::String& name) override;

    bool isEditingPlate() const override { return editPlate; }
    void toggleEditPlate() override;

    float getUiScale() const override { return uiScale; }
    void setUiScale (float scale) noexcept override { uiScale = scale; }

    int getCurrentView() const override { return currentView.load(); }
    void setCurrentView (int view) override { currentView.store (view); }

    bool wasEditorOpened() const noexcept override { return editorOpened; }
    void setEditorOpened() noexcept override { editorOpened = true; }

    juce::File getLastPresetFolder() const override { return lastPresetFolder; }
    void setLastPresetFolder (const juce::File& folder) { lastPresetFolder = folder; }

    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept override { return changeBroadcaster; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept override { return parameters; }

    /** The transport of the last block that had a host position (audio thread data). */
    const vxm::HostTransport& getLastTransport() const noexcept { return lastTransport; }

    static constexpr int numMacros = 4;

    /** Loads a skin's layout into the process-wide store, or the built-in layout
        when the skin has none. The caller keeps the store alive. */
    void loadSkinLayout (const juce::String& name) override;

    // What the Controller asks of its owner.
    void restoreStateText (const juce::String& text) override;
    double getHostSampleRate() const override;
    double getTickLengthSamples() const override;
    juce::Colour getSkinColour (const juce::String& key) const override;
    std::vector<vxm::NotePosition> getPlayingNotes() override;

    vxm::Player& getPlayer() noexcept override { return player; }

private:
    void writeHostState (juce::MemoryBlock& destData);
    bool loadHostState (const void* data, int sizeInBytes);

    /** Installs the checked lists and the rest of their document, and
        takes the document's count as the budget's. */
    void installDocument (juce::XmlElement& document, vxm::DocumentReader::Lists& lists);

    /** readLists for this processor: its own settings, and the lists it
        holds, which a document without them keeps. */
    juce::String readLists (juce::XmlElement& document, const vxm::DocumentReader::Measure& written, const juce::String& subject,
                            vxm::DocumentReader::Lists& lists, const juce::File& presetFile = {});

    /** `loadPresetText` for a document already parsed and scanned, whose
        elements come to `written` as the instrument would write them. */
    bool loadPresetDocument (juce::XmlElement& document, const vxm::DocumentReader::Measure& written, bool resetUndo,
                             const juce::String& subject = vxm::DocumentReader::presetSubject, const juce::File& presetFile = {});

    struct BundleNames;
    /** The whole document: its root, parameters and sample list (paths as
        stored) in a tree of their own, which no listener hears; the other
        lists as they are, uncopied. */
    qlw::ValueTreeText::Document createDocument (const BundleNames* bundle);

    juce::String lastLoadProblem, lastSaveProblem;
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

    vxm::Controller controller { this };
    vxm::Player player { &controller };
    juce::AudioProcessorValueTreeState parameters;
    /** The settings every save writes afresh, which a document's count takes at their longest. */
    const vxm::DocumentReader::OwnSettings ownSettings;
    vxm::SwitchReadBack switchReadBack { *this };
    juce::String skinName { "Default" };
    std::array<juce::String, numMacros> macroNames { "-", "-", "-", "-" };
    vxm::UnsavedEditNotice unsavedEdits {
        { [this] { return getEditedDocumentText(); },
          [this] { return controller.getUndo().suspended.load(); },
          [this] { updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true)); } }
    };
    std::unique_ptr<vxm::EmbeddedKeyboardFocus> embeddedKeyboardFocus;
    // A pack install the host's death cut short is put right when the first
    // instance starts, whether or not the content window is ever opened.
    juce::SharedResourcePointer<vxm::StartupRecovery> startupRecovery;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VexmoreAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexmoreAudioProcessor)
};
