#pragma once

#include "qlw/laf/LeftPopupsLaF.h"
#include "qlw/laf/RightPopupsLaF.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/uikit/AudioProcessorEditorWithModals.h"
#include "qlw/uikit/ControlParameterAttachment.h"
#include "qlw/uikit/HoverTooltips.h"
#include "qlw/uikit/OptionsMenu.h"
#include "qlw/uikit/PauseWhileHidden.h"
#include "qlw/uikit/ParamListener.h"
#include "qlw/uikit/PresetsWidget.h"
#include "qlw/uikit/ResizedImageCache.h"
#include "qlw/uikit/ColumnLabel.h"
#include "qlw/utility/SharedTimer.h"
#include "ui/EditorHost.h"
#include "ui/editors/AmplitudeEditor.h"
#include "ui/editors/FilterEditor.h"
#include "ui/editors/PitchEditor.h"
#include "ui/lists/AmplitudeList.h"
#include "ui/lists/EffectList.h"
#include "ui/lists/FilterList.h"
#include "ui/lists/PitchList.h"
#include "ui/lists/SampleList.h"
#include "ui/modulation/LFOControls.h"
#include "ui/sample/SampleEditor.h"
#include "ui/sample/SampleEditorExtras.h"
#include "ui/shell/AddSamplesButton.h"
#include "ui/shell/ArpMode.h"
#include "ui/shell/ArpOctave.h"
#include "ui/shell/ContentWindow.h"
#include "ui/shell/EditButton.h"
#include "ui/shell/EditorDropShadow.h"
#include "ui/shell/FileDropOverlay.h"
#include "ui/shell/FilterMode.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/LadderEnvAmount.h"
#include "ui/shell/LadderEnvSource.h"
#include "ui/shell/ListIndicator.h"
#include "ui/shell/DelaySettingsPopup.h"
#include "ui/shell/LimiterLight.h"
#include "ui/shell/PlateSettingsPopup.h"
#include "ui/shell/PresetCatalogue.h"
#include "ui/shell/ReverbPlateSelector.h"
#include "ui/shell/ReverbSettingsPopup.h"
#include "ui/shell/Timing.h"
#include "ui/shell/UndoButton.h"
#include "ui/shell/ViewSelector.h"

#include <cmath>
#include <array>

class VexmoreAudioProcessor;

/** The plug-in window: every global control, the five step lists with their
    indicators, the step and sample editors, the LFO page and the shell widgets,
    laid out from the skin at the chosen UI scale. Message thread only. */
