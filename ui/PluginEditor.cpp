#include "ui/PluginEditor.h"

#include "BinaryData.h"
#include "plugin/PluginProcessor.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/KnobSlider.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/Wildcards.h"

namespace
{
using Attachment = qlw::UIKit::ControlParameterAttachment;

// The panel picture's own pixel size when the skin brings none: the static
// labels are placed in these coordinates whatever the UI scale.
constexpr int plainPanelSide = 2000;

constexpr const char* versionText = "1.4.1";

juce::File skinFolder (const juce::String& skin)
{
    return vxm::getContentFolder().getChildFile ("Skins").getChildFile (skin);
}

} // namespace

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

void VexmoreEditor::OnListener::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onChange)
        onChange();
}

void VexmoreEditor::EnablementUpdate::handleAsyncUpdate()
{
    if (onUpdate)
        onUpdate();
}

//==============================================================================
VexmoreEditor::VexmoreEditor (VexmoreAudioProcessor& p, juce::AudioProcessorValueTreeState& state,
                              vxm::Controller& c)
    : qlw::Legacy::AudioProcessorEditorWithModals (p),
      processor (p),
      limiterLight (p),
      optionsMenu (&p, this),
      reverbPlateSelector (p),
      tooltipWindow (this, 700),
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

    processor.loadSkinLayout (processor.getSkinName());

    uiScale = processor.getUiScale();
    tooltipWindow.setOpaque (false);

    controller.uiEventBroadcaster.addChangeListener (this);

    buildParameterControls();

    addAndMakeVisible (reverbPlateSelector);
    delayEditButton = std::make_unique<vxm::EditButton> (&controller);
    reverbEditButton = std::make_unique<vxm::EditButton> (&controller);
    addAndMakeVisible (*delayEditButton);
    addAndMakeVisible (*reverbEditButton);
    delayEditButton->onClick = [this] { controller.showDelaySettings(); };
    reverbEditButton->onClick = [this]
    {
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
    for (juce::Component* selector : std::initializer_list<juce::Component*> { filterMode.get(), timing.get(),
                                                                                ladderEnvSource.get(),
                                                                                ladderEnvAmount.get() })
        addAndMakeVisible (selector);
    ladderEnvSource->onSourceActive = [this] (bool active) { ladderEnvAmount->setEnabled (active); };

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

    presetsWidget = std::make_unique<qlw::PresetsWidget<VexmoreAudioProcessor, vxm::PresetCatalogue>> (
        &processor, &factoryCatalogue, [this] { openPresetAction(); }, [this] { savePresetAction(); });
    addAndMakeVisible (*presetsWidget);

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
    settingsOverlay.addMouseListener (this, false);

    loadPanelImage();

    setResizable (false, false);
    const auto side = (int) (1000 * uiScale);
    setSize (side, side);

    getAbout().setText (getCreditsText (processor));

    updateSliderPopups();
    processor.refreshUserPresets();
    startTimerHz (15);

    controller.addChangeListener (this);
    for (auto* list : { static_cast<vxm::ListStateBase*> (&controller.getSampleListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getAmplitudeListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getPitchListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getFilterListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getEffectListState()) })
        list->addChangeListener (this);

    // An edit since the preset was loaded marks the preset as changed in the bar.
    undoListener.onChange = [this]
    {
        processor.setStateDirty (controller.getUndo().canUndo());
        if (presetsWidget != nullptr)
            presetsWidget->repaint();
    };
    controller.getUndo().addChangeListener (&undoListener);

    auto listsToFollow = lists();
    auto indicatorsToMove = indicators();
    for (size_t k = 0; k < listsToFollow.size(); ++k)
        listsToFollow[k]->setScrollCallback ([list = listsToFollow[k], indicator = indicatorsToMove[k]]
                                             { indicator->setScrollOffset (list->getScrollY()); });

    for (auto* knob : popupKnobs (false))
        knob->setLookAndFeel (&rightPopupsLaF);
    for (auto* knob : popupKnobs (true))
        knob->setLookAndFeel (&leftPopupsLaF);

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->applySkin();
    });

    factoryCatalogue.scanFactoryPresets (vxm::getContentFolder());
    factoryPresetCount = factoryCatalogue.getFactoryPresetCount();
    presetsWidget->rebuildPresetList();

    presetsWidget->addChangeListener (this);

    // Automation may move these parameters on any thread; the knobs follow on this one.
    enablementUpdate.onUpdate = [this]
    {
        followFilterType();
        followSafetyLimit();
        repaint();
    };
    filterTypeListener.onChange = [this] (float value)
    {
        filterOn = value != 0.0f;
        enablementUpdate.triggerAsyncUpdate();
    };
    safetyLimitListener.onChange = [this] (float value)
    {
        limiterOn = value != 0.0f;
        enablementUpdate.triggerAsyncUpdate();
    };
    state.getParameter ("filter_type")->addListener (&filterTypeListener);
    state.getParameter ("safety_limit")->addListener (&safetyLimitListener);

    // The window works without the factory pack; it only says so (at every
    // opening while the pack can be downloaded, else once per run). The
    // update check runs once per processor.
    if (! vxm::ContentWindow::isContentInstalled())
    {
        if (vxm::ContentWindow::shouldPromptForMissingContent())
            postContentPrompt ("Missing Factory Content");
    }
    else if (! processor.wasEditorOpened())
    {
        contentWindow.checkForUpdate ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->postContentPrompt ("Update Factory Content");
        });
    }
    processor.setEditorOpened();
}

