// What the musician and the host do to the plug-in window: dropped files, keys,
// the options menu, opening and saving presets, the refresh timer and the
// change messages it follows. Message thread only; see PluginEditor.cpp for the
// rest of the window.

#include "ui/PluginEditor.h"

#include "engine/Player.h"
#include "engine/samplefiles/SampleFileTypes.h"
#include "model/ContentFolder.h"
#include "qlw/utility/AtomicFile.h"
#include "qlw/utility/FolderListing.h"
#include "qlw/utility/QlwShared.h"
#include "qlw/utility/Utf8Text.h"

namespace
{
/** How often the list indicators follow the Player's rows while voices sound. */
constexpr int rowTicksPerSecond = 15;
} // namespace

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
    qlw::AtomicFile::writeText (file, juce::String (uiScale));
}

bool VexmoreEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A drop is taken whole or not at all. A path whose bytes are not UTF-8
    // is judged by its well-formed spelling, so that its row can say why it
    // is refused.
    return std::all_of (files.begin(), files.end(), [] (const juce::String& path)
    {
        return vxm::SampleFileTypes::isSampleFileName (qlw::Utf8Text::wellFormed (path));
    });
}

void VexmoreEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
    {
        fileDropOverlay.setVisible (true);
        fileDropOverlay.toFront (false);
    }
}

void VexmoreEditor::fileDragExit (const juce::StringArray&)
{
    fileDropOverlay.setVisible (false);
}

void VexmoreEditor::filesDropped (const juce::StringArray& files, int, int)
{
    fileDropOverlay.setVisible (false);
    if (! isInterestedInFileDrag (files))
        return;

    // The paths arrive as the system's bytes. juce::File's tidying of a path
    // can loop for good on bytes that are not UTF-8, so such a path is taken
    // as it is, for the sample list to refuse.
    juce::Array<juce::File> samples;
    for (const auto& path : files)
        samples.add (qlw::Utf8Text::isWellFormed (path) ? juce::File (path) : juce::File::createFileWithoutCheckingPath (path));
    controller.addSamples (samples);
}

void VexmoreEditor::timerCallback()
{
    // A host may show its window long after it made the editor.
    if (needsFocus)
        followKeyboard();

    auto& player = processor.getPlayer();
    auto allIndicators = indicators();

    // The rows move only while voices sound; until then a look now and then
    // sees them start.
    keepTimerHz (player.isPlaying() ? rowTicksPerSecond : SharedTimer::stillTicksPerSecond);

    if (! player.isPlaying())
    {
        for (auto* indicator : allIndicators)
            indicator->setCurrentRow (-1);
        return;
    }

    // A step that repeats the row it played last must still flash.
    if (player.stepTriggered.exchange (false))
        for (auto* indicator : allIndicators)
            indicator->resetCurrentRow();

    sampleIndicator.setCurrentRow (player.getCurrentSampleIndex());
    amplitudeIndicator.setCurrentRow (player.getCurrentAmplitudeIndex());
    pitchIndicator.setCurrentRow (player.getCurrentPitchIndex());
    filterIndicator.setCurrentRow (player.getCurrentFilterIndex());
    effectIndicator.setCurrentRow (player.getCurrentEffectIndex());
}

void VexmoreEditor::visibilityChanged()
{
    followKeyboard();
}

void VexmoreEditor::parentHierarchyChanged()
{
    followKeyboard();
}

void VexmoreEditor::followKeyboard()
{
    // Keys arrive at the window's top component, which the host's wrapper may
    // give the editor (or change) at any time after it was made.
    auto* top = getTopLevelComponent();
    if (top != keyTarget.getComponent())
    {
        if (auto* previous = keyTarget.getComponent())
            previous->removeKeyListener (this);

        keyTarget = top;
        if (top != nullptr)
            top->addKeyListener (this);
    }

    // The window takes the keyboard once, when it is first really on screen. A
    // host may map its own window later than it shows the editor: until then
    // the grab does not take, and the next tick tries again.
    if (needsFocus && top != nullptr && top->isShowing())
    {
        top->setWantsKeyboardFocus (true);
        top->grabKeyboardFocus();
        needsFocus = ! top->hasKeyboardFocus (true);
    }
}

