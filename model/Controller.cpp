#include "model/Controller.h"

// Only for the engine's note record the playheads are handed; nothing of the
// player itself is used here.
#include "model/NotePosition.h"

#include "plugin/VexmoreShared.h"

#include <cmath>
#include <functional>
#include <limits>

namespace vxm
{

Controller::Controller (ControllerHost* owner)
    : processor (owner),
      lastSampleFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
      sampleListTree (IDs::SampleList),
      pitchListTree (IDs::PitchList),
      filterListTree (IDs::FilterList),
      effectListTree (IDs::EffectList),
      amplitudeListTree (IDs::AmplitudeList),
      modulationTree (IDs::Modulation),
      undoManager (30000, 30),
      snapshotUndo ([this] { return getSnapshotText(); },
            [this] (const juce::String& text) { restoreStateText (text); },
            [this] { return getDocumentVersion(); },
            Undo::Parameters {
                [this] { return processor->getParameterValues(); },
                [this] { return documentWatcher.takeMusicianChanges(); },
                [this] (int index, float value) { processor->setParameterAsMusician (index, value); } }),
      sampleListState (sampleListTree, &undoManager),
      pitchListState (pitchListTree, &undoManager),
      filterListState (filterListTree, &undoManager),
      effectListState (effectListTree, &undoManager),
      amplitudeListState (amplitudeListTree, &undoManager),
      modulationState (modulationTree, &undoManager)
{
    sampleCache->addChangeListener (this);

    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree })
        tree->addListener (&selectionFollower);

    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree, &modulationTree })
        tree->addListener (&documentWatcher);
}

Controller::~Controller()
{
    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree, &modulationTree })
        tree->removeListener (&documentWatcher);

    for (auto* tree : { &sampleListTree, &amplitudeListTree, &filterListTree, &pitchListTree, &effectListTree })
        tree->removeListener (&selectionFollower);

    sampleCache->removeChangeListener (this);
}

ListStateBase& Controller::getListState (ListType list)
{
    return const_cast<ListStateBase&> (std::as_const (*this).getListState (list));
}

const ListStateBase& Controller::getListState (ListType list) const
{
    switch (list)
    {
        case SelectionModel::samples:   return sampleListState;
        case SelectionModel::amplitude: return amplitudeListState;
        case SelectionModel::filter:    return filterListState;
        case SelectionModel::pitch:     return pitchListState;
        case SelectionModel::effects:   return effectListState;
    }

    jassertfalse; // not a list
    return sampleListState;
}

float Controller::getUIScale() const
{
    return processor->getUiScale();
}

juce::String Controller::getSkinName() const
{
    return processor->getSkinName();
}