VexmoreEditor::~VexmoreEditor()
{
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
    controller.uiEventBroadcaster.removeChangeListener (this);
    presetsWidget->removeChangeListener (this);
    if (auto* top = keyTarget.getComponent())
        top->removeKeyListener (this);
    processor.getParameterState().getParameter ("filter_type")->removeListener (&filterTypeListener);
    processor.getParameterState().getParameter ("safety_limit")->removeListener (&safetyLimitListener);
    enablementUpdate.cancelPendingUpdate();
    processor.getChangeBroadcaster().removeChangeListener (this);

    juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void VexmoreEditor::tuneKnob (Attachment& attachment, double startDegrees, double endDegrees, int markers, int style)
{
    auto* knob = dynamic_cast<qlw::UIKit::KnobSlider*> (attachment.getSlider());
    jassert (knob != nullptr);

    knob->setAngleRange (startDegrees, endDegrees);
    if (markers > 0)
        knob->setNumMarkers (markers);
    knob->setMarkerStyle (style);

    // One drag is one undo step: no snapshot is taken while the knob is held.
    knob->onMouseDown = [this] { controller.getUndo().suspended = true; };
    knob->onMouseUp = [this] { controller.getUndo().suspended = false; };

    addAndMakeVisible (attachment.getComponent());
}

void VexmoreEditor::buildParameterControls()
{
    auto& state = processor.getParameterState();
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
    filterRangeAttachment->getSlider()->onDragStart = [this] { controller.getUndo().suspended = true; };
    filterRangeAttachment->getSlider()->onDragEnd = [this] { controller.getUndo().suspended = false; };
    addAndMakeVisible (filterRangeAttachment->getComponent());

    // The light sits between the hold and the release knob.
    addAndMakeVisible (limiterLight);

    for (size_t k = 0; k < macroAttachments.size(); ++k)
    {
        macroAttachments[k] = make (("macro_" + juce::String ((int) k + 1)).toRawUTF8(), Attachment::smallKnob);
        tuneKnob (*macroAttachments[k], 575, 865, 25, 5);
    }
    for (int k = 0; k < (int) macroLabels.size(); ++k)
    {
        auto& label = macroLabels[(size_t) k];
        label.setJustificationType (juce::Justification::centredTop);
        // A double click renames the macro; clicking elsewhere keeps the new name.
        label.setEditable (false, true, false);
        label.onEditorShow = [&label]
        {
            if (auto* text = label.getCurrentTextEditor())
            {
                text->setInputRestrictions (20);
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

void VexmoreEditor::followFilterType()
{
    const bool on = filterOn.load();
    for (auto* attachment : { filterCutoffAttachment.get(), filterResAttachment.get(), filterDriveAttachment.get() })
        attachment->getComponent()->setEnabled (on);
}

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
    return *const_cast<VexmoreEditor*> (this)->lists()[(size_t) juce::jlimit (0, 4, view)];
}

const vxm::ListIndicator& VexmoreEditor::getIndicator (int view) const
{
    return *const_cast<VexmoreEditor*> (this)->indicators()[(size_t) juce::jlimit (0, 4, view)];
}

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

void VexmoreEditor::postContentPrompt (const juce::String& title)
{
    // The prompt waits for the window's first frame: it blurs a picture of the
    // whole window, a second full paint the first frame need not wait for. A
    // window with nothing on screen gets it at the next tick of the timer.
    pendingPrompt = title;

    if (framePainted)
        releasePendingPrompt();
}

void VexmoreEditor::releasePendingPrompt()
{
    const auto title = std::exchange (pendingPrompt, {});
    if (title.isEmpty())
        return;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VexmoreEditor> (this), title]
    {
        if (safeThis == nullptr)
            return;

        auto* top = safeThis->getTopLevelComponent();
        auto backdrop = top->createComponentSnapshot (top->getLocalBounds(), true, 1.0f);
        qlw::Modal::Options options;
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

//==============================================================================
void VexmoreEditor::setUIScale (float scale)
{
    uiScale = scale;
    processor.setUiScale (scale);

    // The limits go to the constrainer alone: set through the editor they would
    // first clamp the old size into an in-between one that the host is asked
    // for too, and offer the window to the host as resizable, which it is not.
    // They follow the size the host really gave.
    setSize ((int) (1000 * uiScale), (int) (1000 * uiScale));
    const auto side = getWidth();
    if (auto* constrainer = getConstrainer())
        constrainer->setSizeLimits (side, side, side, 2 * side);
    updateSliderPopups();
}

void VexmoreEditor::followSizeGiven()
{
    // A host that keeps its window as it was hands the editor its old size back:
    // lay out for that size, so nothing is clipped and no label is drawn for a
    // size the window does not have. Other sizes (a host's passing allocation)
    // leave the scale alone.
    const auto side = getWidth();
    if (side <= 0 || side == (int) (1000 * uiScale))
        return;

    for (const auto scale : VexmoreAudioProcessor::uiScales)
    {
        if (side == (int) (1000 * scale))
        {
            uiScale = scale;
            processor.setUiScale (scale);
            return;
        }
    }
}

void VexmoreEditor::resized()
{
    followSizeGiven();

    const auto font = qlw::Fonts::regular().withHeight (13.0f * uiScale);
    for (auto& label : macroLabels)
        label.setFont (font);

    layoutComplex();
    updateSliderPopups();
}

void VexmoreEditor::layoutComplex()
{
    const auto& store = layout->getLayoutHelper();
    auto pos = [&store] (const char* key, juce::Rectangle<int> fallback) { return store.getPosition (key, fallback); };
    auto S = [this] (double v) { return scaled (v); };

    getModal().setBounds (getLocalBounds());
    fileDropOverlay.setBounds (getLocalBounds());
    settingsOverlay.setBounds (getLocalBounds());

    auto p = pos ("add_samples_position", { 50, 50, 100, 100 });
    addSamplesButton.setVisible (true);
    addSamplesButton.setBounds (S (p.getX()), S (p.getY()), S (170), S (45));

    p = pos ("master_position", { 877, 143, 981, 134 });
    gainAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (155), S (155));

    p = pos ("safety_limiter_position", { 960, 230, 30, 20 });
    safetyLimitAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (p.getWidth()), S (p.getHeight()));

    const auto knobs = pos ("safety_limiter_knobs_position", { 850, 267, 80, 50 });
    const auto d = S (knobs.getHeight());
    safetyLimitHoldAttachment->setCentredBounds (S (knobs.getX()), S (knobs.getY()), d, d);
    safetyLimitReleaseAttachment->setCentredBounds (S (knobs.getX() + knobs.getWidth()), S (knobs.getY()), d, d);

    p = pos ("safety_limiter_light_position", { 962, 209, 44, 100 });
    limiterLight.setBounds (S (p.getX()), S (p.getY()), S (p.getWidth()), S (p.getWidth()));

    p = pos ("filter_offset_range_position", { 92, 430, 515, 0 });
    filterOffsetAttachment->setVisible (true);
    filterOffsetAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (175), S (175));
    filterRangeAttachment->setVisible (true);
    filterRangeAttachment->setCentredBounds (S (p.getX()), S (p.getWidth()), S (50), S (20));

    p = pos ("options_menu_position", { 7, 7, 727, 51 });
    optionsMenu.setBounds (S (p.getWidth()), S (p.getHeight()), S (61), S (22));

    const auto driveMode = pos ("filter_drive_mode_position", { 945, 512, 860, 304 });
    filterMode->setVisible (true);
    filterMode->setBounds (S (driveMode.getWidth()), S (driveMode.getHeight()), S (150), S (33));

    p = pos ("filter_cutoff_res_position", { 905, 410, 865, 512 });
    filterCutoffAttachment->setVisible (true);
    filterCutoffAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (175), S (175));
    filterResAttachment->setVisible (true);
    filterResAttachment->setCentredBounds (S (p.getWidth()), S (p.getHeight()), S (90), S (90));

    filterDriveAttachment->setVisible (true);
    filterDriveAttachment->setCentredBounds (S (driveMode.getX()), S (driveMode.getY()), S (90), S (90));

    p = pos ("filter_env_source_amount_position", { 854, 564, 895, 586 });
    ladderEnvSource->setVisible (true);
    ladderEnvSource->setBounds (S (p.getX()), S (p.getY()), S (110), S (20));
    ladderEnvAmount->setVisible (true);
    ladderEnvAmount->setBounds (S (p.getWidth()), S (p.getHeight()), S (73), S (16));

    p = pos ("timing_auto_position", { 726, 175, 435, 230 });
    timing->setBounds (S (p.getX()), S (p.getY()), S (100), S (40));
    autoVexmoreAttachment->setBounds (S (p.getWidth()), S (p.getHeight()), S (50), S (30));

    p = pos ("undo_button_position", { 697, 123, 0, 0 });
    undoButton.setBounds (S (p.getX()), S (p.getY()), S (130), S (43));

    p = pos ("preset_position", { 265, 10, 100, 100 });
    presetsWidget->setBounds (S (p.getX()), S (p.getY()), S (450), S (64));

    p = pos ("macro_position", { 319, 100, 393, 62 });
    for (int k = 0; k < 4; ++k)
        macroAttachments[(size_t) k]->setBounds (S (p.getX() + 85 * k), S (p.getY()), S (100), S (100));

    p = pos ("macro_labels_position", { 0, -11, 0, 0 });
    for (size_t k = 0; k < 4; ++k)
    {
        const auto knob = macroAttachments[k]->getComponent()->getBounds();
        macroLabels[k].setBounds ((int) (p.getX() * uiScale + knob.getX()), (int) (p.getY() * uiScale + knob.getBottom()),
                                  knob.getWidth(), 30);
    }

    p = pos ("delay_send_position", { 8, 680, 31, 785 });
    delaySendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    delayEditButton->setBounds (S (p.getWidth()), S (p.getHeight()), S (40), S (20));

    p = pos ("reverb_send_position", { 8, 838, 31, 942 });
    reverbSendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    plateSendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    reverbEditButton->setBounds (S (p.getWidth()), S (p.getHeight()), S (40), S (20));

    reverbPlateSelector.placeForScale (uiScale);

    // A row the open step editor (and its shadow) covers is hidden, so no sliver
    // of it shows above the editor.
    const auto editorOpen = controller.isEditingSamples() || controller.isEditingAmplitude()
                            || controller.isEditingPitch() || controller.isEditingFilter();
    const auto editorShadowTop = S (store.getValue ("editor_top_position", 222.0)) - (int) (10 * uiScale);
    p = pos ("noteon_rules_position", { 85, 150, -70, 160 });
    for (int k = 0; k < 5; ++k)
    {
        auto& dropdown = *listRuleDropdowns[(size_t) k];
        dropdown.setBounds (S (p.getX()), S (p.getY() + 30 * k), S (200), S (30));
        const auto shown = ! editorOpen || dropdown.getBottom() <= editorShadowTop;
        if (shown != dropdown.isVisible())
        {
            dropdown.setVisible (shown);
            repaint(); // the row's label goes and comes with it
        }
    }

    p = pos ("arp_position", { 360, 275, 190, 0 });
    arpMode->setBounds (S (p.getX()), S (p.getY()), S (180), S (25));
    arpOctave->setBounds (S (p.getX() + p.getWidth()), S (p.getY() + p.getHeight()), S (100), S (25));

    p = pos ("lfo_position", { 200, 330, 100, 100 });
    lfoControls->setVisible (true);
    lfoControls->setBounds (S (p.getX()), S (p.getY()), S (600), S (240));

    // The step-editor band.
    auto area = getLocalBounds();
    area.removeFromTop (S (store.getValue ("editor_top_position", 222.0)));
    auto band = area.removeFromTop (S (380));
    for (juce::Component* editor : std::initializer_list<juce::Component*> { &sampleEditor, &amplitudeEditor,
                                                                              &filterEditor, &pitchEditor })
        editor->setBounds (band);
    sampleEditorExtras.setBounds (band.getX(), band.getBottom(), band.getWidth(),
                                  controller.isInsertPanelShown() ? S (150) : 0);
    band.translate (0, (int) (-10 * uiScale));
    auto extra = S (19);
    if (controller.isEditingSamples() && controller.isInsertPanelShown())
        extra = S (150);
    band.setHeight (band.getHeight() + extra);
    editorShadow.setBounds (band);
    editorShadow.setShadowSize ((int) (10 * uiScale));

    const auto rowHeight = (int) (30 * uiScale);
    auto allLists = lists();
    auto allIndicators = indicators();
    for (size_t k = 0; k < allLists.size(); ++k)
    {
        allLists[k]->setScale (uiScale);
        allIndicators[k]->setRowHeight (rowHeight);
    }
    sampleIndicator.setNumRows (controller.getSampleListState().getNumRows());
    amplitudeIndicator.setNumRows (controller.getAmplitudeListState().getNumRows());
    pitchIndicator.setNumRows (controller.getPitchListState().getNumRows());
    filterIndicator.setNumRows (controller.getFilterListState().getNumRows());
    effectIndicator.setNumRows (controller.getEffectListState().getNumRows());

    // The lists and the indicator column left of them.
    p = pos ("list_position", { 123, 620, 25, 0 });
    auto listArea = getLocalBounds();
    listArea.removeFromLeft (S (p.getX()));
    listArea.removeFromTop (S (p.getY()));
    listArea.removeFromRight (S (p.getWidth()));
    listArea.removeFromBottom (S (p.getHeight()));
    for (auto* list : allLists)
        list->setBounds (listArea);

    auto strip = listArea.withWidth (S (5));
    strip.removeFromTop (S (35));
    const int offsets[] { 25, 20, 15, 10, 5 };
    for (size_t k = 0; k < allIndicators.size(); ++k)
        allIndicators[k]->setBounds (strip.translated ((int) (-offsets[k] * uiScale), 0));

    viewSelector.setVisible (true);
    viewSelector.setBounds (listArea.getX() - S (116), listArea.getY(), S (116),
                            sampleIndicator.getY() - listArea.getY());

    loadPanelImage();
}

//==============================================================================
void VexmoreEditor::loadPanelImage()
{
    const auto skin = controller.getSkinName();
    const auto key = skin + "@" + juce::String (uiScale) + "@" + getLocalBounds().toString();

    // Read once per skin, scale and size: a Controller broadcast re-runs the
    // layout, and decoding the panel there would stall every edit. The size
    // counts because a scale change passes through an in-between size (the
    // new limits clamp the old size first), and a plain panel made then would
    // be stretched over the final window, its labels with it.
    if (key == panelSkin && panelImage.isValid())
        return;

    panelSkin = key;
    panelProblem.clear();
    panelSource = qlw::SkinPicture::load (skinFolder (skin).getChildFile ("panel.png"), &panelProblem);

    if (panelSource.isValid())
    {
        panelImage = panelSource.createCopy();
    }
    else if (getWidth() > 0)
    {
        // Before the factory pack is installed there is no panel: a plain one
        // in the skin's background colour still carries every label. It is made
        // at the window's size, so opening the window resamples no large picture.
        panelImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false);
        juce::Graphics g (panelImage);
        g.fillAll (layout->getColour ("ColourBackground").withAlpha (1.0f));

        // A skin whose picture was refused says why, in the free corner above "add samples".
        if (panelProblem.isNotEmpty())
        {
            const auto background = layout->getColour ("ColourBackground").withAlpha (1.0f);
            g.setColour (qlw::readableTextColour (layout->getColour ("ColourWhite"), background));
            g.setFont (qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (11.0f * uiScale)));
            g.drawFittedText ("Skin: " + panelProblem, juce::Rectangle<float> (8, 2, 250, 50).transformedBy (
                                                          juce::AffineTransform::scale (uiScale)).toNearestInt(),
                              juce::Justification::topLeft, 3, 1.0f);
        }
    }
    else
    {
        panelImage = {};
        panelSkin.clear();
    }

    drawStaticLabels();
}

