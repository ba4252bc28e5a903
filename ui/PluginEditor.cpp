// The plug-in window, in three files by role, all on the message thread:
// this one builds the window and its children and answers the tests' look-ups;
// PluginEditorLayout.cpp sizes, places and paints them from the skin;
// PluginEditorActions.cpp handles what the musician and the host do to it
// (files, keys, menus, presets, the refresh timer and the change messages).

#include "ui/PluginEditor.h"

#include "BinaryData.h"
#include "model/ContentFolder.h"
#include "qlw/uikit/KnobSlider.h"
#include "qlw/uikit/SmallKnob.h"

namespace
{
using Attachment = qlw::UIKit::ControlParameterAttachment;

// The about text is the one place here that shows this number; getCreditsText puts the "v" in
// front, so the constant holds the bare digits.
constexpr const char* versionText = "1.4.1";
} // namespace

// Fills the placeholders of the embedded about text. The version marker becomes "v1.4.1". The
// trademark marker is replaced in every wrapper, by an empty string outside VST3, so the raw
// marker never reaches the about page.
juce::String VexmoreEditor::getCreditsText (const juce::AudioProcessor& owner)
{
    // The trademark line belongs to the VST3 module only.
    const auto vst3 = owner.wrapperType == juce::AudioProcessor::wrapperType_VST3;
    auto text = juce::String::fromUTF8 (BinaryData::about_txt, BinaryData::about_txtSize);
    text = text.replace ("{{versionString}}", juce::String ("v") + versionText);
    return text.replace ("{{VST}}", vst3 ? "VST is a trademark of Steinberg Media Technologies GmbH, registered in "
                                           "Europe and other countries.\n\n"
                                         : "");
}

// Forwards a change message to onChange and drops the broadcaster argument, so the callback cannot
// tell who sent it: use one listener object per source. With no callback set, the message is
// ignored.
void VexmoreEditor::OnListener::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChange)
        onChange();
}

// Runs on the message thread after triggerAsyncUpdate, which the parameter callbacks may call from
// other threads. Several triggers before the message is handled collapse into one call, so
// onUpdate has to read the current state and not count changes.
void VexmoreEditor::EnablementUpdate::handleAsyncUpdate()
{
    if (onUpdate)
        onUpdate();
}

