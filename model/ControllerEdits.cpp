// Row edits: one row's values, edits reaching the selected rows (or all), the
// random-choices clipboard, colours, adding and removing rows. Message thread only.

#include "model/Controller.h"

#include <cmath>

namespace vxm
{

// An index of -1 stands for a cell bound to no row: the getter answers with a fixed value and does
// not ask the list.
double Controller::getSampleTune (int index) const { return index == -1 ? 0.0 : sampleListState.getTune (index); }
void Controller::setSampleTune (int index, double semitones) { sampleListState.setTune (index, semitones); }
// A cell bound to no row shows 145.0; this is a display value and is not written to a row.
double Controller::getBpm (int index) const { return index == -1 ? 145.0 : sampleListState.getBpm (index); }
void Controller::setBpm (int index, double bpm) { sampleListState.setBpm (index, bpm); }
void Controller::setBpmEnabled (int index, bool enabled) { sampleListState.setBpmEnabled (index, enabled); }

// Guesses a tempo by taking the whole file, whatever its start and end markers, as one beat, then
// moving by octaves into 80 to 220. A file of 2 s gives 30, doubled to 60 and then 120; one of
// 0.25 s gives 240, halved to 120. A sample that is still loading reports no frames, so its row
// keeps the tempo it had.
void Controller::detectBpm (int index)
{
    const auto [numFrames, fileRate] = getLoadedSampleSize (index);

    // A sample of no frames has no length to take a tempo from.
    if (numFrames <= 0 || fileRate <= 0.0)
        return;

    const double duration = (double) numFrames / fileRate;
    double bpm = 60.0 / duration;

    // At most one of the two loops changes the value: halving from above 220 stops above 110, and
    // doubling from below 80 stops below 160. Both end only because the check above leaves bpm
    // positive; a bpm of 0 would double forever.
    while (bpm > 220.0)
        bpm *= 0.5;

    while (bpm < 80.0)
        bpm *= 2.0;

    sampleListState.setBpm (index, bpm);
}

// A cell bound to no row shows 50.0.
double Controller::getFreeTime (int index) const { return index == -1 ? 50.0 : sampleListState.getFreeTime (index); }
void Controller::setFreeTime (int index, double milliseconds) { sampleListState.setFreeTime (index, milliseconds); }

// Turns a fraction of the whole file into a frame, dropping the part after the point: 0.5 of 44101
// frames becomes frame 22050. Fractions outside 0 to 1 are clamped first. It sends no change
// message, so each caller does that itself once its own work is done.
void Controller::setMarker (int index, double position, bool isStart)
{
    const auto frame = (juce::int64) (juce::jlimit (0.0, 1.0, position) * (double) getLoadedSampleSize (index).first);

    if (isStart)
        sampleListState.setSampleStart (index, frame);
    else
        sampleListState.setSampleEnd (index, frame);
}

// The change message goes out after the marker is stored, so a listener that reads the row finds
// the new start.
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

// The list argument is a plain number, not a ListType: 1 is the sample list and 2 the amplitude
// list, the two that hold a gain. Another number, or an index of -1, reads as 0.0.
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

// Uses the list numbers of getGain; with another number nothing is written.
void Controller::setGain (int index, int list, double decibels)
{
    if (list == 1)
        sampleListState.setGain (index, decibels);
    else if (list == 2)
        amplitudeListState.setGain (index, decibels);
}

// The pan is picked out of a copy of the whole row record, so changing that copy would not change
// the row.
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
// A cell bound to no row shows 1270.0 here, and filter type 0 in the getter below.
double Controller::getFilterCutoff (int index) const { return index == -1 ? 1270.0 : filterListState.getCutoff (index); }
int Controller::getFilterType (int index) const { return index == -1 ? 0 : filterListState.getFilterType (index); }
double Controller::getFilterEnvAmount (int index) const { return filterListState.getEnvAmount (index); }
void Controller::setFilterEnvAmount (int index, double amount) { filterListState.setFilterEnvAmount (index, amount); }

namespace
{
// Shared by the three send getters. For an index of -1 the list is not asked, and the caller gets
// the values a new EffectRowData starts with.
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
    // Runs the setter on each row of a multiple selection, or else on the single selected row;
    // with nothing selected it does nothing. The setter receives row indices of the given list, so
    // it must write to that same list's state: indices from one list mean other rows in another.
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
    // Unlike forSelectedRows, a single selected row does not narrow the edit. With three of ten
    // rows selected the setter runs on those three; with one or none selected it runs on all ten.
    if (selection.hasMultiple (list))
    {
        // Copied for the same reason as in forSelectedRows.
        const auto indices = selection.getIndices();

        for (const int index : indices)
            setter (index);

        // Without this return the loop below would go on to give every row the value.
        return;
    }