void VexmoreEditor::drawStaticLabels()
{
    if (! panelImage.isValid())
        return;

    const auto& store = layout->getLayoutHelper();
    auto pos = [&store] (const char* key, juce::Rectangle<int> fallback) { return store.getPosition (key, fallback); };
    // Labels are placed in the panel picture's pixels; a plain panel made at the
    // window's size takes them scaled down from the picture's own side, each
    // still at least the readable minimum once scaled.
    const auto toWindow = panelSource.isValid() ? 1.0f : (float) panelImage.getWidth() / (float) plainPanelSide;
    auto font = [toWindow] (float height)
    {
        return qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (height * toWindow) / toWindow);
    };

    juce::Graphics g (panelImage);
    if (! panelSource.isValid())
        g.addTransform (juce::AffineTransform::scale (toWindow));
    g.setColour (layout->getColour ("ColourWhite"));

    auto boxed = [&g, &font] (const juce::String& text, int x, int y, int w, int h, juce::Justification j, float size)
    {
        g.setFont (font (size));
        g.drawText (text, x, y, w, h, j, true);
    };

    const auto master = pos ("master_position", { 877, 143, 981, 134 });
    g.setFont (font (36.0f));
    g.drawMultiLineText ("Master\ngain", master.getX() + master.getWidth(), master.getY() + master.getHeight(), 100,
                         juce::Justification::left);

    const auto F = pos ("filter_offset_label_position", { 85, 670, 1150, 500 });
    const auto R = pos ("range_lines_position", { 151, 1045, 35, 0 });
    const auto L = pos ("safety_limiter_label_position", { 1700, 440, 1750, 518 });
    const auto K = pos ("safety_limiter_knobs_position", { 850, 267, 80, 50 });
    const auto A = pos ("auto_vexmore_label_position", { 640, 465, 100, 100 });
    const auto N = pos ("noteon_label_position", { 214, 250, 60, 0 });
    const auto M = pos ("macro_position", { 319, 100, 393, 62 });
    const auto O = pos ("macro_offset", { 228, -1, 100, 100 });
    const auto U = pos ("filter_cutoff_res_label_position", { 1749, 680, 1706, 910 });
    const auto Dr = pos ("filter_drive_label_position", { 1855, 910, 0, 0 });
    const auto D = pos ("delay_send_label_position", { 70, 1330, 69, 1510 });
    const auto V = pos ("reverb_send_label_position", { 65, 1645, 69, 1830 });
    const auto G = (int) store.getValue ("macro_gap", 170.0);
    const auto W = (int) (1.1f * font (40.0f).getStringWidthFloat ("Macros"));

    using J = juce::Justification;
    boxed ("Step filter offset", F.getX(), F.getY(), 240, 30, J::topLeft, 36);
    boxed ("Lo.", R.getX() - 54, R.getY() + R.getWidth(), 40, 40, J::centred, 36);
    boxed ("Med.", R.getX() + 2, R.getY() + R.getWidth(), 64, 40, J::centred, 36);
    boxed ("Hi.", R.getX() + 84, R.getY() + R.getWidth(), 40, 40, J::centred, 36);
    boxed ("Safety Limiter", L.getX(), L.getY(), 300, 30, J::topLeft, 36);
    boxed ("Hold", L.getWidth(), L.getHeight(), 100, 20, J::topLeft, 28);
    boxed ("Rel.", L.getWidth() + 2 * K.getWidth(), L.getHeight(), 100, 20, J::topLeft, 28);
    boxed ("Range:", F.getWidth(), F.getHeight(), 100, 30, J::topLeft, 40);
    boxed ("Auto-Vexmore", A.getX(), A.getY(), 300, 45, J::centredLeft, 40);
    boxed ("Note on step", N.getX(), N.getY(), 195, 20, J::topLeft, 40);
    boxed ("Macros", M.getX() + M.getWidth() + O.getX(), M.getY() + M.getHeight() - O.getY(), W, 25, J::centredTop, 40);
    boxed ("Cutoff", U.getX(), U.getY(), W, 15, J::centredTop, 36);
    boxed ("Res.", U.getWidth(), U.getHeight(), 65, 20, J::topLeft, 36);
    boxed ("Drive", Dr.getX(), Dr.getY(), 85, 20, J::topLeft, 36);

    for (int k = 0; k < 4; ++k)
        boxed (juce::String (k + 1), M.getX() + M.getWidth() + k * G + 8, M.getY() + M.getHeight() + 16, 40, 40,
               J::centred, 30);

    boxed ("Delay", D.getX(), D.getY(), 80, 30, J::topLeft, 30);
    boxed ("Send", D.getWidth(), D.getHeight(), 80, 30, J::topLeft, 30);
    boxed ("Reverb", V.getX(), V.getY(), 80, 30, J::topLeft, 30);
    boxed ("Send", V.getWidth(), V.getHeight(), 80, 30, J::topLeft, 30);

    // Brackets under the filter-offset knob around "Lo.", "Med." and "Hi.".
    g.setColour (layout->getColour ("ColourUILines"));
    const auto X = (float) R.getX();
    const auto Y = (float) R.getY();
    const float lines[][4] { { X, Y, X, Y + 20 },
                             { X, Y + 20, X - 32, Y + 20 },
                             { X - 32, Y + 40, X - 32, Y + 20 },
                             { X + 32, Y - 3, X + 32, Y + 30 },
                             { X + 64, Y, X + 64, Y + 20 },
                             { X + 64, Y + 20, X + 96, Y + 20 },
                             { X + 96, Y + 20, X + 96, Y + 40 } };
    for (const auto& line : lines)
        g.drawLine (line[0], line[1], line[2], line[3], 2.0f);
}