//==============================================================================
void Controller::closeEditor()
{
    uiEvent = noEvent;
    openEditor = 0;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::setEditorEvent (int code, int index, ListType list)
{
    uiEvent = code;
    openEditor = code;
    selection.select (index, list);
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::editSampleRow (int index)    { setEditorEvent (sampleEditorOpened, index, SelectionModel::samples); }
void Controller::editAmplitudeRow (int index) { setEditorEvent (amplitudeEditorOpened, index, SelectionModel::amplitude); }
void Controller::editPitchRow (int index)     { setEditorEvent (pitchEditorOpened, index, SelectionModel::pitch); }
void Controller::editFilterRow (int index)    { setEditorEvent (filterEditorOpened, index, SelectionModel::filter); }

void Controller::updateInsertPanel (int index)
{
    if (sampleListState.getInsertType (index) != 0)
    {
        insertPanelShown = true;

        // The sample editor calls this on every refresh: only a change is news.
        if (uiEvent != insertPanelOpened)
            uiEventBroadcaster.sendChangeMessage();

        uiEvent = insertPanelOpened;
        return;
    }

    if (insertPanelShown)
    {
        insertPanelShown = false;
        uiEvent = insertPanelClosed;
        uiEventBroadcaster.sendChangeMessage();
    }
}

void Controller::hideInsertPanel()
{
    insertPanelShown = false;
    uiEvent = insertPanelClosed;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showDelaySettings()
{
    uiEvent = showDelay;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showReverbSettings()
{
    // One send slot edits either reverb; the host remembers which one.
    uiEvent = processor->isEditingPlate() ? showPlate : showReverb;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::showPlateSettings()
{
    uiEvent = showPlate;
    uiEventBroadcaster.sendChangeMessage();
}

void Controller::closeSettings()
{
    uiEvent = closeSettingsPopup;
    uiEventBroadcaster.sendChangeMessage();
}

namespace
{
bool takeEvent (int& uiEvent, int code)
{
    if (uiEvent != code)
        return false;

    uiEvent = 0;
    return true;
}
} // namespace

bool Controller::takeShowDelaySettings()  { return takeEvent (uiEvent, showDelay); }
bool Controller::takeShowReverbSettings() { return takeEvent (uiEvent, showReverb); }
bool Controller::takeShowPlateSettings()  { return takeEvent (uiEvent, showPlate); }
bool Controller::takeCloseSettings()      { return takeEvent (uiEvent, closeSettingsPopup); }

//==============================================================================
void Controller::clearSelection()
{
    selection.clear();
}

void Controller::setOpenEditorFor (ListType list)
{
    switch (list)
    {
        case SelectionModel::samples:   openEditor = 1; break;
        case SelectionModel::amplitude: openEditor = 2; break;
        case SelectionModel::pitch:     openEditor = 3; break;
        case SelectionModel::filter:    openEditor = 4; break;
        case SelectionModel::effects:   break; // has no step editor
    }
}

void Controller::selectRow (int index, ListType list, bool clearFirst)
{
    if (clearFirst)
        selection.clear();

    selection.select (index, list);
    setOpenEditorFor (list);

    uiEventBroadcaster.sendChangeMessage();
    sendChangeMessage();
}

void Controller::deselectRow (int index, ListType list)
{
    selection.deselect (index, list);
    sendChangeMessage();
}

void Controller::toggleRowSelection (int index, ListType list)
{
    if (selection.isSelected (index, list))
        selection.deselect (index, list);
    else
        selection.select (index, list);

    sendChangeMessage();
}

bool Controller::isRowSelected (int index, ListType list) const { return selection.isSelected (index, list); }
bool Controller::hasSingleSelection (ListType list) const       { return selection.getSingle (list) != -1; }
bool Controller::hasMultipleSelection (ListType list) const     { return selection.hasMultiple (list); }
int Controller::getSingleSelected (ListType list) const         { return selection.getSingle (list); }
Controller::ListType Controller::getSelectedListType() const    { return selection.getListType(); }

void Controller::moveSelectionBy (int delta, bool movePreview)
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);
    const int target = index + delta;

    deselectRow (index, list);
    selectRow (target, list, false);

    // The samples preview follows the selection whichever list is navigated:
    // it is the row the user is auditioning.
    if (movePreview && samplePreviewStep.load() != -1)
        samplePreviewStep.store (target);

    navigationBroadcaster.sendChangeMessage();
}

void Controller::selectPreviousRow()
{
    const int index = selection.getSingle (selection.getListType());

    if (index > 0)
        moveSelectionBy (-1, true);
}

void Controller::selectNextRow()
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);

    if (index != -1 && index < getListState (list).getNumRows() - 1)
        moveSelectionBy (1, true);
}

bool Controller::keyPressed (const juce::KeyPress& key)
{
    const auto list = selection.getListType();
    const int index = selection.getSingle (list);
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey)
    {
        if (index == -1)
            return false;

        removeRowOf (list, index);
        return true;
    }

    if (code == juce::KeyPress::upKey)
    {
        if (index <= 0)
            return false;

        moveSelectionBy (-1, false);
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        if (index == -1 || index >= getListState (list).getNumRows() - 1)
            return false;

        moveSelectionBy (1, false);
        return true;
    }

    return false;
}

//==============================================================================
void Controller::setView (int view)
{
    processor->setCurrentView (view);
    sendChangeMessage();
}

int Controller::getView() const
{
    return processor->getCurrentView();
}

//==============================================================================
void Controller::addSamples (const juce::Array<juce::File>& files)
{
    // A drop whose files were all refused would otherwise still set up a start rule naming no row.
    if (files.isEmpty())
        return;

    const bool wasEmpty = sampleListState.getNumRows() == 0;

    if (wasEmpty)
    {
        if (amplitudeListState.getNumRows() == 0) amplitudeListState.addRow (-1);
        if (pitchListState.getNumRows() == 0)     pitchListState.addRow (-1);
        if (filterListState.getNumRows() == 0)    filterListState.addRow (-1);
        if (effectListState.getNumRows() == 0)    effectListState.addRow (-1);
    }

    sampleListState.addFiles (files);

    if (wasEmpty)
    {
        // A fresh document starts every list at the first sample's row.
        const int firstRowId = sampleListState.getRowId (0);

        for (auto* list : { static_cast<ListStateBase*> (&sampleListState), static_cast<ListStateBase*> (&pitchListState),
                            static_cast<ListStateBase*> (&amplitudeListState), static_cast<ListStateBase*> (&filterListState),
                            static_cast<ListStateBase*> (&effectListState) })
        {
            list->setFollowRule (-1, 2);
            list->setStepChoice (-1, firstRowId);
        }
    }

    // The rows exist before their data; the player and the views wait for it to be ready.
    for (const auto& file : files)
        sampleCache->loadFile (file.getFullPathName());
}