void VexmoreEditor::showSettingsPopup (juce::Component& popup, int width, int height)
{
    settingsOverlay.addAndMakeVisible (popup);
    popup.setBounds (getWidth() / 2 + width / -2, getHeight() / 2 + height / -2, width, height);
    settingsOverlay.setVisible (true);
    settingsOverlay.toFront (false);
    repaint();
}

void VexmoreEditor::closeSettings()
{
    settingsOverlay.removeAllChildren();
    settingsOverlay.setVisible (false);
}

void VexmoreEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getChangeBroadcaster())
    {
        reverbSendAttachment->setVisible (! processor.isEditingPlate());
        plateSendAttachment->setVisible (processor.isEditingPlate());
    }

    if (source == &controller || source == &controller.uiEventBroadcaster)
    {
        const auto samples = controller.isEditingSamples();
        sampleEditor.setVisible (samples);
        sampleEditorExtras.setVisible (samples && controller.isInsertPanelShown());
        showOpenStepEditor();
        editorShadow.setVisible (samples || controller.isEditingAmplitude() || controller.isEditingFilter()
                                 || controller.isEditingPitch());

        updateListVisibility();
        setMacros();

        // One popup per broadcast: each taker clears the event it answers.
        if (controller.takeShowReverbSettings())
            showSettingsPopup (*reverbSettings, scaled (400), scaled (300));
        else if (controller.takeShowPlateSettings())
            showSettingsPopup (*plateSettings, scaled (600), scaled (200));
        else if (controller.takeShowDelaySettings())
            showSettingsPopup (*delaySettings, scaled (400), scaled (300));
        else if (controller.takeCloseSettings())
            closeSettings();

        resized();
    }

    if (source != presetsWidget.get())
    {
        const auto states = listStates();
        for (size_t k = 0; k < states.size(); ++k)
            listRuleDropdowns[k]->setFollowRule (states[k]->getFollowRule (-1));
        setMacros();
        auto allIndicators = indicators();
        for (size_t k = 0; k < states.size(); ++k)
            allIndicators[k]->setNumRows (states[k]->getNumRows());
    }

    repaint();
}

bool VexmoreEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (getModal().closeWithKey (key))
        return true;

    const auto used = controller.keyPressed (key);
    if (used)
        repaint();
    return used;
}

void VexmoreEditor::mouseUp (const juce::MouseEvent& event)
{
    // A click around the open popup closes it; a click inside it is the popup's own.
    if (event.eventComponent == &settingsOverlay)
        closeSettings();
}

void VexmoreEditor::setMacros()
{
    for (int k = 0; k < (int) macroLabels.size(); ++k)
        macroLabels[(size_t) k].setText (processor.getMacroName (k), juce::dontSendNotification);
}

std::array<vxm::ListStateBase*, 5> VexmoreEditor::listStates()
{
    return { &controller.getSampleListState(), &controller.getAmplitudeListState(), &controller.getPitchListState(),
             &controller.getFilterListState(), &controller.getEffectListState() };
}

//==============================================================================
void VexmoreEditor::addOptionsItems (juce::PopupMenu& menu)
{
    menu.addItem ("Clear all preview steps", [this] { handleOptionsChoice (clearPreviewStepsId); });

    // The skins' folders (links followed), in the order of their names.
    themeNames.clear();
    juce::PopupMenu themes;
    const auto current = processor.getSkinName();
    for (const auto& skin : qlw::FolderListing::read (vxm::getContentFolder().getChildFile ("Skins")))
    {
        if (skin.kind != qlw::FolderListing::Kind::folder)
            continue;

        const auto id = firstThemeId + themeNames.size();
        themeNames.add (skin.name);
        themes.addItem (skin.name, true, skin.name == current, [this, id] { handleOptionsChoice (id); });
    }
    if (themes.getNumItems() > 0)
    {
        themes.addSeparator();
        themes.addItem ("Set as default", [this] { handleOptionsChoice (setDefaultSkinId); });
    }
    menu.addSubMenu ("Themes", themes, true);
}