void VexmoreEditor::drawListRuleLabels (juce::Graphics& g)
{
    // Drawn with their rows rather than into the panel, so a row the open step
    // editor hides takes its label with it instead of leaving a sliver above the editor.
    const auto& store = layout->getLayoutHelper();
    const auto Q = store.getPosition ("noteon_rules_position", { 85, 150, -70, 160 });
    const auto N = store.getPosition ("noteon_label_position", { 214, 250, 60, 0 });
    const auto side = panelSource.isValid() ? panelSource.getWidth() : plainPanelSide;
    if (side <= 0)
        return;

    const auto toWindow = (float) getWidth() / (float) side;
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (toWindow));
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (30.0f * toWindow) / toWindow));

    const char* listNames[] { "Samples :", "Amplitude :", "Pitch :", "Filter :", "Effects :" };
    for (int k = 0; k < 5; ++k)
        if (listRuleDropdowns[(size_t) k]->isVisible())
            g.drawText (listNames[k], Q.getX() + Q.getWidth(), Q.getY() + Q.getHeight() + k * N.getWidth(), 150, 30,
                        juce::Justification::centredRight, true);
}

void VexmoreEditor::paint (juce::Graphics& g)
{
    if (panelImage.getBounds() == getLocalBounds())
        g.drawImageAt (panelImage, 0, 0);
    else if (panelImage.isValid())
        g.drawImageAt (imageCache->getImage (panelImage, "bgImageComplex", getWidth(), getHeight()), 0, 0);
    drawListRuleLabels (g);

    g.setColour (juce::Colours::black.withAlpha (layout->getValue ("indicator_bg_alpha", 0.5f)));
    g.fillRect (juce::Rectangle<int> (sampleIndicator.getPosition(), effectIndicator.getBounds().getBottomRight()));

    g.setColour (juce::Colours::white);
    const auto lineY = (float) effectIndicator.getY() + 1.0f;
    g.drawLine (0.0f, lineY, (float) effectIndicator.getRight(), lineY, 1.0f);

    if (! std::exchange (framePainted, true))
        releasePendingPrompt();
}