void Controller::requestSamples (const juce::ValueTree& sampleList)
{
    for (const auto& row : sampleList)
        sampleCache->loadFile (row.getProperty (IDs::filename).toString());
}

void Controller::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &sampleCache.get() && sampleCache->hasLoadError())
        applyLoadErrors();
}

void Controller::applyLoadErrors()
{
    // The cache keeps every id that ever failed, so this re-applies the whole set.
    sampleListState.setLoadErrors (sampleCache->takeFailedIds());
}

//==============================================================================
void Controller::setSampleEditor (SampleEditorServices* editor)
{
    sampleEditor = editor;
}

std::pair<juce::int64, double> Controller::getLoadedSampleSize (int index) const
{
    // Until the loader has finished, the buffer belongs to the loader thread.
    const auto data = sampleCache->getAudioData (sampleListState.getSampleId (index));

    if (data == nullptr || ! data->ready.load (std::memory_order_acquire))
        return { 0, 0.0 };

    return { (juce::int64) data->buffer.getNumSamples(), (double) data->sampleRate };
}

std::vector<NotePosition> ControllerHost::getPlayingNotes()
{
    return {};
}

std::vector<NotePosition> Controller::getPlayingNotes() const
{
    return processor != nullptr ? processor->getPlayingNotes() : std::vector<NotePosition>();
}

SampleRowData Controller::getSelectedSampleRow() const
{
    SampleRowData record;
    const int index = selection.getSingle (SelectionModel::samples);

    if (index == -1)
        return record;

    // A row whose file was never requested, or has not loaded yet, reads as a sample of no frames.
    const auto [numFrames, fileRate] = getLoadedSampleSize (index);
    record.sampleLengthFrames = numFrames;
    record.sampleEnd = numFrames;
    sampleListState.getRowData (index, record);

    const double hostRate = processor->getHostSampleRate();

    if (hostRate > 0.0 && fileRate > 0.0)
    {
        const double frames = record.length * processor->getTickLengthSamples() * (fileRate / hostRate);

        if (std::isfinite (frames))
            record.stepLengthFrames = (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                                          (double) std::numeric_limits<int>::max(),
                                                          frames);
    }

    return record;
}

//==============================================================================
bool Controller::canUndo() const
{
    return snapshotUndo.canUndo();
}

void Controller::undo()
{
    snapshotUndo.undo();
    sendChangeMessage();
}

juce::String Controller::getStateAsText()
{
    return processor->getStateAsText();
}

void Controller::restoreStateText (const juce::String& text)
{
    processor->restoreStateText (text);

    // The snapshot carried no load-error marks; the rows came back without them.
    if (sampleCache->hasLoadError())
        applyLoadErrors();
}

juce::String Controller::getSnapshotText()
{
    return removeLoadErrorMarks (processor->getStateTextWithoutParameters());
}

void Controller::DocumentWatcher::parameterValueChanged (int index, float)
{
    if (index < 0 || index >= maxParameters)
    {
        controller.noteDocumentChanged();
        return;
    }

    if (! inGesture[(size_t) index].load())
        return;

    changedByMusician[(size_t) index] = true;
    controller.noteDocumentChanged();
}

void Controller::DocumentWatcher::parameterGestureChanged (int index, bool gestureIsStarting)
{
    if (index >= 0 && index < maxParameters)
        inGesture[(size_t) index] = gestureIsStarting;
}

std::vector<int> Controller::DocumentWatcher::takeMusicianChanges()
{
    std::vector<int> changed;
    for (int index = 0; index < maxParameters; ++index)
        if (changedByMusician[(size_t) index].exchange (false))
            changed.push_back (index);
    return changed;
}