//==============================================================================
VexmoreEditor::VexmoreEditor (vxm::EditorHost& p, juce::AudioProcessorValueTreeState& state,
                              vxm::Controller& c)
    : qlw::Legacy::AudioProcessorEditorWithModals (p),
      processor (p),
      limiterLight (p),
      optionsMenu (&p, this),
      reverbPlateSelector (p),
      controller (c),
      sampleEditor (&c),
      sampleEditorExtras (&c),
      amplitudeEditor (&c),
      pitchEditor (&c),
      filterEditor (&c),
      sampleList (&c),
      amplitudeList (&c),
      pitchList (&c),
      filterList (&c),
      effectList (&c),
      undoButton (&c),
      addSamplesButton (&c),
      viewSelector (c),
      contentWindow (*this)
{
    getModal().setImage (juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize));

    // Has to run before setSize further down: sizing calls resized, and the layout there is taken
    // from the skin.
    processor.loadSkinLayout (processor.getSkinName());

    uiScale = processor.getUiScale();

    controller.uiEventBroadcaster.addChangeListener (this);

    // Creates the attachments that followFilterType, followSafetyLimit and popupKnobs dereference
    // without a null check, so it comes before the first use of any of them.
    buildParameterControls();

    addAndMakeVisible (reverbPlateSelector);
    delayEditButton = std::make_unique<vxm::EditButton> (&controller);
    reverbEditButton = std::make_unique<vxm::EditButton> (&controller);
    addAndMakeVisible (*delayEditButton);
    addAndMakeVisible (*reverbEditButton);
    delayEditButton->onClick = [this] { controller.showDelaySettings(); };
    reverbEditButton->onClick = [this]
    {
        // Asked at each click and not once here, because the plate switch can flip while the
        // window is open.
        if (processor.isEditingPlate())
            controller.showPlateSettings();
        else
            controller.showReverbSettings();
    };

    // Samples 0, Amplitude 1, Pitch 3, Filter 2, Effects 4 in the selection model's numbering.
    const std::array<std::pair<vxm::ListStateBase*, int>, 5> ruleLists {
        { { &controller.getSampleListState(), 0 },
          { &controller.getAmplitudeListState(), 1 },
          { &controller.getPitchListState(), 3 },
          { &controller.getFilterListState(), 2 },
          { &controller.getEffectListState(), 4 } }
    };
    // The index k follows the order of ruleLists, not the number passed on: listRuleDropdowns[2]
    // is the pitch list's and carries number 3, while listRuleDropdowns[3] is the filter list's
    // and carries number 2. Swapping the two numbers would tie a dropdown to the wrong list's
    // rules.
    for (size_t k = 0; k < ruleLists.size(); ++k)
    {
        auto& dropdown = listRuleDropdowns[k];
        dropdown = std::make_unique<vxm::FollowRuleDropdown> (&controller, ruleLists[k].first, ruleLists[k].second);
        dropdown->rowMode = false;
        dropdown->listMode = true;
        dropdown->setRowId (-1);
        addAndMakeVisible (*dropdown);
    }

    addAndMakeVisible (undoButton);
    arpMode = std::make_unique<vxm::ArpMode> (state, "arp_mode", &controller);
    arpOctave = std::make_unique<vxm::ArpOctave> (state, "arp_oct", &controller);
    lfoControls = std::make_unique<vxm::LFOControls> (state, &controller);
    addAndMakeVisible (*arpMode);
    addAndMakeVisible (*arpOctave);
    addAndMakeVisible (*lfoControls);

    autoVexmoreAttachment = std::make_unique<Attachment> (state, "auto_vexmore", Attachment::horizontalSwitch);
    addAndMakeVisible (autoVexmoreAttachment->getComponent());
    autoVexmoreAttachment->getButton()->onClick = [this] { repaint(); };
    autoVexmoreAttachment->getButton()->setTooltip ("Automatically advance whilst note held");

    filterMode = std::make_unique<vxm::FilterMode> (state, "filter_type", &controller);
    timing = std::make_unique<vxm::Timing> (state, "timing", &controller);
    ladderEnvSource = std::make_unique<vxm::LadderEnvSource> (state, "filter_env_source", &controller);
    ladderEnvAmount = std::make_unique<vxm::LadderEnvAmount> (state, "filter_env_amount", &controller);
    // The element type is spelled out because the selectors are of different classes, from which a
    // braced list could not deduce a common pointer type.
    for (juce::Component* selector : std::initializer_list<juce::Component*> { filterMode.get(), timing.get(),
                                                                                ladderEnvSource.get(),
                                                                                ladderEnvAmount.get() })
        addAndMakeVisible (selector);
    ladderEnvSource->onSourceActive = [this] (bool active) { ladderEnvAmount->setEnabled (active); };
    ladderEnvAmount->setEnabled (ladderEnvSource->getIndex() != 0); // at once, not a tick later

    // The parameter listeners report only later changes, so both flags start from the current raw
    // values. Raw filter_type is the choice's number: 0 gives off, 1 and above give on.
    filterOn = state.getRawParameterValue ("filter_type")->load() > 0.5f;
    limiterOn = state.getRawParameterValue ("safety_limit")->load() >= 0.5f;
    followFilterType();
    followSafetyLimit();

    for (auto* list : lists())
        addAndMakeVisible (list);
    addAndMakeVisible (viewSelector);
    for (auto* indicator : indicators())
        addAndMakeVisible (indicator);
    updateListVisibility();
    addAndMakeVisible (addSamplesButton);

    // The bar receives a pointer to factoryCatalogue, which is filled only further down;
    // rebuildPresetList is called after that scan so the bar lists what it found.
    presetsWidget = std::make_unique<PresetsBar> (
        &processor, &factoryCatalogue, [this] { openPresetAction(); }, [this] { savePresetAction(); });
    addAndMakeVisible (*presetsWidget);

    // addChildComponent adds without making visible, unlike addAndMakeVisible. The step editors
    // start hidden, and showOpenStepEditor below settles which one is seen.
    addChildComponent (sampleEditor);
    sampleEditor.setupSliderPopups();
    addChildComponent (sampleEditorExtras);
    addChildComponent (amplitudeEditor);
    amplitudeEditor.setupSliderPopups();
    addChildComponent (filterEditor);
    filterEditor.setupSliderPopups();
    addChildComponent (pitchEditor);
    pitchEditor.setupSliderPopups();
    showOpenStepEditor();
    addChildComponent (editorShadow);
    addAndMakeVisible (optionsMenu);
    optionsMenu.addExtraItems = [this] (juce::PopupMenu& menu) { addOptionsItems (menu); };
    // JUCE paints children in the order they were added, later ones on top. The overlays and the
    // modal therefore come after all the controls; a control added below this point would draw
    // over them.
    addChildComponent (fileDropOverlay);
    addChildComponent (settingsOverlay);
    addChildComponent (getModal());

    popupShadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xAA), 6, { 0, 3 }));
    delaySettings = std::make_unique<vxm::DelaySettingsPopup> (state, &controller);
    reverbSettings = std::make_unique<vxm::ReverbSettingsPopup> (state, &controller);
    plateSettings = std::make_unique<vxm::PlateSettingsPopup> (state, &controller);
    for (juce::Component* popup : std::initializer_list<juce::Component*> { delaySettings.get(), reverbSettings.get(),
                                                                             plateSettings.get() })
        popup->setComponentEffect (&popupShadow);

    settingsOverlay.setInterceptsMouseClicks (true, true);
    // The false leaves out events from the overlay's own children: the editor hears clicks on the
    // bare overlay, not those on something placed inside it.
    settingsOverlay.addMouseListener (this, false);

    loadPanelImage();

    setResizable (false, false);
    // The window is square, 1000 pixels at scale 1. The three scales offered give 500, 666 and
    // 1000. setSize calls resized before it returns, so the children the layout places must exist
    // by now.
    const auto side = (int) (1000 * uiScale);
    setSize (side, side);

    getAbout().setText (getCreditsText (processor));

    updateSliderPopups();
    processor.refreshUserPresets();
    startTimerHz (SharedTimer::stillTicksPerSecond);

    controller.addChangeListener (this);
    // The casts bring the five list states to their shared base so that one loop can hold them.
    // The destructor walks the same five; a list added here must be removed there as well.
    for (auto* list : { static_cast<vxm::ListStateBase*> (&controller.getSampleListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getAmplitudeListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getPitchListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getFilterListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getEffectListState()) })
        list->addChangeListener (this);

    // An edit since the preset was loaded marks the preset as changed in the bar.
    undoListener.onChange = [this]
    {
        // The button lights with the history's first step, which comes a tick
        // after the edit that made it.
        undoButton.repaint();
        // Worked out afresh on every history change instead of being set once: when the musician
        // has undone every step, canUndo is false and the changed mark goes away again.
        processor.setStateDirty (controller.getUndo().canUndo());
        if (presetsWidget != nullptr)
            presetsWidget->repaint();
    };
    controller.getUndo().addChangeListener (&undoListener);
    // Comes after the listener is registered, so that a change message caused by opening the
    // history is not missed. It is matched by followUndo (false) in the destructor.
    followUndo (true);

    // A step the document reader refuses changes nothing, and says why as a
    // refused preset does.
    undoButton.onUndone = [this]
    {
        // An empty text means the step went through, so the dialog appears only for a refusal.
        if (const auto& problem = processor.getLastLoadProblem(); problem.isNotEmpty())
            showPresetProblem ("Undo Not Done", problem);
    };

    // So does an edit that would make the document more than a save can hold.
    controller.getDocumentBudget().onRefused = [this] (const juce::String& problem) { showPresetProblem ("Not Changed", problem); };

    // A window the host keeps off screen edits nothing: the undo history takes
    // no snapshots for it, and no tooltip window waits for the pointer.
    pauseWhileHidden.onShowingChanged = [this] (bool showing)
    {
        if (! showing)
            tooltips.release();
        // Goes through followUndo and not straight to the history, so a repeated report of the
        // same state is not counted twice.
        followUndo (showing);
    };

    auto listsToFollow = lists();
    auto indicatorsToMove = indicators();
    // Pairs each list with its indicator by index, which works because lists() and indicators()
    // use the same order. The pointers are captured by value, since both local arrays are gone
    // once the constructor returns.
    for (size_t k = 0; k < listsToFollow.size(); ++k)
        listsToFollow[k]->setScrollCallback ([list = listsToFollow[k], indicator = indicatorsToMove[k]]
                                             { indicator->setScrollOffset (list->getScrollY()); });

    // Knobs with their value popup on the right and on the left get separate look-and-feels. The
    // destructor takes them off through the same two popupKnobs calls, so a knob added to that
    // list is covered at both ends.
    for (auto* knob : popupKnobs (false))
        knob->setLookAndFeel (&rightPopupsLaF);
    for (auto* knob : popupKnobs (true))
        knob->setLookAndFeel (&leftPopupsLaF);

    // Runs once the message loop gets its turn, after the constructor has returned. The host may
    // have deleted the window by then, which turns the SafePointer null.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->applySkin();
    });

    // The order matters: scan, count, then rebuild the bar's list, which would otherwise be built
    // from a catalogue still empty.
    factoryCatalogue.scanFactoryPresets (vxm::getContentFolder());
    factoryPresetCount = factoryCatalogue.getFactoryPresetCount();
    presetsWidget->rebuildPresetList();

    presetsWidget->addChangeListener (this);
    presetsWidget->onLoadFailed = [this] (const juce::String& problem) { showPresetProblem ("Preset Not Loaded", problem); };

    // Automation may move these parameters on any thread; the knobs follow on this one.
    enablementUpdate.onUpdate = [this]
    {
        followFilterType();
        followSafetyLimit();
        repaint();
    };
    filterTypeListener.onChange = [this] (float value)
    {
        // JUCE gives parameter listeners the normalised value, 0 to 1, unlike the raw value read
        // earlier. With five choices, say, choice 1 arrives as 0.25, so a test against 0.5 would
        // call it off; only the first choice is exactly 0. The flag is stored before the update is
        // triggered, so the update sees it.
        filterOn = value != 0.0f;
        enablementUpdate.triggerAsyncUpdate();
    };
    safetyLimitListener.onChange = [this] (float value)
    {
        limiterOn = value != 0.0f;
        enablementUpdate.triggerAsyncUpdate();
    };
    // Registered only after onChange is set: from here on another thread may call the listener,
    // and it must not meet a callback that is still being assigned.
    state.getParameter ("filter_type")->addListener (&filterTypeListener);
    state.getParameter ("safety_limit")->addListener (&safetyLimitListener);

    // The window works without the factory pack; it only says so (at every
    // opening while the pack can be downloaded, else once per run). The
    // update check runs once per processor.
    if (! vxm::ContentWindow::isContentInstalled())
    {
        if (vxm::ContentWindow::shouldPromptForMissingContent())
            postContentPrompt (vxm::ContentWindow::missingContentTitle);
    }
    else if (! processor.wasEditorOpened())
    {
        // The answer can come after the window has closed, hence the SafePointer; a closed window
        // simply drops it.
        contentWindow.checkForUpdate ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->postContentPrompt ("Update Factory Content");
        });
    }
    // Has to follow the wasEditorOpened test above. Set any earlier, it would make even the first
    // window look like a later one, and the update check would never run.
    processor.setEditorOpened();
}