void VexmoreEditor::updateSliderPopups()
{
    const std::pair<Attachment*, int> knobs[] {
        { gainAttachment.get(), 35 },          { filterOffsetAttachment.get(), 150 },
        { safetyLimitHoldAttachment.get(), 15 }, { safetyLimitReleaseAttachment.get(), 15 },
        { filterCutoffAttachment.get(), 40 },  { filterResAttachment.get(), 10 },
        { filterDriveAttachment.get(), 10 },   { delaySendAttachment.get(), 75 },
        { reverbSendAttachment.get(), 75 },    { macroAttachments[0].get(), 10 },
        { macroAttachments[1].get(), 10 },     { macroAttachments[2].get(), 10 },
        { macroAttachments[3].get(), 10 },
    };

    for (const auto& [attachment, n] : knobs)
    {
        auto& slider = *attachment->getSlider();
        qlw::UIKit::setPopupDisplayEnabled (slider, true, true, this, 2000, scaled (n), slider.getHeight() / 2);
    }

    lfoControls->updateSliderPopups();
}

void VexmoreEditor::showOpenStepEditor()
{
    const std::pair<vxm::EditorBase*, bool> editors[] { { &amplitudeEditor, controller.isEditingAmplitude() },
                                                        { &filterEditor, controller.isEditingFilter() },
                                                        { &pitchEditor, controller.isEditingPitch() } };
    for (const auto& [editor, open] : editors)
    {
        const auto wasVisible = editor->isVisible();
        editor->setVisible (open);
        // The editor ignored this broadcast while hidden: bring it up to date now.
        if (open && ! wasVisible)
            dynamic_cast<juce::ChangeListener*> (editor)->changeListenerCallback (&controller);
    }
}