    // The count is read once, so a setter passed here must not add or remove rows. An empty list
    // gives 0 and the loop does not run.
    const int numRows = getListState (list).getNumRows();

    for (int index = 0; index < numRows; ++index)
        setter (index);
}

// The pattern of the setSelected methods: the ListType names whose selection is read, and the
// lambda writes to the state of that same list. Capturing by reference works because
// forSelectedRows calls the lambda before it returns and does not keep it.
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

// Reaches the rows through the selection, where setAmplitudeFixedLength writes the one row it is
// given.
void Controller::setSelectedAmplitudeFixedLength (bool fixedLength)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setFixedLength (i, fixedLength); });
}

void Controller::setSelectedPan (double pan)
{
    forSelectedRows (SelectionModel::amplitude, [&] (int i) { amplitudeListState.setPan (i, pan); });
}

// Takes the list numbers of getGain, and each number picks both the selection to read and the
// state to write. Another number changes nothing.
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

// Writes through the list's setEnvAmount, while the setter for one row calls its
// setPitchEnvAmount; a change to one of those list methods does not by itself reach the other
// path.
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

// As with the pitch amount, this calls setEnvAmount and the setter for one row calls
// setFilterEnvAmount.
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

// A multiple selection wins over the index. With rows 2 and 3 selected, a call naming row 5
// changes rows 2 and 3 and leaves 5 alone.
void Controller::setSelectedPlayMode (int mode, int index)
{
    if (selection.hasMultiple (SelectionModel::samples))
    {
        forSelectedRows (SelectionModel::samples, [&] (int i) { sampleListState.setPlayMode (i, mode); });
        return;
    }

    // The play-mode cell of a row names its own row; the sample editor passes -1.
    const int target = index != -1 ? index : selection.getSingle (SelectionModel::samples);

    // The target is still -1 when no row was named and none is selected; then nothing is written.
    if (target != -1)
        sampleListState.setPlayMode (target, mode);
}

// Moves a marker of the single selected sample in a fixed order: snap the position, store it, let
// the editor redraw, then tell the listeners. With no such row it returns without a change
// message.
void Controller::setSelectedMarker (bool snap, double position, bool isStart)
{
    const int index = selection.getSingle (SelectionModel::samples);

    if (index == -1)
        return;

    // The grid mode belongs to the editor, so without an open editor a request to snap is ignored
    // and the position is used as given.
    auto* editor = sampleEditor.get();
    const bool snapping = snap && editor != nullptr;

    if (snapping)
    {
        // A sample that has not loaded gives 0 frames, and snapToGrid then hands the position back
        // unchanged.
        const auto [numFrames, fileRate] = getLoadedSampleSize (index);
        // The grid follows the row's tempo whether or not its tempo sync is on.
        position = snapToGrid (editor->getGridMode(), numFrames, fileRate, 4, position, sampleListState.getBpm (index));
    }

    setMarker (index, position, isStart);

    // Comes after setMarker, because the stored position may differ from the one passed in and the
    // editor has to show the stored one.
    if (snapping)
        editor->updateMarkers();

    sendChangeMessage();
}

void Controller::setSelectedSampleStart (bool snap, double position) { setSelectedMarker (snap, position, true); }
void Controller::setSelectedSampleEnd (bool snap, double position)   { setSelectedMarker (snap, position, false); }

double Controller::snapToGrid (int gridMode, juce::int64 numFrames, double sampleRate,
                               int beatsPerBar, double position, double bpm)
{
    // The comparisons are written as negations so that a NaN, which fails every comparison, also
    // leaves here. A position outside 0 to 1 is returned as it came, not clamped.
    if (! (position >= 0.0 && position <= 1.0) || ! (bpm > 0.0) || ! (sampleRate > 0.0) || numFrames <= 0)
        return position;

    const double beat = 60.0 / bpm;
    double unit = 0.0;

    // The unit is in seconds. At 120 bpm with four beats to the bar, a bar is 2 s, a beat 0.5 s
    // and a quarter beat 0.125 s.
    switch (gridMode)
    {
        case SampleEditorServices::gridBars:         unit = beatsPerBar * beat; break;
        case SampleEditorServices::gridBeats:        unit = beat; break;
        case SampleEditorServices::gridQuarterBeats: unit = beat / 4.0; break;
        default:                                     return position; // no grid drawn yet
    }

    // An extreme tempo can pass the first check and still make the unit 0 or infinite, and the
    // division below could then yield NaN.
    if (! (unit > 0.0) || ! std::isfinite (unit))
        return position;

    const double duration = (double) numFrames / sampleRate;
    // std::round takes halves away from zero.
    const double snapped = std::round (position * duration / unit) * unit / duration;
    // The nearest line can lie past the end of the file. With 3.9 s and bars of 2 s, position 1.0
    // rounds to the line at 4 s, a fraction of about 1.026, which is cut back to 1.0.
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

// The list argument picks both the state and the selection, which keeps the row indices and the
// rows they name in step. When the edit covers all rows it starts at index 0, so the start rule
// that addSamples stores under index -1 is not touched.
void Controller::setFollowRuleForSelectedOrAll (int rule, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setFollowRule (i, rule); });
}