juce::String Controller::removeLoadErrorMarks (const juce::String& documentText)
{
    // Removed from the parsed document, not from the text: the writer wraps long
    // lines, so cutting an attribute out of the text would leave the rest of the
    // line laid out differently from a document that never had it. A text
    // without marks is already in the writer's layout: it is kept as it is,
    // which spares the snapshot of a large document a second parse and write.
    if (! documentText.contains (IDs::load_error.toString()))
        return documentText;

    auto document = juce::parseXML (documentText);

    if (document == nullptr)
        return documentText;

    std::function<void (juce::XmlElement&)> strip = [&] (juce::XmlElement& element)
    {
        element.removeAttribute (IDs::load_error);

        for (auto* child : element.getChildIterator())
            strip (*child);
    };

    strip (*document);
    return document->toString();
}

//==============================================================================
double Controller::getSampleTune (int index) const { return index == -1 ? 0.0 : sampleListState.getTune (index); }
void Controller::setSampleTune (int index, double semitones) { sampleListState.setTune (index, semitones); }
double Controller::getBpm (int index) const { return index == -1 ? 145.0 : sampleListState.getBpm (index); }
void Controller::setBpm (int index, double bpm) { sampleListState.setBpm (index, bpm); }
void Controller::setBpmEnabled (int index, bool enabled) { sampleListState.setBpmEnabled (index, enabled); }

void Controller::detectBpm (int index)
{
    const auto [numFrames, fileRate] = getLoadedSampleSize (index);

    // A sample of no frames has no length to take a tempo from.
    if (numFrames <= 0 || fileRate <= 0.0)
        return;

    const double duration = (double) numFrames / fileRate;
    double bpm = 60.0 / duration;

    while (bpm > 220.0)
        bpm *= 0.5;

    while (bpm < 80.0)
        bpm *= 2.0;

    sampleListState.setBpm (index, bpm);
}

double Controller::getFreeTime (int index) const { return index == -1 ? 50.0 : sampleListState.getFreeTime (index); }
void Controller::setFreeTime (int index, double milliseconds) { sampleListState.setFreeTime (index, milliseconds); }

void Controller::setMarker (int index, double position, bool isStart)
{
    const auto frame = (juce::int64) (juce::jlimit (0.0, 1.0, position) * (double) getLoadedSampleSize (index).first);

    if (isStart)
        sampleListState.setSampleStart (index, frame);
    else
        sampleListState.setSampleEnd (index, frame);
}

void Controller::setSampleStart (int index, double position)
{
    setMarker (index, position, true);
    sendChangeMessage();
}

void Controller::setSampleEnd (int index, double position)
{
    setMarker (index, position, false);
    sendChangeMessage();
}

double Controller::getGain (int index, int list) const
{
    if (index == -1)
        return 0.0;

    if (list == 1)
        return sampleListState.getGain (index);

    if (list == 2)
        return amplitudeListState.getGain (index);

    return 0.0;
}

void Controller::setGain (int index, int list, double decibels)
{
    if (list == 1)
        sampleListState.setGain (index, decibels);
    else if (list == 2)
        amplitudeListState.setGain (index, decibels);
}

double Controller::getPan (int index) const
{
    if (index == -1)
        return 0.0;

    AmplitudeRowData data;
    amplitudeListState.getRowData (index, data);
    return data.pan;
}

void Controller::setPan (int index, double pan) { amplitudeListState.setPan (index, pan); }
bool Controller::getAmplitudeFixedLength (int index) const { return amplitudeListState.getFixedLength (index); }
void Controller::setAmplitudeFixedLength (int index, bool fixedLength) { amplitudeListState.setFixedLength (index, fixedLength); }

double Controller::getPitch (int index) const
{
    // A cell bound to no row shows the first row's pitch.
    PitchRowData data;
    pitchListState.getRowData (index == -1 ? 0 : index, data);
    return data.pitch;
}

void Controller::setPitch (int index, double noteNumber) { pitchListState.setPitch (index, noteNumber); }
double Controller::getPitchEnvAmount (int index) const { return pitchListState.getEnvAmount (index); }
void Controller::setPitchEnvAmount (int index, double amount) { pitchListState.setPitchEnvAmount (index, amount); }
double Controller::getFilterCutoff (int index) const { return index == -1 ? 1270.0 : filterListState.getCutoff (index); }
int Controller::getFilterType (int index) const { return index == -1 ? 0 : filterListState.getFilterType (index); }
double Controller::getFilterEnvAmount (int index) const { return filterListState.getEnvAmount (index); }
void Controller::setFilterEnvAmount (int index, double amount) { filterListState.setFilterEnvAmount (index, amount); }