void VexmoreEditor::updateListVisibility()
{
    const auto view = processor.getCurrentView();
    if (view < 0 || view > 4)
        return;

    auto allLists = lists();
    for (size_t k = 0; k < allLists.size(); ++k)
        allLists[k]->setVisible ((int) k == view);
}

void VexmoreEditor::refreshSkin()
{
    // Only a new skin makes the resized knob pictures of every window stale,
    // and may bring a new panel picture.
    imageCache->clear();
    panelSkin.clear();
    applySkin();
}

void VexmoreEditor::applySkin()
{
    const auto tableColour = layout->getColour ("ColourTableBG");
    getKitLookAndFeel().setColour (juce::ListBox::backgroundColourId, tableColour);
    for (auto* list : lists())
        list->setBackgroundColour (tableColour);

    lfoControls->setLightKnobs();

    const auto light = layout->getSwitch ("LightKnobs");
    for (auto* attachment : { macroAttachments[0].get(), macroAttachments[1].get(), macroAttachments[2].get(),
                              macroAttachments[3].get(), filterResAttachment.get(), filterDriveAttachment.get(),
                              reverbSendAttachment.get(), delaySendAttachment.get(),
                              safetyLimitHoldAttachment.get(), safetyLimitReleaseAttachment.get() })
        attachment->getSmallKnob()->setLight (light);
    for (auto* attachment : { filterCutoffAttachment.get(), gainAttachment.get() })
        attachment->getBigKnob()->setLight (light);
    delaySettings->setLightKnobs (light);
    reverbSettings->setLightKnobs (light);
    plateSettings->setLightKnobs (light);
    sampleEditor.setLightKnobs (light);
    sampleEditorExtras.setLightKnobs (light);

    presetsWidget->setColours (layout->getColour ("ColourWhite"), layout->getColour ("ColourBlack"),
                               layout->getColour ("ColourLFOBackground"));

    std::function<void (juce::Component&)> relayout = [&relayout] (juce::Component& component)
    {
        component.resized();
        component.repaint();
        for (auto* child : component.getChildren())
            relayout (*child);
    };
    relayout (*this);

    controller.sendChangeMessage();
}

