#pragma once

#include "engine/SampleCache.h"
#include "model/AmplitudeListState.h"
#include "model/ControllerHost.h"
#include "model/EffectListState.h"
#include "model/FilterListState.h"
#include "model/ModulationState.h"
#include "model/PitchListState.h"
#include "model/SampleEditorServices.h"
#include "model/SampleListState.h"
#include "model/SelectionModel.h"
#include "model/Undo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <set>
#include <utility>
#include <vector>

namespace vxm
{

/** The one way from the user interface into the document.

    Owns the six trees of the document, the undo manager every row edit goes
    through, the snapshot undo, the five list states and the modulation state,
    the selection, and a holder of the process-wide sample cache. Views call
    its operations (or those of the states it hands out); it decides which rows
    an edit reaches and leaves the writing and broadcasting of row edits to the
    states.

    Three change broadcasters, all asynchronous, so listeners read the current
    state rather than a history of events:
      - the Controller itself: selection, view, undo and marker changes;
      - navigationBroadcaster: row navigation (previous / next row, arrow keys);
      - uiEventBroadcaster: UI events with a code (getUIEvent).

    Lists are numbered by SelectionModel::ListType (0 samples, 1 amplitude,
    2 filter, 3 pitch, 4 effects) in every operation that takes a list. That is
    not the view number (0 samples, 1 amplitude, 2 pitch, 3 filter, 4 effects)
    nor the open-editor code (1 samples, 2 amplitude, 3 pitch, 4 filter).
    Rows are addressed by their position in the list.

    The selection follows the rows: when rows are inserted, removed or moved by
    anyone (the states' own row operations included), the selected positions
    shift so that they still name the rows the user picked; a removed row drops
    out of the selection.

    Message thread only, except the preview-step getters, which the player
    reads on the audio thread.
*/
class Controller : public juce::ChangeBroadcaster,
                   public juce::ChangeListener
{
public:
    using ListType = SelectionModel::ListType;

    /** Codes of uiEvent. A later event overwrites one not yet taken. */
    enum UIEvent
    {
        noEvent = 0,
        sampleEditorOpened = 1,
        amplitudeEditorOpened = 2,
        pitchEditorOpened = 3,
        filterEditorOpened = 4,
        showDelay = 5,
        showReverb = 6,
        showPlate = 7,
        closeSettingsPopup = 8,
        insertPanelOpened = 9,
        insertPanelClosed = 10
    };

    explicit Controller (ControllerHost* owner);
    ~Controller() override;

    //==============================================================================
    SampleListState& getSampleListState() noexcept { return sampleListState; }
    PitchListState& getPitchListState() noexcept { return pitchListState; }
    FilterListState& getFilterListState() noexcept { return filterListState; }
    EffectListState& getEffectListState() noexcept { return effectListState; }
    AmplitudeListState& getAmplitudeListState() noexcept { return amplitudeListState; }
    ModulationState& getModulationState() noexcept { return modulationState; }
    ListStateBase& getListState (ListType list);
    const ListStateBase& getListState (ListType list) const;

    const std::set<int>& getSelection() const noexcept { return selection.getIndices(); }
    Undo& getUndo() noexcept { return snapshotUndo; }
    /** The count of the document as it would be saved, which every edit of
        the lists goes through (see DocumentBudget). */
    DocumentBudget& getDocumentBudget() noexcept { return documentBudget; }
    float getUIScale() const;
    juce::String getSkinName() const;
    /** The plug-in that owns this Controller; the editor's menus find their window through it. */
    ControllerHost* getProcessor() const noexcept { return processor; }

    //==============================================================================
    // UI events
    void closeEditor();
    void editSampleRow (int index);
    void editAmplitudeRow (int index);
    void editPitchRow (int index);
    void editFilterRow (int index);
    bool isEditingSamples() const noexcept { return openEditor == 1; }
    bool isEditingAmplitude() const noexcept { return openEditor == 2; }
    bool isEditingPitch() const noexcept { return openEditor == 3; }
    bool isEditingFilter() const noexcept { return openEditor == 4; }

    void updateInsertPanel (int index);
    void hideInsertPanel();
    bool isInsertPanelShown() const noexcept { return insertPanelShown; }

    void showDelaySettings();
    void showReverbSettings();
    void showPlateSettings();
    void closeSettings();
    /** Each returns true once for its pending event and clears it. */
    bool takeShowDelaySettings();
    bool takeShowReverbSettings();
    bool takeShowPlateSettings();
    bool takeCloseSettings();

    /** The code of the last UI event still standing. */
    int getUIEvent() const noexcept { return uiEvent; }

    //==============================================================================
    // Selection
    void clearSelection();
    /** Selects the row (dropping a selection of another list) and opens that
        list's step editor; the effects list has none and leaves it as it is. */
    void selectRow (int index, ListType list, bool clearFirst);
    void deselectRow (int index, ListType list);
    void toggleRowSelection (int index, ListType list);
    bool isRowSelected (int index, ListType list) const;
    bool hasSingleSelection (ListType list) const;
    bool hasMultipleSelection (ListType list) const;
    int getSingleSelected (ListType list) const;
    ListType getSelectedListType() const;

    /** Move a single selected row up or down; the samples preview follows when it is on. */
    void selectPreviousRow();
    void selectNextRow();
    /** Delete, Up and Down on the single selected row; true when the key was used. */
    bool keyPressed (const juce::KeyPress& key);

    //==============================================================================
    // Preview steps: a row index the player plays instead of following its
    // rule, -1 for none. Read on the audio thread at every step.
    void setSamplePreviewStep (int index) { samplePreviewStep.store (index); }
    void setAmplitudePreviewStep (int index) { amplitudePreviewStep.store (index); }
    void setPitchPreviewStep (int index) { pitchPreviewStep.store (index); }
    void setFilterPreviewStep (int index) { filterPreviewStep.store (index); }
    void setEffectPreviewStep (int index) { effectPreviewStep.store (index); }
    int getSamplePreviewStep() const { return samplePreviewStep.load(); }
    int getAmplitudePreviewStep() const { return amplitudePreviewStep.load(); }
    int getPitchPreviewStep() const { return pitchPreviewStep.load(); }
    int getFilterPreviewStep() const { return filterPreviewStep.load(); }
    int getEffectPreviewStep() const { return effectPreviewStep.load(); }

    /** The list view shown, in view numbering; kept by the host. A step
        editor open for another list closes. */
    void setView (int view);
    int getView() const;

    //==============================================================================
    // Samples
    /** One samples row per file. On an empty document this also gives every
        other empty list a row and makes every list start at the first sample.
        Adds nothing when the document could not hold the rows (the budget
        says why). */
    void addSamples (const juce::Array<juce::File>& files);
    /** Asks the cache for the file of every row of a "SampleList" tree. */
    void requestSamples (const juce::ValueTree& sampleList);
    /** Cache broadcasts: marks the rows whose files failed with load_error. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Sample editor support
    /** Held weakly: once the editor is destroyed the Controller no longer sees it. */
    void setSampleEditor (SampleEditorServices* editor);
    SampleEditorServices* getSampleEditor() const { return sampleEditor.get(); }
    /** The single selected samples row with its sample's length and the frames
        one step covers; the default record when no single samples row is selected. */
    SampleRowData getSelectedSampleRow() const;
    /** The notes sounding at the end of the last audio block, in start order,
        for the sample editor's playheads. Copied from the engine's lock-free
        snapshot, so the audio thread never waits on it. */
    std::vector<NotePosition> getPlayingNotes() const;

    //==============================================================================
    // Undo
    bool canUndo() const;
    void undo();
    /** The document text from the host, as stored in the host state. */
    juce::String getStateAsText();
    /** Goes back to a document text, then marks the rows whose files failed again. */
    void restoreStateText (const juce::String& text);
    /** The text the snapshot undo compares and keeps: the document less the
        load-error marks, which come from the sample cache, not from the user. */
    juce::String getSnapshotText();
    static juce::String removeLoadErrorMarks (const juce::String& documentText);
    /** A whole document is about to replace the lists: its load becomes a
        transaction of its own. The undo manager keeps a bounded number of
        transactions, but never drops the open one, so loads with no edit
        between them (a host restoring state after state, presets browsed
        with the editor closed) would otherwise pile up in one without end. */
    void beginDocumentLoad() { undoManager.beginNewTransaction(); }
    /** What the loads and edits have recorded. Nothing is ever undone through
        it: the musician's undo is the snapshot history. */
    const juce::UndoManager& getUndoManager() const noexcept { return undoManager; }
    /** Raised by every change to the document: the list trees report their
        own; the host reports changes to what it keeps (macro names, the plate
        flag) and lets getDocumentWatcher listen to its parameters. */
    void noteDocumentChanged() noexcept { ++documentVersion; }
    juce::uint64 getDocumentVersion() const noexcept { return documentVersion.load(); }

    /** Raises the document version on every change it hears of. As a
        parameter listener it may be called on any thread, the audio thread
        among them: it only counts and sets flags.

        A parameter moved inside one of its gestures is the musician's edit
        (every control of the editor wraps its changes in one); any other move
        comes from the host (automation, its restores, its own controls) and
        is no edit for the undo history: it raises nothing here. */
    class DocumentWatcher : public juce::ValueTree::Listener,
                            public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit DocumentWatcher (Controller& owner) : controller (owner) {}

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { controller.noteDocumentChanged(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { controller.noteDocumentChanged(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { controller.noteDocumentChanged(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { controller.noteDocumentChanged(); }
        void valueTreeRedirected (juce::ValueTree&) override { controller.noteDocumentChanged(); }
        void parameterValueChanged (int index, float) override;
        void parameterGestureChanged (int index, bool gestureIsStarting) override;

        /** The parameters the musician changed since the last call; the call forgets them. */
        std::vector<int> takeMusicianChanges();

        static constexpr int maxParameters = 128;

    private:
        Controller& controller;
        std::array<std::atomic<bool>, maxParameters> inGesture {};
        std::array<std::atomic<bool>, maxParameters> changedByMusician {};
    };

    DocumentWatcher& getDocumentWatcher() noexcept { return documentWatcher; }

    juce::File getLastSampleFolder() const { return lastSampleFolder; }
    void setLastSampleFolder (const juce::File& folder) { lastSampleFolder = folder; }

    //==============================================================================
    // One row, by index. Getters accept -1 (no row) and give a fixed value then.
    double getSampleTune (int index) const;
    void setSampleTune (int index, double semitones);
    double getBpm (int index) const;
    void setBpm (int index, double bpm);
    void setBpmEnabled (int index, bool enabled);
    /** Takes the row's sample to be one beat and folds its tempo into 80 to 220 BPM. */
    void detectBpm (int index);
    double getFreeTime (int index) const;
    void setFreeTime (int index, double milliseconds);
    /** Positions are fractions of the whole sample, stored as frames. */
    void setSampleStart (int index, double position);
    void setSampleEnd (int index, double position);
    /** list: 1 samples, 2 amplitude; any other value reads 0 and writes nothing. */
    double getGain (int index, int list) const;
    void setGain (int index, int list, double decibels);
    double getPan (int index) const;
    void setPan (int index, double pan);
    bool getAmplitudeFixedLength (int index) const;
    void setAmplitudeFixedLength (int index, bool fixedLength);
    double getPitch (int index) const;
    void setPitch (int index, double noteNumber);
    double getPitchEnvAmount (int index) const;
    void setPitchEnvAmount (int index, double amount);
    double getFilterCutoff (int index) const;
    int getFilterType (int index) const;
    double getFilterEnvAmount (int index) const;
    void setFilterEnvAmount (int index, double amount);
    double getDelaySend (int index) const;
    double getReverbSend (int index) const;
    double getPlateSend (int index) const;
    void setDelaySend (int index, double percent);
    void setReverbSend (int index, double percent);
    void setPlateSend (int index, double percent);

    //==============================================================================
    // The selected rows: each selected row of the list when several are
    // selected, else the single selected row, else none.
    void setSelectedAmplitudeAttack (double time);
    void setSelectedAmplitudeHold (double time);
    void setSelectedAmplitudeDecay (double time);
    void setSelectedAmplitudeSustain (double level);
    void setSelectedAmplitudeRelease (double time);
    void setSelectedAmplitudeFixedLength (bool fixedLength);
    void setSelectedPan (double pan);
    /** list: 2 amplitude, 1 samples; any other value changes nothing. */
    void setSelectedGain (int list, double decibels);
    void setSelectedPitchAttack (double time);
    void setSelectedPitchHold (double time);
    void setSelectedPitchDecay (double time);
    void setSelectedPitchSustain (double level);
    void setSelectedPitchRelease (double time);
    void setSelectedPitchEnvAmount (double amount);
    void setSelectedPitchFixedLength (bool fixedLength);
    void setSelectedFilterAttack (double time);
    void setSelectedFilterHold (double time);
    void setSelectedFilterDecay (double time);
    void setSelectedFilterSustain (double level);
    void setSelectedFilterRelease (double time);
    void setSelectedFilterFixedLength (bool fixedLength);
    void setSelectedFilterCutoff (double cutoff);
    void setSelectedFilterResonance (double resonance);
    void setSelectedFilterEnvAmount (double amount);
    void setSelectedFilterType (int filterType);
    void setSelectedLoopEnabled (bool enabled);
    void setSelectedLoopLength (int frames);
    void setSelectedLoopFade (double fraction);
    void setSelectedSpeed (double factor);
    void setSelectedStretchDiv (double division);
    void setSelectedBpmEnabled (bool enabled);
    /** Several selected: each of them; otherwise the row at index, or with -1 the single selected row. */
    void setSelectedPlayMode (int mode, int index);
    /** Marker release on the single selected samples row; snap while Shift is held. */
    void setSelectedSampleStart (bool snap, double position);
    void setSelectedSampleEnd (bool snap, double position);

    /** Snaps a position (a fraction of a sample of numFrames at sampleRate) to
        the nearest line of a tempo grid: 0 bars of beatsPerBar beats, 1 beats,
        2 quarter beats. Anything it cannot place on a grid (a position outside
        0 to 1, no tempo, no rate, no frames, an unknown grid) comes back as it was. */
    static double snapToGrid (int gridMode, juce::int64 numFrames, double sampleRate,
                              int beatsPerBar, double position, double bpm);

    //==============================================================================
    // The selected rows when several are selected, otherwise every row of the list.
    void setTuneForSelectedOrAll (double semitones);
    void setBpmForSelectedOrAll (double bpm);
    void setFreeTimeForSelectedOrAll (double milliseconds);
    void setLengthForSelectedOrAll (int ticks);
    void setPitchForSelectedOrAll (double noteNumber);
    void setFollowRuleForSelectedOrAll (int rule, ListType list);
    void setStepChoiceForSelectedOrAll (int rowId, ListType list);
    void setRandomRangeForSelectedOrAll (const std::pair<int, int>& rowIds, ListType list);
    void setRandomChoicesForSelectedOrAll (const std::set<int>& rowIds, ListType list);
    void setColourForSelectedOrAll (int colour, ListType list);

    //==============================================================================
    // One value for the selection, read from the first selected row (the
    // smallest index), taken as a row of the list given.
    int getSelectedStepRepeat (ListType list) const;
    int getSelectedFollowRule (ListType list) const;
    bool selectedShareFollowRule (ListType list) const;
    std::set<int> getSelectedRandomChoices (ListType list) const;
    bool selectedShareRandomChoices (ListType list) const;
    /** 1 + the position of the row the step choice names; 0 when it names none. */
    int getSelectedStepChoice (ListType list) const;
    bool selectedShareStepChoice (ListType list) const;
    int getSelectedLength() const;
    bool selectedShareLength() const;
    int getSelectedPlayMode() const;
    bool selectedSharePlayMode() const;

    /** The single selected row's record, or the list's neutral record. */
    AmplitudeRowData getSelectedAmplitudeRow() const;
    PitchRowData getSelectedPitchRow() const;
    FilterRowData getSelectedFilterRow() const;

    //==============================================================================
    // Random choices clipboard
    void copyRandomChoices (int index, ListType list);
    /** Drops the ids the list no longer has, then writes the choices to the row
        (or to the selected-or-all rows). */
    void pasteRandomChoices (int index, bool toSelectedOrAll, ListType list);
    bool hasCopiedRandomChoices() const noexcept { return ! randomChoicesClipboard.empty(); }

    //==============================================================================
    // Row colours: 0 default, 1 red, 2 orange, 3 yellow, 4 green, 5 blue,
    // 6 indigo, 7 violet, 8 white.
    juce::Colour getRowColour (int index, ListType list) const;
    void setRowColour (int index, ListType list, int colour);
    static juce::String getRowColourKey (int colour);

    //==============================================================================
    // Adding and removing rows. Samples rows are added only by addSamples.
    void addAmplitudeRow (int insertIndex);
    void addPitchRow (int insertIndex);
    void addFilterRow (int insertIndex);
    void addEffectRow (int insertIndex);
    /** The samples list may become empty; the other lists keep at least one row. */
    void removeSampleRow (int index);
    void removeAmplitudeRow (int index);
    void removePitchRow (int index);
    void removeFilterRow (int index);
    void removeEffectRow (int index);
    void addModulationDestination();

    //==============================================================================
    juce::ChangeBroadcaster navigationBroadcaster;
    juce::ChangeBroadcaster uiEventBroadcaster;

private:
    /** Keeps the selected positions on the rows the user picked while rows are
        inserted, removed or moved underneath them. */
    class SelectionFollower : public juce::ValueTree::Listener
    {
    public:
        explicit SelectionFollower (Controller& owner) : controller (owner) {}

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    private:
        Controller& controller;
    };

    bool findListOfTree (const juce::ValueTree& tree, ListType& list) const;
    /** Maps every selected position of the list through the function; a
        position mapped to -1 leaves the selection. */
    template <typename PositionMap>
    void remapSelection (ListType list, PositionMap map);

    template <typename Setter>
    void forSelectedRows (ListType list, Setter setter);
    template <typename Setter>
    void forSelectedOrAll (ListType list, Setter setter);
    /** The first selected position, -1 for an empty selection. */
    int getFirstSelected() const;

    void setOpenEditorFor (ListType list);
    void setEditorEvent (int code, int index, ListType list);
    void moveSelectionBy (int delta, bool movePreview);
    void removeRowOf (ListType list, int index);
    void applyLoadErrors();
    /** Asks the sample cache for one row's sample; `silenceSample` is
        getSilenceSample(), looked up once for all the rows of a request. */
    void requestSample (const juce::String& path, const juce::File& silenceSample);

    /** The frames and file rate of a row's sample; both 0 until it has loaded. */
    std::pair<juce::int64, double> getLoadedSampleSize (int index) const;
    void setMarker (int index, double position, bool isStart);
    void setSelectedMarker (bool snap, double position, bool isStart);

    ControllerHost* processor = nullptr;
    std::set<int> randomChoicesClipboard;
    SelectionModel selection;
    juce::WeakReference<SampleEditorServices> sampleEditor;
    juce::File lastSampleFolder;
    int uiEvent = noEvent;
    int openEditor = 0;
    bool insertPanelShown = false;

    juce::ValueTree sampleListTree;
    juce::ValueTree pitchListTree;
    juce::ValueTree filterListTree;
    juce::ValueTree effectListTree;
    juce::ValueTree amplitudeListTree;
    juce::ValueTree modulationTree;

    // Parameter changes arrive from the host's thread as well: atomic.
    std::atomic<juce::uint64> documentVersion { 0 };
    // The newest snapshot text, and the document version it was written at.
    juce::String snapshotText;
    juce::uint64 snapshotTextVersion = 0;

    juce::UndoManager undoManager;
    Undo snapshotUndo;
    DocumentBudget documentBudget;

    SampleListState sampleListState;
    PitchListState pitchListState;
    FilterListState filterListState;
    EffectListState effectListState;
    AmplitudeListState amplitudeListState;
    ModulationState modulationState;

    juce::SharedResourcePointer<SampleCache> sampleCache;

    std::atomic<int> samplePreviewStep { -1 };
    std::atomic<int> amplitudePreviewStep { -1 };
    std::atomic<int> pitchPreviewStep { -1 };
    std::atomic<int> filterPreviewStep { -1 };
    std::atomic<int> effectPreviewStep { -1 };

    SelectionFollower selectionFollower { *this };
    DocumentWatcher documentWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Controller)
};

} // namespace vxm