namespace
{
EffectRowData readEffectRow (const EffectListState& state, int index)
{
    EffectRowData data;

    if (index != -1)
        state.getRowData (index, data);

    return data;
}
} // namespace

double Controller::getDelaySend (int index) const { return readEffectRow (effectListState, index).delaySend; }
double Controller::getReverbSend (int index) const { return readEffectRow (effectListState, index).reverbSend; }
double Controller::getPlateSend (int index) const { return readEffectRow (effectListState, index).plateSend; }
void Controller::setDelaySend (int index, double percent) { effectListState.setDelaySend (index, percent); }
void Controller::setReverbSend (int index, double percent) { effectListState.setReverbSend (index, percent); }
void Controller::setPlateSend (int index, double percent) { effectListState.setPlateSend (index, percent); }

//==============================================================================
template <typename Setter>
void Controller::forSelectedRows (ListType list, Setter setter)
{
    if (selection.hasMultiple (list))
    {
        // A copy: a setter's broadcast must not see the set change under the loop.
        const auto indices = selection.getIndices();

        for (const int index : indices)
            setter (index);
    }
    else if (const int single = selection.getSingle (list); single != -1)
    {
        setter (single);
    }
}

template <typename Setter>
void Controller::forSelectedOrAll (ListType list, Setter setter)
{
    if (selection.hasMultiple (list))
    {
        const auto indices = selection.getIndices();

        for (const int index : indices)
            setter (index);

        return;
    }

    const int numRows = getListState (list).getNumRows();

    for (int index = 0; index < numRows; ++index)
        setter (index);
}

void Controller::setSelectedAmplitudeAttack (double time)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setAttack (i, time); });
}

void Controller::setSelectedAmplitudeHold (double time)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setHold (i, time); });
}

void Controller::setSelectedAmplitudeDecay (double time)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setDecay (i, time); });
}

void Controller::setSelectedAmplitudeSustain (double level)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setSustain (i, level); });
}

void Controller::setSelectedAmplitudeRelease (double time)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setRelease (i, time); });
}

void Controller::setSelectedAmplitudeFixedLength (bool fixedLength)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setFixedLength (i, fixedLength); });
}

void Controller::setSelectedPan (double pan)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setPan (i, pan); });
}

void Controller::setSelectedGain (int list, double decibels)
{
    if (list == 2)
        forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setGain (i, decibels); });
    else if (list == 1)
        forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setGain (i, decibels); });
}

void Controller::setSelectedPitchAttack (double time)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setAttack (i, time); });
}

void Controller::setSelectedPitchHold (double time)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setHold (i, time); });
}

void Controller::setSelectedPitchDecay (double time)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setDecay (i, time); });
}

void Controller::setSelectedPitchSustain (double level)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setSustain (i, level); });
}

void Controller::setSelectedPitchRelease (double time)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setRelease (i, time); });
}

void Controller::setSelectedPitchEnvAmount (double amount)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setEnvAmount (i, amount); });
}

void Controller::setSelectedPitchFixedLength (bool fixedLength)
{
    forSelectedRows (SelectionModel::pitch, [&] (int i) { pitchListState.setFixedLength (i, fixedLength); });
}

void Controller::setSelectedFilterAttack (double time)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setAttack (i, time); });
}

void Controller::setSelectedFilterHold (double time)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setHold (i, time); });
}

void Controller::setSelectedFilterDecay (double time)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setDecay (i, time); });
}

void Controller::setSelectedFilterSustain (double level)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setSustain (i, level); });
}

void Controller::setSelectedFilterRelease (double time)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setRelease (i, time); });
}

void Controller::setSelectedFilterFixedLength (bool fixedLength)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setFixedLength (i, fixedLength); });
}

void Controller::setSelectedFilterCutoff (double cutoff)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setCutoff (i, cutoff); });
}

void Controller::setSelectedFilterResonance (double resonance)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setResonance (i, resonance); });
}

void Controller::setSelectedFilterEnvAmount (double amount)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setEnvAmount (i, amount); });
}

void Controller::setSelectedFilterType (int filterType)
{
    forSelectedRows (SelectionModel::filter, [&] (int i) { filterListState.setFilterType (i, filterType); });
}

void Controller::setSelectedLoopEnabled (bool enabled)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setLoopEnabled (i, enabled); });
}