//==============================================================================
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
    file.replaceWithText (juce::String (uiScale), false, false, "\r\n");
}

bool VexmoreEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Hidden files are never samples; a drop is taken whole or not at all.
    static const auto patterns = qlw::Utils::parseWildcardList ("*.wav;*.aif;*.aiff;*.ogg;*.flac;*.mp3");
    for (const auto& path : files)
        if (path.startsWith (".") || ! qlw::Utils::matchesAnyWildcard (patterns, path))
            return false;
    return true;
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

    juce::Array<juce::File> samples;
    for (const auto& path : files)
        samples.add (juce::File (path));
    controller.addSamples (samples);
}

void VexmoreEditor::timerCallback()
{
    // A host may show its window long after it made the editor.
    if (needsFocus)
        followKeyboard();

    if (pendingPrompt.isNotEmpty() && getPeer() == nullptr)
        releasePendingPrompt();

    auto& player = processor.getPlayer();
    auto allIndicators = indicators();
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

    auto skins = vxm::getContentFolder().getChildFile ("Skins").findChildFiles (
        juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    std::sort (skins.begin(), skins.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    themeNames.clear();
    juce::PopupMenu themes;
    const auto current = processor.getSkinName();
    for (const auto& skin : skins)
    {
        const auto id = firstThemeId + themeNames.size();
        themeNames.add (skin.getFileName());
        themes.addItem (skin.getFileName(), true, skin.getFileName() == current,
                        [this, id] { handleOptionsChoice (id); });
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
    // The processor's loader resolves "{{preset_location}}" after parsing, so a
    // folder whose name holds XML characters still loads, and it remembers the
    // folder above the file for the next chooser.
    if (file != juce::File() && loadPresetFile (file))
        presetsWidget->setPresetFromFile (file.getFileNameWithoutExtension());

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
    if (chosen != juce::File())
    {
        // Whatever the name, the preset lands in the folder the user chose.
        auto name = juce::File::createLegalFileName (chosen.getFileName()).trim();
        if (name.isEmpty() || name.containsOnly ("."))
            name = "Untitled";
        // The chooser adds no extension, and the bar and the Open dialog list only ".xml" files.
        if (! name.endsWith (".xml"))
            name += ".xml";
        auto file = chosen.getParentDirectory().getChildFile (name);

        if (processor.savePreset (file, exportWithSamples))
            presetsWidget->setPresetFromFile (file.getFileNameWithoutExtension());
    }

    processor.refreshUserPresets();
    presetsWidget->rebuildPresetList();
    presetsWidget->resetSaveButton();
}