void VexmoreEditor::handleOptionsChoice (int id)
{
    if (id == clearPreviewStepsId)
    {
        controller.setSamplePreviewStep (-1);
        controller.setAmplitudePreviewStep (-1);
        controller.setPitchPreviewStep (-1);
        controller.setFilterPreviewStep (-1);
        controller.setEffectPreviewStep (-1);
        // The editors' boxes show the slots when they refresh, as after a selection change.
        controller.sendChangeMessage();
    }
    else if (id == setDefaultSkinId)
    {
        processor.saveDefaultSkin();
    }
    else if (id >= firstThemeId && id < firstThemeId + themeNames.size())
    {
        // A skin without its own layout falls back to the built-in one in the loader.
        processor.loadSkin (themeNames[id - firstThemeId]);
    }
}

void VexmoreEditor::openPresetAction()
{
    // The native chooser starts where it is told or else in the host's working
    // folder: give it only folders this instrument picked.
    auto start = processor.getLastPresetFolder();
    if (! start.isDirectory())
        start = processor.getUserPresetsFolder();
    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    fileChooser = std::make_unique<juce::FileChooser> ("", start, "*.xml", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis = juce::Component::SafePointer<VexmoreEditor> (this)] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->presetOpened (chooser.getResult());
    });
}

void VexmoreEditor::presetOpened (const juce::File& file)
{
    // The processor remembers the folder above the file for the next chooser.
    if (file != juce::File())
    {
        if (loadPresetFile (file))
            presetsWidget->setPresetFromFile (file.getFileNameWithoutExtension());
        else
            showPresetProblem ("Preset Not Loaded", processor.getLastLoadProblem());
    }

    presetsWidget->resetOpenButton();
}

juce::PopupMenu VexmoreEditor::getSaveMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Save preset...", [this] { savePreset (false); });
    menu.addItem ("Export preset...", [this] { savePreset (true); });
    return menu;
}

void VexmoreEditor::savePresetAction()
{
    getSaveMenu().showMenuAsync (qlw::Utils::popupOptionsForComponent (*presetsWidget, this));
}

juce::File VexmoreEditor::getProposedPresetFile() const
{
    // The name may come from a host's stored state: it never names another folder.
    auto name = juce::File::createLegalFileName (processor.getPresetName()).trim();
    if (name.isEmpty() || name.containsOnly ("."))
        name = "Untitled";
    return processor.getUserPresetsFolder().getChildFile (name + ".xml");
}

void VexmoreEditor::savePreset (bool exportWithSamples)
{
    fileChooser = std::make_unique<juce::FileChooser> ("", getProposedPresetFile(), "*.xml", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis = juce::Component::SafePointer<VexmoreEditor> (this),
                               exportWithSamples] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->presetSaveChosen (chooser.getResult(), exportWithSamples);
    });
}

void VexmoreEditor::presetSaveChosen (const juce::File& chosen, bool exportWithSamples)
{
    if (chosen != juce::File() && ! qlw::Utf8Text::isWellFormed (chosen.getFullPathName()))
    {
        // juce::File cannot be trusted with such a path: it finds another
        // folder in it, or loops for good tidying it.
        showPresetProblem ("Preset Not Saved", "The preset was not saved: the chosen folder's or file's name is not UTF-8 text.");
    }
    else if (chosen != juce::File())
    {
        // Whatever the name, the preset lands in the folder the user chose.
        // The chooser adds no extension, and the bar and the Open dialog list
        // only ".xml" files, case and all: a typed ".XML" becomes ".xml".
        auto name = juce::File::createLegalFileName (chosen.getFileName()).trim();
        if (name.endsWithIgnoreCase (".xml"))
            name = name.dropLastCharacters (4).trim();
        if (name.isEmpty() || name.containsOnly ("."))
            name = "Untitled";
        auto file = chosen.getParentDirectory().getChildFile (name + ".xml");

        if (processor.savePreset (file, exportWithSamples))
            presetsWidget->setPresetFromFile (file.getFileNameWithoutExtension());
        else if (const auto& problem = processor.getLastSaveProblem(); problem.isNotEmpty())
            showPresetProblem ("Preset Not Saved", problem);
        else
            showPresetProblem ("Preset Not Saved", "The preset could not be written to " + file.getParentDirectory().getFullPathName() + ".");
    }

    processor.refreshUserPresets();
    presetsWidget->rebuildPresetList();
    presetsWidget->resetSaveButton();
}