void Controller::setSelectedLoopLength (int frames)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setLoopLength (i, frames); });
}

void Controller::setSelectedLoopFade (double fraction)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setLoopFade (i, fraction); });
}

void Controller::setSelectedSpeed (double factor)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setSpeed (i, factor); });
}

void Controller::setSelectedStretchDiv (double division)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setStretchDiv (i, division); });
}

void Controller::setSelectedBpmEnabled (bool enabled)
{
    forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setBpmEnabled (i, enabled); });
}

void Controller::setSelectedPlayMode (int mode, int index)
{
    if (selection.hasMultiple (SelectionModel::samples))
    {
        forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setPlayMode (i, mode); });
        return;
    }

    // The play-mode cell of a row names its own row; the sample editor passes -1.
    const int target = index != -1 ? index : selection.getSingle (SelectionModel::samples);

    if (target != -1)
        sampleListState.setPlayMode (target, mode);
}

void Controller::setSelectedMarker (bool snap, double position, bool isStart)
{
    const int index = selection.getSingle (SelectionModel::samples);

    if (index == -1)
        return;

    auto* editor = sampleEditor.get();
    const bool snapping = snap && editor != nullptr;

    if (snapping)
    {
        const auto [numFrames, fileRate] = getLoadedSampleSize (index);
        // The grid follows the row's tempo whether or not its tempo sync is on.
        position = snapToGrid (editor->getGridMode(), numFrames, fileRate, 4, position, sampleListState.getBpm (index));
    }

    setMarker (index, position, isStart);

    if (snapping)
        editor->updateMarkers();

    sendChangeMessage();
}

void Controller::setSelectedSampleStart (bool snap, double position) { setSelectedMarker (snap, position, true); }
void Controller::setSelectedSampleEnd (bool snap, double position)   { setSelectedMarker (snap, position, false); }

double Controller::snapToGrid (int gridMode, juce::int64 numFrames, double sampleRate,
                               int beatsPerBar, double position, double bpm)
{
    if (! (position >= 0.0 && position <= 1.0) || ! (bpm > 0.0) || ! (sampleRate > 0.0) || numFrames <= 0)
        return position;

    const double beat = 60.0 / bpm;
    double unit = 0.0;

    switch (gridMode)
    {
        case SampleEditorServices::gridBars:         unit = beatsPerBar * beat; break;
        case SampleEditorServices::gridBeats:        unit = beat; break;
        case SampleEditorServices::gridQuarterBeats: unit = beat / 4.0; break;
        default:                                     return position; // no grid drawn yet
    }

    if (! (unit > 0.0) || ! std::isfinite (unit))
        return position;

    const double duration = (double) numFrames / sampleRate;
    // std::round takes halves away from zero.
    const double snapped = std::round (position * duration / unit) * unit / duration;
    return juce::jlimit (0.0, 1.0, snapped);
}

//==============================================================================
void Controller::setTuneForSelectedOrAll (double semitones)
{
    forSelectedOrAll (SelectionModel::samples, [&] (int i) { sampleListState.setTune (i, semitones); });
}

void Controller::setBpmForSelectedOrAll (double bpm)
{
    forSelectedOrAll (SelectionModel::samples, [&] (int i) { sampleListState.setBpm (i, bpm); });
}

void Controller::setFreeTimeForSelectedOrAll (double milliseconds)
{
    forSelectedOrAll (SelectionModel::samples, [&] (int i) { sampleListState.setFreeTime (i, milliseconds); });
}

void Controller::setLengthForSelectedOrAll (int ticks)
{
    forSelectedOrAll (SelectionModel::samples, [&] (int i) { sampleListState.setLength (i, ticks); });
}

void Controller::setPitchForSelectedOrAll (double noteNumber)
{
    forSelectedOrAll (SelectionModel::pitch, [&] (int i) { pitchListState.setPitch (i, noteNumber); });
}

void Controller::setFollowRuleForSelectedOrAll (int rule, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setFollowRule (i, rule); });
}

void Controller::setStepChoiceForSelectedOrAll (int rowId, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setStepChoice (i, rowId); });
}

void Controller::setRandomRangeForSelectedOrAll (const std::pair<int, int>& rowIds, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setRandomRange (i, rowIds); });
}

void Controller::setRandomChoicesForSelectedOrAll (const std::set<int>& rowIds, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setRandomChoices (i, rowIds); });
}