// The choice is a row id, not an index. An index changes when rows are added or removed above it,
// so one must not be passed for the other.
void Controller::setStepChoiceForSelectedOrAll (int rowId, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setStepChoice (i, rowId); });
}

// Both numbers of the pair are row ids, as in setStepChoiceForSelectedOrAll.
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

// The colour is a number that getRowColourKey turns into a skin key, not a colour value.
void Controller::setColourForSelectedOrAll (int colour, ListType list)
{
    auto& state = getListState (list);
    forSelectedOrAll (list, [&] (int i) { state.setColour (i, colour); });
}

//==============================================================================
void Controller::copyRandomChoices (int index, ListType list)
{
    // There is one clipboard for all lists, so a copy from one list replaces what was copied from
    // another.
    randomChoicesClipboard = getListState (list).getRandomChoices (index);
}

// The ids a list lacks are dropped from the clipboard for good, not just for this paste. With 3, 7
// and 9 copied and a list that has only 3 and 9, this paste and later ones carry 3 and 9, even in
// a list that does have 7. If no id is left, the empty set is still written to the rows.
void Controller::pasteRandomChoices (int index, bool toSelectedOrAll, ListType list)
{
    auto& state = getListState (list);

    // Choices copied from another list, or from rows since removed, may name
    // rows this list does not have; the clipboard keeps only those it does.
    for (auto it = randomChoicesClipboard.begin(); it != randomChoicesClipboard.end();)
    {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
        // steps forward only when an id is kept.
        if (state.getIndexForRowId (*it) == -1)
            it = randomChoicesClipboard.erase (it);
        else
            ++it;
    }

    // The rows are given a local copy, so nothing a setter's broadcast does to the clipboard can
    // change what later rows receive.
    const auto choices = randomChoicesClipboard;

    // In the selected-or-all case the index is not used, so the row the paste was started from
    // changes only if it is among those rows.
    if (toSelectedOrAll)
        forSelectedOrAll (list, [&] (int i) { state.setRandomChoices (i, choices); });
    else
        state.setRandomChoices (index, choices);
}

//==============================================================================
juce::String Controller::getRowColourKey (int colour)
{
    // Numbers outside 1 to 8, such as 0 or a negative one, fall to the default key, so every
    // number yields a key.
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

// The row stores only a number and the skin supplies the colour when asked, so the same row can
// look different under another skin without a change to the document.
juce::Colour Controller::getRowColour (int index, ListType list) const
{
    const int colour = getListState (list).getColour (index);
    return processor->getSkinColour (getRowColourKey (colour));
}

// Writes the one row named, whatever is selected; setColourForSelectedOrAll is the version for
// several rows.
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
    // The shared path for removing a row from any list. Refusing to remove a last row is silent:
    // the selection and the list stay as they were.
    auto& state = getListState (list);

    // Every step list but the samples keeps a row, so each list always has a step to play.
    if (list != SelectionModel::samples && state.getNumRows() < 2)
        return;

    // Deselects before removing, while the index still names the row that goes away; afterwards it
    // would name the next row or none.
    selection.deselect (index, list);
    state.removeRow (index);
}

// The sample list may become empty. The next addSamples then treats the document as fresh and sets
// the start rule of every list again.
void Controller::removeSampleRow (int index)    { removeRowOf (SelectionModel::samples, index); }
void Controller::removeAmplitudeRow (int index) { removeRowOf (SelectionModel::amplitude, index); }
void Controller::removePitchRow (int index)     { removeRowOf (SelectionModel::pitch, index); }
void Controller::removeFilterRow (int index)    { removeRowOf (SelectionModel::filter, index); }
void Controller::removeEffectRow (int index)    { removeRowOf (SelectionModel::effects, index); }

// The selection is left as it is, unlike when a step row is added.
void Controller::addModulationDestination()
{
    modulationState.addDestination();
}

} // namespace vxm