class VexmoreEditor : public qlw::Legacy::AudioProcessorEditorWithModals,
                      public juce::FileDragAndDropTarget,
                      public qlw::SharedTimer,
                      public juce::ChangeListener,
                      public juce::KeyListener
{
public:
    VexmoreEditor (vxm::EditorHost&, juce::AudioProcessorValueTreeState&, vxm::Controller&);
    ~VexmoreEditor() override;

    /** The factory preset files found when this editor was opened. */
    int getFactoryPresetCount() const noexcept { return factoryPresetCount; }

    /** Re-reads the current skin: colours, knob bodies, layout and panel. */
    void refreshSkin();
    /** The same without dropping the resized pictures, which other windows share:
        for a window opening on the skin already loaded. */
    void applySkin();

    /** Opens a preset file chosen in the preset chooser or the presets bar. */
    bool loadPresetFile (const juce::File& file);

    /** Writes the current UI scale as the size new windows open with. */
    void saveDefaultSize();

    /** The credits with this version, and the VST3 trademark line in the VST3 module only. */
    static juce::String getCreditsText (const juce::AudioProcessor& owner);

    /** The macro knobs stand this far apart, in units of the full size; each
        name under a knob keeps this gap from the next one's column. */
    static constexpr int macroSpacing = 85;
    static constexpr int macroNameGap = 8;

    void setUIScale (float scale);
    float getUIScale() const noexcept { return uiScale; }
    void updateSliderPopups();
    void updateListVisibility();
    /** Shows the step editor the Controller has open, hides the others. */
    void showOpenStepEditor();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** Whether the host's own window around this one is on screen: while it is
        not, nothing in the window ticks or paints. */
    void setHostWindowShowing (bool showing) { pauseWhileHidden.setHostWindowShowing (showing); }
    /** Keeps the plug-in's watcher of the host's window exactly as long as this window. */
    void setHostWindowWatcher (std::unique_ptr<juce::ComponentListener> watcher) { hostWindowWatcher = std::move (watcher); }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using qlw::Legacy::AudioProcessorEditorWithModals::keyPressed;
    /** Closes the settings popup when the click lands on the overlay around it. */
    void mouseUp (const juce::MouseEvent&) override;

    /** Shows the four macro names under their knobs. */
    void setMacros();

    /** The window's own options items: clearing the preview steps and the skins. */
    void addOptionsItems (juce::PopupMenu& menu);
    /** Saves the current preset as a plain file, or with its samples as a bundle. */
    void savePreset (bool exportWithSamples);
    /** The presets bar's two menu-and-file actions. */
    void openPresetAction();
    void savePresetAction();
    juce::PopupMenu getSaveMenu();

    /** The options button and the presets bar, as the window holds them. */
    using OptionsButton = qlw::Legacy::OptionsMenu<vxm::EditorHost, VexmoreEditor>;
    using PresetsBar = qlw::PresetsWidget<vxm::EditorHost, vxm::PresetCatalogue>;

    enum OptionsItemIds
    {
        clearPreviewStepsId = 100,
        setDefaultSkinId,
        firstThemeId = 200
    };
    void handleOptionsChoice (int id);

    /** The chooser in flight, for tests that finish it through its own completion. */
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }
    /** What the open and save choosers do with the file the user chose (empty: cancelled). */
    void presetOpened (const juce::File& file);
    void presetSaveChosen (const juce::File& file, bool exportWithSamples);
    /** The file the save chooser proposes: the preset name, made legal, in the user presets folder. */
    juce::File getProposedPresetFile() const;

    /** Change listener that forwards to a function (the undo history's dirty flag). */
    class OnListener : public juce::ChangeListener
    {
    public:
        std::function<void()> onChange;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
    };

    // Read by the tests and by the views that follow the window.
    qlw::UIKit::ControlParameterAttachment& getAttachment (const juce::String& parameterID) const;
    juce::Component& getChild (const juce::String& name);
    const juce::Image& getPanelImage() const noexcept { return panelImage; }
    /** The side of the skin's panel picture the panel shows, or 0 while it shows the plain panel. */
    int getPanelPictureSide() const noexcept { return panelPictureSide; }
    const juce::String& getPanelProblem() const noexcept { return panelProblem; }
    /** Where the plain panel says why the skin's picture was refused, as laid
        out (every line whole); empty when it says nothing. */
    juce::Rectangle<int> getPanelProblemBounds() const noexcept { return panelProblemBounds; }
    const vxm::ListBase& getList (int view) const;
    const vxm::ListIndicator& getIndicator (int view) const;