void Controller::setColourForSelectedOrAll (int colour, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setColour (i, colour); });
}

//==============================================================================
int Controller::getFirstSelected() const
{
    const auto& indices = selection.getIndices();
    return indices.empty() ? -1 : *indices.begin();
}

namespace
{
/** True when every selected position gives the same value as the first; stops at the first that differs. */
template <typename Read>
bool allSelectedShare (const std::set<int>& indices, Read read)
{
    if (indices.empty())
        return true;

    const auto first = read (*indices.begin());

    for (const int index : indices)
        if (! (read (index) == first))
            return false;

    return true;
}
} // namespace

// The queries below read the selected positions as rows of the list they are
// given, whichever list the selection belongs to; the views ask only about the
// list they show. An empty selection reads as no row, never as the list node.

int Controller::getSelectedStepRepeat (ListType list) const
{
    const int first = getFirstSelected();
    return first == -1 ? 1 : getListState (list).getStepRepeat (first);
}

int Controller::getSelectedFollowRule (ListType list) const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : getListState (list).getFollowRule (first);
}

bool Controller::selectedShareFollowRule (ListType list) const
{
    const auto& state = getListState (list);
    return allSelectedShare (selection.getIndices(), [&] (int i) { return state.getFollowRule (i); });
}

std::set<int> Controller::getSelectedRandomChoices (ListType list) const
{
    const int first = getFirstSelected();

    if (first == -1)
        return {};

    return getListState (list).getRandomChoices (first);
}

bool Controller::selectedShareRandomChoices (ListType list) const
{
    const auto& state = getListState (list);
    return allSelectedShare (selection.getIndices(), [&] (int i) { return state.getRandomChoices (i); });
}

int Controller::getSelectedStepChoice (ListType list) const
{
    const int first = getFirstSelected();

    if (first == -1)
        return 0;

    const auto& state = getListState (list);
    // -1 for an id no row bears, so that case gives 0.
    return 1 + state.getIndexForRowId (state.getStepChoice (first));
}

bool Controller::selectedShareStepChoice (ListType list) const
{
    const auto& state = getListState (list);
    return allSelectedShare (selection.getIndices(),
                             [&] (int i) { return state.getIndexForRowId (state.getStepChoice (i)); });
}

int Controller::getSelectedLength() const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : sampleListState.getLength (first);
}

bool Controller::selectedShareLength() const
{
    return allSelectedShare (selection.getIndices(), [&] (int i) { return sampleListState.getLength (i); });
}

int Controller::getSelectedPlayMode() const
{
    const int first = getFirstSelected();
    return first == -1 ? 0 : sampleListState.getPlayMode (first);
}

bool Controller::selectedSharePlayMode() const
{
    return allSelectedShare (selection.getIndices(), [&] (int i) { return sampleListState.getPlayMode (i); });
}

AmplitudeRowData Controller::getSelectedAmplitudeRow() const
{
    AmplitudeRowData data;

    if (const int index = selection.getSingle (SelectionModel::amplitude); index != -1)
        amplitudeListState.getRowData (index, data);

    return data;
}

PitchRowData Controller::getSelectedPitchRow() const
{
    PitchRowData data;

    if (const int index = selection.getSingle (SelectionModel::pitch); index != -1)
        pitchListState.getRowData (index, data);

    return data;
}

FilterRowData Controller::getSelectedFilterRow() const
{
    FilterRowData data;

    if (const int index = selection.getSingle (SelectionModel::filter); index != -1)
        filterListState.getRowData (index, data);

    return data;
}

//==============================================================================
void Controller::copyRandomChoices (int index, ListType list)
{
    randomChoicesClipboard = getListState (list).getRandomChoices (index);
}

void Controller::pasteRandomChoices (int index, bool toSelectedOrAll, ListType list)
{
    auto& state = getListState (list);

    // Choices copied from another list, or from rows since removed, may name
    // rows this list does not have; the clipboard keeps only those it does.
    for (auto it = randomChoicesClipboard.begin(); it != randomChoicesClipboard.end();)
    {
        if (state.getIndexForRowId (*it) == -1)
            it = randomChoicesClipboard.erase (it);
        else
            ++it;
    }

    const auto choices = randomChoicesClipboard;

    if (toSelectedOrAll)
        forSelectedOrAll (list, [&] (int i) { state.setRandomChoices (i, choices); });
    else
        state.setRandomChoices (index, choices);
}