VexmoreEditor::~VexmoreEditor()
{
    // The look-and-feels are members that go with the editor, and JUCE expects no component to be
    // using one when it is destroyed.
    for (auto* knob : popupKnobs (false))
        knob->setLookAndFeel (nullptr);
    for (auto* knob : popupKnobs (true))
        knob->setLookAndFeel (nullptr);

    settingsOverlay.removeMouseListener (this);
    controller.removeChangeListener (this);
    for (auto* list : { static_cast<vxm::ListStateBase*> (&controller.getSampleListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getAmplitudeListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getPitchListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getFilterListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getEffectListState()) })
        list->removeChangeListener (this);
    controller.getUndo().removeChangeListener (&undoListener);
    controller.getDocumentBudget().onRefused = nullptr;
    // Cleared before followUndo (false), so that a hide or show reported during teardown cannot
    // count the window as open again.
    pauseWhileHidden.onShowingChanged = nullptr;
    // If the host had already hidden the window, it was counted as closed then, and this call does
    // nothing.
    followUndo (false);
    controller.uiEventBroadcaster.removeChangeListener (this);
    presetsWidget->removeChangeListener (this);
    // The key target may be gone before the editor; getComponent then gives null and there is
    // nothing to unregister.
    if (auto* top = keyTarget.getComponent())
        top->removeKeyListener (this);
    processor.getParameterState().getParameter ("filter_type")->removeListener (&filterTypeListener);
    processor.getParameterState().getParameter ("safety_limit")->removeListener (&safetyLimitListener);
    // Comes after both parameter listeners are removed. The other way round, a change on another
    // thread could trigger a new update just after the cancel.
    enablementUpdate.cancelPendingUpdate();
    // Pairs with the registration at the plate send knob in buildParameterControls, not with one
    // in the constructor body.
    processor.getChangeBroadcaster().removeChangeListener (this);

    // Closes every open JUCE menu in the process, not only this window's, so that none stays
    // behind on screen after its editor.
    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void VexmoreEditor::tuneKnob (Attachment& attachment, double startDegrees, double endDegrees, int markers, int style)
{
    // The attachment must hold a KnobSlider: the assertion works in debug builds only, and the
    // pointer is used right after it. Switches and the filter_range slider are therefore set up by
    // hand and do not come through here.
    auto* knob = dynamic_cast<qlw::UIKit::KnobSlider*> (attachment.getSlider());
    jassert (knob != nullptr);

    // Both ranges in use are centred on 720 degrees, two full turns: 575 to 865 sweeps 290 degrees
    // and 585 to 855 sweeps 270. A new knob keeps the same middle position if its two ends add up
    // to 1440.
    knob->setAngleRange (startDegrees, endDegrees);
    // Zero leaves the knob's own marker count alone; the limiter's hold and release knobs pass it.
    if (markers > 0)
        knob->setNumMarkers (markers);
    knob->setMarkerStyle (style);

    // One drag is one undo step: no snapshot is taken while the knob is held.
    knob->onMouseDown = [this] { controller.getUndo().suspended = true; };
    // suspended is one flag on the history, shared by every knob and by filter_range. Each path
    // that sets it must clear it again, or no further snapshots are taken.
    knob->onMouseUp = [this] { controller.getUndo().suspended = false; };

    addAndMakeVisible (attachment.getComponent());
}

void VexmoreEditor::buildParameterControls()
{
    auto& state = processor.getParameterState();
    // The lambda holds state by reference and is used only inside this method, so the reference
    // stays valid.
    auto make = [&state] (const char* id, int type) { return std::make_unique<Attachment> (state, id, type); };

    gainAttachment = make ("gain", Attachment::bigKnob);
    tuneKnob (*gainAttachment, 585, 855, 25, 7);

    safetyLimitAttachment = make ("safety_limit", Attachment::horizontalSwitch);
    addAndMakeVisible (safetyLimitAttachment->getComponent());

    safetyLimitHoldAttachment = make ("safety_limit_hold", Attachment::smallKnob);
    tuneKnob (*safetyLimitHoldAttachment, 575, 865, 0, 0);
    safetyLimitReleaseAttachment = make ("safety_limit_release", Attachment::smallKnob);
    tuneKnob (*safetyLimitReleaseAttachment, 575, 865, 0, 0);

    filterOffsetAttachment = make ("filter_offset", Attachment::metalKnob);
    tuneKnob (*filterOffsetAttachment, 575, 865, 41, 6);

    filterRangeAttachment = make ("filter_range", Attachment::horizontalMultiSwitch);
    filterRangeAttachment->getSlider()->setSliderStyle (juce::Slider::LinearHorizontal);
    // This slider skips tuneKnob, so it suspends the undo history itself, through the slider's
    // drag callbacks in place of the knob's mouse ones.
    filterRangeAttachment->getSlider()->onDragStart = [this] { controller.getUndo().suspended = true; };
    filterRangeAttachment->getSlider()->onDragEnd = [this] { controller.getUndo().suspended = false; };
    addAndMakeVisible (filterRangeAttachment->getComponent());

    // The light sits between the hold and the release knob.
    addAndMakeVisible (limiterLight);

    for (size_t k = 0; k < macroAttachments.size(); ++k)
    {
        // Parameter ids count from 1 and the array from 0: index 0 is macro_1, index 3 is macro_4.
        macroAttachments[k] = make (("macro_" + juce::String ((int) k + 1)).toRawUTF8(), Attachment::smallKnob);
        tuneKnob (*macroAttachments[k], 575, 865, 25, 5);
    }
    for (int k = 0; k < (int) macroLabels.size(); ++k)
    {
        // A reference into a member array, not a copy. The callbacks below capture it and run long
        // after this loop has ended, which is sound because the array lives as long as the editor.
        auto& label = macroLabels[(size_t) k];
        label.setJustificationType (juce::Justification::centredTop);
        // The whole column is the name's, to the pixel.
        label.setBorderSize ({});
        // A double click renames the macro; clicking elsewhere keeps the new name.
        label.setEditable (false, true, false);
        // JUCE makes a new text editor each time the label is edited, so these settings are
        // applied at every opening.
        label.onEditorShow = [&label]
        {
            if (auto* text = label.getCurrentTextEditor())
            {
                // The same limit that setMacroName cuts to, so the name typed is the name kept.
                text->setInputRestrictions (vxm::EditorHost::macroNameCharacters);
                text->setJustification (juce::Justification::centredTop);
                text->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
                text->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            }
        };
        // JUCE tells of the closing editor before the label takes its text; the
        // edit arrives as a text change once the editor has closed.
        label.onTextChange = [this, k, &label] { processor.setMacroName (k, label.getText()); };
        addAndMakeVisible (label);
    }
    setMacros();

    delaySendAttachment = make ("delay_send", Attachment::smallKnob);
    tuneKnob (*delaySendAttachment, 575, 865, 25, 2);
    reverbSendAttachment = make ("reverb_send", Attachment::smallKnob);
    tuneKnob (*reverbSendAttachment, 575, 865, 25, 2);
    plateSendAttachment = make ("plate_send", Attachment::smallKnob);
    tuneKnob (*plateSendAttachment, 575, 865, 25, 2);
    // Exactly one of the two send knobs is visible. This sets the starting state; the change
    // broadcaster, listened to from here on, reports later flips of the plate switch.
    reverbSendAttachment->setVisible (! processor.isEditingPlate());
    plateSendAttachment->setVisible (processor.isEditingPlate());
    processor.getChangeBroadcaster().addChangeListener (this);

    filterCutoffAttachment = make ("filter_cutoff", Attachment::bigKnob);
    tuneKnob (*filterCutoffAttachment, 575, 865, 25, 2);
    filterResAttachment = make ("filter_res", Attachment::smallKnob);
    tuneKnob (*filterResAttachment, 575, 865, 19, 2);
    filterResAttachment->getSmallKnob()->setHueShift (60.0f);
    filterDriveAttachment = make ("filter_drive", Attachment::smallKnob);
    tuneKnob (*filterDriveAttachment, 575, 865, 11, 2);
    filterDriveAttachment->getSmallKnob()->setHueShift (-20.0f);
}

// Greys out the three filter knobs while no filter is chosen. The flag is atomic because a
// parameter callback may write it from another thread; the components are touched only here, on
// the message thread. Called once by the constructor and then by each enablementUpdate.
void VexmoreEditor::followFilterType()
{
    const bool on = filterOn.load();
    for (auto* attachment : { filterCutoffAttachment.get(), filterResAttachment.get(), filterDriveAttachment.get() })
        attachment->getComponent()->setEnabled (on);
}

// Works as followFilterType does. The switch itself stays enabled, since it is the way to turn the
// limiter back on; only hold, release and the light follow it.
void VexmoreEditor::followSafetyLimit()
{
    const bool on = limiterOn.load();
    safetyLimitHoldAttachment->getComponent()->setEnabled (on);
    safetyLimitReleaseAttachment->getComponent()->setEnabled (on);
    limiterLight.setActive (on);
}

std::vector<juce::Slider*> VexmoreEditor::popupKnobs (bool leftPopups) const
{
    if (leftPopups)
        return { macroAttachments[0]->getSlider(), macroAttachments[1]->getSlider(),
                 macroAttachments[2]->getSlider(), macroAttachments[3]->getSlider(),
                 safetyLimitHoldAttachment->getSlider(), safetyLimitReleaseAttachment->getSlider() };

    return { delaySendAttachment->getSlider(), reverbSendAttachment->getSlider(), filterOffsetAttachment->getSlider() };
}

// The position in this array is the view number that getList takes, and it has to match
// indicators(). It is not the selection model's numbering: pitch is 2 here and 3 there, filter 3
// here and 2 there.
std::array<vxm::ListBase*, 5> VexmoreEditor::lists()
{
    return { &sampleList, &amplitudeList, &pitchList, &filterList, &effectList };
}

std::array<vxm::ListIndicator*, 5> VexmoreEditor::indicators()
{
    return { &sampleIndicator, &amplitudeIndicator, &pitchIndicator, &filterIndicator, &effectIndicator };
}

const vxm::ListBase& VexmoreEditor::getList (int view) const
{
    // An out-of-range view is clamped, not refused: -1 gives the sample list and 7 the effect
    // list. The cast is there only because lists() is not const; the result goes out as const.
    return *const_cast<VexmoreEditor*> (this)->lists()[(size_t) juce::jlimit (0, 4, view)];
}

const vxm::ListIndicator& VexmoreEditor::getIndicator (int view) const
{
    return *const_cast<VexmoreEditor*> (this)->indicators()[(size_t) juce::jlimit (0, 4, view)];
}

// Looks a control up by its parameter id. An unknown id asserts in debug builds and otherwise
// returns the gain control, so the caller always gets a valid reference, though a mistyped id may
// go unnoticed in a release build.
Attachment& VexmoreEditor::getAttachment (const juce::String& id) const
{
    const std::pair<const char*, const std::unique_ptr<Attachment>*> table[] {
        { "gain", &gainAttachment },
        { "filter_offset", &filterOffsetAttachment },
        { "filter_range", &filterRangeAttachment },
        { "safety_limit", &safetyLimitAttachment },
        { "safety_limit_hold", &safetyLimitHoldAttachment },
        { "safety_limit_release", &safetyLimitReleaseAttachment },
        { "filter_cutoff", &filterCutoffAttachment },
        { "filter_res", &filterResAttachment },
        { "filter_drive", &filterDriveAttachment },
        { "macro_1", &macroAttachments[0] },
        { "macro_2", &macroAttachments[1] },
        { "macro_3", &macroAttachments[2] },
        { "macro_4", &macroAttachments[3] },
        { "delay_send", &delaySendAttachment },
        { "reverb_send", &reverbSendAttachment },
        { "plate_send", &plateSendAttachment },
        { "auto_vexmore", &autoVexmoreAttachment },
    };

    for (const auto& [name, attachment] : table)
        if (id == name)
            return **attachment;

    jassertfalse;
    return *gainAttachment;
}

// Valid only after the constructor has finished, because the table takes the pointers as they are
// at the call. An unknown name asserts in debug builds and otherwise returns the editor itself.
juce::Component& VexmoreEditor::getChild (const juce::String& name)
{
    const std::pair<const char*, juce::Component*> table[] {
        { "addSamples", &addSamplesButton },
        { "presets", presetsWidget.get() },
        { "options", &optionsMenu },
        { "undo", &undoButton },
        { "lfo", lfoControls.get() },
        { "viewSelector", &viewSelector },
        { "limiterLight", &limiterLight },
        { "filterMode", filterMode.get() },
        { "timing", timing.get() },
        { "arpMode", arpMode.get() },
        { "arpOctave", arpOctave.get() },
        { "envSource", ladderEnvSource.get() },
        { "envAmount", ladderEnvAmount.get() },
        { "delayEdit", delayEditButton.get() },
        { "reverbEdit", reverbEditButton.get() },
        { "plateSelector", &reverbPlateSelector },
        { "sampleEditor", &sampleEditor },
        { "amplitudeEditor", &amplitudeEditor },
        { "filterEditor", &filterEditor },
        { "pitchEditor", &pitchEditor },
        { "sampleEditorExtras", &sampleEditorExtras },
        { "sampleList", &sampleList },
        { "editorShadow", &editorShadow },
        { "dropdown0", listRuleDropdowns[0].get() },
        { "dropdown1", listRuleDropdowns[1].get() },
        { "dropdown2", listRuleDropdowns[2].get() },
        { "dropdown3", listRuleDropdowns[3].get() },
        { "dropdown4", listRuleDropdowns[4].get() },
        { "macroLabel0", &macroLabels[0] },
        { "macroLabel1", &macroLabels[1] },
        { "macroLabel2", &macroLabels[2] },
        { "macroLabel3", &macroLabels[3] },
        { "amplitudeEditor", &amplitudeEditor },
        { "pitchEditor", &pitchEditor },
        { "filterEditor", &filterEditor },
        { "settingsOverlay", &settingsOverlay },
        { "fileDropOverlay", &fileDropOverlay },
    };

    for (const auto& [key, component] : table)
        if (name == key)
            return *component;

    jassertfalse;
    return *this;
}

// Tells the history that this window opened or closed, at most once per change. countedOpenByUndo
// remembers what was last reported, so constructor, hiding, showing and destructor may all call
// this in any order and the opens and closes still pair up.
void VexmoreEditor::followUndo (bool open)
{
    if (open == countedOpenByUndo)
        return;

    countedOpenByUndo = open;
    if (open)
        controller.getUndo().editorOpened();
    else
        controller.getUndo().editorClosed();
}

// isShowing knows JUCE's own visibility and a minimised window, but not a host that keeps the
// window off screen; pauseWhileHidden covers that case.
bool VexmoreEditor::isOnScreen() const
{
    return getPeer() != nullptr && isShowing() && ! pauseWhileHidden.isPaused();
}

void VexmoreEditor::postContentPrompt (const juce::String& title)
{
    // The prompt waits for the window's first frame on screen: it blurs a
    // picture of the whole window, a second full paint the first frame need not
    // wait for. A window that never reaches the screen never shows it, and so
    // leaves the once-per-run prompt to the next window.
    pendingPrompt = title;

    // In the constructor no frame has been painted yet, so the title waits. There is one slot: a
    // second prompt posted before release replaces the first.
    if (framePainted)
        releasePendingPrompt();
}

void VexmoreEditor::releasePendingPrompt()
{
    // Takes the title out before posting the message, so a second call finds the slot empty and
    // cannot show the same prompt twice.
    const auto title = std::exchange (pendingPrompt, {});
    if (title.isEmpty())
        return;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this), title]
    {
        if (safeThis == nullptr)
            return;

        // The host hid the window before the prompt's turn came: it waits for
        // the window's next frame on screen.
        if (! safeThis->isOnScreen())
        {
            // A newer title posted in the meantime keeps the slot; the older one is put back only
            // if the slot is empty.
            if (safeThis->pendingPrompt.isEmpty())
                safeThis->pendingPrompt = title;
            // Without this reset, the next postContentPrompt would take the earlier frame as proof
            // that the window is on screen.
            safeThis->framePainted = false;
            return;
        }

        // Another window of the run may have shown it meanwhile.
        if (title == vxm::ContentWindow::missingContentTitle)
        {
            if (! vxm::ContentWindow::shouldPromptForMissingContent())
                return;
            // Marked only here, past the on-screen test, so a hidden window does not use up the
            // prompt.
            vxm::ContentWindow::missingContentPromptShown();
        }

        auto* top = safeThis->getTopLevelComponent();
        auto backdrop = top->createComponentSnapshot (top->getLocalBounds(), true, 1.0f);
        qlw::Modal::Options options;
        // Points at a local image, valid only until this callback returns. The content below is a
        // member of the editor and lives on while the modal is open.
        options.image = &backdrop;
        options.title = title;
        options.flags = qlw::Modal::showOK | qlw::Modal::showTitle;
        options.width = 400;
        options.height = 250;
        options.content = &safeThis->contentWindow;
        safeThis->getModal().show (options);
        safeThis->getModal().onResult = [] (qlw::Modal::results, qlw::Modal* modal) { modal->close(); };
    });
}

// Shared by refused undo steps, refused edits and presets that fail to load. Unlike the content
// prompt it opens at once, without waiting for a painted frame, and a click outside also closes
// it.
void VexmoreEditor::showPresetProblem (const juce::String& title, const juce::String& problem)
{
    auto backdrop = snapshotForDialog();
    qlw::Modal::Options options;
    options.image = &backdrop;
    options.title = title;
    options.message = problem;
    options.flags = qlw::Modal::showOK | qlw::Modal::showTitle | qlw::Modal::showMessage | qlw::Modal::closeOnClickOutside;
    options.width = 400;
    options.height = 150;
    getModal().show (options);
    // The content prompt uses the same modal, so each dialog installs its own handler and does not
    // rely on the one left by the last.
    getModal().onResult = [] (qlw::Modal::results, qlw::Modal* modal) { modal->close(); };
}