private:
    /** Carries parameter changes from any thread to the message thread, where
        the knobs they enable are touched. */
    class EnablementUpdate : public juce::AsyncUpdater
    {
    public:
        std::function<void()> onUpdate;
        void handleAsyncUpdate() override;
    };

    /** Counts this window in the undo history as open, or no longer. */
    void followUndo (bool open);
    /** Shows the factory-content window in the dialog once the window has drawn
        its first frame on screen. */
    void postContentPrompt (const juce::String& title);
    void releasePendingPrompt();
    /** Whether the window is on screen: in a window of its own that shows, and
        not hidden by the host around it. */
    bool isOnScreen() const;
    /** Says in the dialog why a preset was not loaded or saved. */
    void showPresetProblem (const juce::String& title, const juce::String& problem);
    void buildParameterControls();
    void tuneKnob (qlw::UIKit::ControlParameterAttachment&, double startDegrees, double endDegrees, int markers,
                   int style);
    void followFilterType();
    void followSafetyLimit();
    void followSizeGiven();
    /** Listens for keys on the window's top component, whichever it is now,
        and takes the keyboard the first time the window shows. */
    void followKeyboard();
    void layoutComplex();
    void loadPanelImage();
    void drawPanelProblem (juce::Graphics& g, juce::Colour background);
    void drawStaticLabels();
    void drawListRuleLabels (juce::Graphics& g);
    /** The side of the panel's own pixels, in which the labels are placed. */
    int getPanelSide() const noexcept;
    std::vector<juce::Slider*> popupKnobs (bool leftPopups) const;
    std::array<vxm::ListBase*, 5> lists();
    std::array<vxm::ListIndicator*, 5> indicators();
    std::array<vxm::ListStateBase*, 5> listStates();
    void showSettingsPopup (juce::Component& popup, int width, int height);
    void closeSettings();
    int scaled (double value) const noexcept { return qlw::LayoutHelper::toPixels (std::trunc (value * uiScale)); }

    int factoryPresetCount = 0;
    qlw::LeftPopupsLaF leftPopupsLaF;
    qlw::RightPopupsLaF rightPopupsLaF;
    vxm::EditorHost& processor;
    std::unique_ptr<qlw::UIKit::ControlParameterAttachment> gainAttachment, filterOffsetAttachment,
        filterRangeAttachment, safetyLimitAttachment, safetyLimitHoldAttachment, safetyLimitReleaseAttachment;
    vxm::LimiterLight limiterLight;
    std::unique_ptr<vxm::FilterMode> filterMode;
    std::unique_ptr<qlw::UIKit::ControlParameterAttachment> filterCutoffAttachment, filterResAttachment,
        filterDriveAttachment;
    std::unique_ptr<vxm::Timing> timing;
    std::array<std::unique_ptr<vxm::FollowRuleDropdown>, 5> listRuleDropdowns;
    std::unique_ptr<vxm::ArpMode> arpMode;
    std::unique_ptr<vxm::ArpOctave> arpOctave;
    std::unique_ptr<vxm::LFOControls> lfoControls;
    std::array<std::unique_ptr<qlw::UIKit::ControlParameterAttachment>, 4> macroAttachments;
    std::unique_ptr<qlw::UIKit::ControlParameterAttachment> delaySendAttachment, reverbSendAttachment,
        plateSendAttachment;
    OptionsButton optionsMenu;
    std::unique_ptr<PresetsBar> presetsWidget;
    std::unique_ptr<vxm::EditButton> delayEditButton, reverbEditButton;
    vxm::ReverbPlateSelector reverbPlateSelector;
    std::unique_ptr<vxm::DelaySettingsPopup> delaySettings;
    std::unique_ptr<vxm::ReverbSettingsPopup> reverbSettings;
    std::unique_ptr<vxm::PlateSettingsPopup> plateSettings;
    std::unique_ptr<qlw::UIKit::ControlParameterAttachment> autoVexmoreAttachment;
    std::unique_ptr<vxm::LadderEnvSource> ladderEnvSource;
    std::unique_ptr<vxm::LadderEnvAmount> ladderEnvAmount;
    juce::DropShadowEffect popupShadow;
    qlw::HoverTooltips tooltips { *this, 700 };
    juce::SharedResourcePointer<qlw::UIKit::ResizedImageCache> imageCache;
    juce::Image panelImage;
    std::array<qlw::ColumnLabel, 4> macroLabels;
    juce::Component settingsOverlay;
    bool needsFocus = true;
    // The content prompt waiting for the first frame on screen, and whether that has been drawn.
    juce::String pendingPrompt;
    bool framePainted = false;
    // The component the key listener is on; it may go before the editor does.
    juce::Component::SafePointer<juce::Component> keyTarget;
    float uiScale = 0.666f;
    // The factory preset catalogue the presets bar reads.
    vxm::PresetCatalogue factoryCatalogue;
    vxm::Controller& controller;
    vxm::SampleEditor sampleEditor;
    vxm::SampleEditorExtras sampleEditorExtras;
    vxm::AmplitudeEditor amplitudeEditor;
    vxm::PitchEditor pitchEditor;
    vxm::FilterEditor filterEditor;
    vxm::EditorDropShadow editorShadow;
    vxm::SampleList sampleList;
    vxm::ListIndicator sampleIndicator;
    vxm::AmplitudeList amplitudeList;
    vxm::ListIndicator amplitudeIndicator;
    vxm::PitchList pitchList;
    vxm::ListIndicator pitchIndicator;
    vxm::FilterList filterList;
    vxm::ListIndicator filterIndicator;
    vxm::EffectList effectList;
    vxm::ListIndicator effectIndicator;
    vxm::UndoButton undoButton;
    vxm::FileDropOverlay fileDropOverlay;
    vxm::AddSamplesButton addSamplesButton;
    vxm::ViewSelector viewSelector;
    std::unique_ptr<juce::FileChooser> fileChooser;
    qlw::Utils::ParamListener filterTypeListener, safetyLimitListener;
    OnListener undoListener;
    vxm::ContentWindow contentWindow;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    // Last values the parameter listeners saw, for the message thread to apply.
    std::atomic<bool> filterOn { false }, limiterOn { false };
    EnablementUpdate enablementUpdate;
    // The side of the panel picture as read from disk (0: the plain panel), and
    // the skin, scale and size the panel was made for.
    int panelPictureSide = 0;
    juce::String panelSkin;
    // Why the skin's panel picture was refused, shown on the plain panel.
    juce::String panelProblem;
    juce::Rectangle<int> panelProblemBounds;
    // The skin folder names the last options menu offered, in item order.
    juce::StringArray themeNames;

    // Whether this window counts as open in the undo history: a window the
    // host keeps off screen does not.
    bool countedOpenByUndo = false;

    // Last, so they stop watching before anything they would pause goes.
    qlw::PauseWhileHidden pauseWhileHidden { *this };
    std::unique_ptr<juce::ComponentListener> hostWindowWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexmoreEditor)
};