//==============================================================================
juce::String Controller::getRowColourKey (int colour)
{
    switch (colour)
    {
        case 1:  return "ColourRowRed";
        case 2:  return "ColourRowOrange";
        case 3:  return "ColourRowYellow";
        case 4:  return "ColourRowGreen";
        case 5:  return "ColourRowBlue";
        case 6:  return "ColourRowIndigo";
        case 7:  return "ColourRowViolet";
        case 8:  return "ColourRowWhite";
        default: return "ColourRowDefault";
    }
}

juce::Colour Controller::getRowColour (int index, ListType list) const
{
    const int colour = getListState (list).getColour (index);
    return processor->getSkinColour (getRowColourKey (colour));
}

void Controller::setRowColour (int index, ListType list, int colour)
{
    getListState (list).setColour (index, colour);
}

//==============================================================================
void Controller::addAmplitudeRow (int insertIndex)
{
    selection.clear();
    amplitudeListState.addRow (insertIndex);
}

void Controller::addPitchRow (int insertIndex)
{
    selection.clear();
    pitchListState.addRow (insertIndex);
}

void Controller::addFilterRow (int insertIndex)
{
    selection.clear();
    filterListState.addRow (insertIndex);
}

void Controller::addEffectRow (int insertIndex)
{
    selection.clear();
    effectListState.addRow (insertIndex);
}

void Controller::removeRowOf (ListType list, int index)
{
    auto& state = getListState (list);

    // Every step list but the samples keeps a row, so each list always has a step to play.
    if (list != SelectionModel::samples && state.getNumRows() < 2)
        return;

    selection.deselect (index, list);
    state.removeRow (index);
}

void Controller::removeSampleRow (int index)    { removeRowOf (SelectionModel::samples, index); }
void Controller::removeAmplitudeRow (int index) { removeRowOf (SelectionModel::amplitude, index); }
void Controller::removePitchRow (int index)     { removeRowOf (SelectionModel::pitch, index); }
void Controller::removeFilterRow (int index)    { removeRowOf (SelectionModel::filter, index); }
void Controller::removeEffectRow (int index)    { removeRowOf (SelectionModel::effects, index); }

void Controller::addModulationDestination()
{
    modulationState.addDestination();
}

//==============================================================================
bool Controller::findListOfTree (const juce::ValueTree& tree, ListType& list) const
{
    if (tree == sampleListTree)    { list = SelectionModel::samples;   return true; }
    if (tree == amplitudeListTree) { list = SelectionModel::amplitude; return true; }
    if (tree == filterListTree)    { list = SelectionModel::filter;    return true; }
    if (tree == pitchListTree)     { list = SelectionModel::pitch;     return true; }
    if (tree == effectListTree)    { list = SelectionModel::effects;   return true; }
    return false;
}

template <typename PositionMap>
void Controller::remapSelection (ListType list, PositionMap map)
{
    if (selection.getListType() != list || selection.getIndices().empty())
        return;

    const auto previous = selection.getIndices();
    selection.clear();

    for (const int index : previous)
        if (const int moved = map (index); moved >= 0)
            selection.select (moved, list);
}

void Controller::SelectionFollower::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    ListType list;

    if (! controller.findListOfTree (parent, list))
        return;

    const auto& selection = controller.selection;
    if (selection.getListType() != list || selection.getIndices().empty())
        return;

    // The new row is not selected; the rows at and after it move down by one.
    // A load appends its rows one by one, so the last row is looked at first: a
    // search from the top for every row would make loading a long list quadratic.
    const int last = parent.getNumChildren() - 1;
    const int added = parent.getChild (last) == child ? last : parent.indexOf (child);
    controller.remapSelection (list, [added] (int index) { return index >= added ? index + 1 : index; });
}

void Controller::SelectionFollower::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int removed)
{
    ListType list;

    if (! controller.findListOfTree (parent, list))
        return;

    controller.remapSelection (list, [removed] (int index) {
        return index == removed ? -1 : (index > removed ? index - 1 : index);
    });
}

void Controller::SelectionFollower::valueTreeChildOrderChanged (juce::ValueTree& parent, int from, int to)
{
    ListType list;

    if (! controller.findListOfTree (parent, list))
        return;

    controller.remapSelection (list, [from, to] (int index) {
        if (index == from)
            return to;

        if (from < to && index > from && index <= to)
            return index - 1;

        if (to < from && index >= to && index < from)
            return index + 1;

        return index;
    });
}

} // namespace vxm
