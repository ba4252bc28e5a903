/*
 * Keeps the sample rows: which file each step plays and how. Adding files and replacing a path
 * follow one order: add up what the change may cost the document, ask allowsWriting, open the undo
 * step, write, then broadcast. Single values go through setRowProperty. A refused change leaves
 * the rows as they were but still broadcasts. A row's sample id is not stored but worked out from
 * its path, and setLoadErrors uses it to match rows with failed samples, outside that order and
 * without undo.
 */
#include "model/SampleListState.h"

#include "engine/SampleCache.h"
#include "plugin/VexmoreShared.h"
#include "qlw/utility/Utf8Text.h"

namespace vxm
{

SampleListState::SampleListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : ListStateBase (listTree, undoManagerToUse)
{
}

bool SampleListState::addFiles (const juce::Array<juce::File>& files)
{
    // The rows are made and counted first: a drop the document cannot hold
    // adds none of them.
    juce::Array<juce::ValueTree> rows;
    // Sums the cost of the rows as they are built, so that allowsWriting judges the drop as a
    // whole and not file by file.
    auto growth = DocumentBudget::Measure();
    // If getNewRowId gives 100, three files get the ids 101, 152 and 203. The count is kept here
    // because the new rows are not in the list while the loop runs.
    auto rowId = getNewRowId() + 1;

    for (const auto& file : files)
    {
        // Rows built so far count towards the limit too. A full list cuts the drop short without
        // failing it: with 3 places left and 5 files, the first 3 go on to the budget check and
        // the other 2 are passed over, their paths unchecked.
        if (getNumRows() + rows.size() >= maxRows)
            break;

        // Converted before it is measured, so the limit applies to the text that would be stored.
        // The limit is in UTF-8 bytes, not characters: an accented letter can take two.
        const auto path = qlw::Utf8Text::wellFormed (file.getFullPathName());
        if (const auto bytes = (juce::int64) path.getNumBytesAsUTF8(); bytes > DocumentLimits::pathBytes)
        {
            // One path that is too long refuses the whole drop. The rows built before it are still
            // outside the list, so leaving here needs no clean-up.
            getBudget().refuse (DocumentLimits::describeLongPath (bytes, DocumentBudget::subject, true));
            sendChangeMessage();
            return false;
        }

        juce::ValueTree row (IDs::Row);
        // Ids rise by 51 per file, as getNewRowId would give each appended row.
        row.setProperty (IDs::row_id, rowId, undoManager);
        rowId += 51;
        row.setProperty (IDs::filename, path, undoManager);
        row.setProperty (IDs::follow_rule, 0, undoManager);
        row.setProperty (IDs::length, 4, undoManager);
        row.setProperty (IDs::loop_enable, false, undoManager);
        row.setProperty (IDs::loop_length, 1500, undoManager);
        row.setProperty (IDs::loop_fade, 0.0, undoManager);
        row.setProperty (IDs::speed, 1.0, undoManager);
        row.setProperty (IDs::stretch_div, 50.0, undoManager);
        row.setProperty (IDs::colour, 0, undoManager);
        growth += DocumentBudget::growthOfAdding (state, row);
        rows.add (row);
    }

    // No rows means that no files came in or that the list was already full; the budget is not
    // asked then.
    if (rows.isEmpty() || ! allowsWriting (growth))
    {
        sendChangeMessage();
        return false;
    }

    // Opened once for the whole loop, so a single undo takes back all the files of the drop.
    beginEdit();
    for (const auto& row : rows)
        getBudget().addChild (state, row, -1, undoManager);

    // Done once after the last row is in, and before listeners are told, so that lookups by index
    // find the new rows.
    rebuildRowIndex();
    sendChangeMessage();
    return true;
}

// Cuts at the last separator and then at the last dot: "/kits/snare.v2.wav" gives "snare.v2". A
// name without a dot stays whole, and a row without a file gives an empty string.
juce::String SampleListState::getDisplayName (int index) const
{
    return getFilePath (index)
        .fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false)
        .upToLastOccurrenceOf (".", false, false);
}

juce::String SampleListState::getFilePath (int index) const
{
    return getRow (index).getProperty (IDs::filename).toString();
}

void SampleListState::replaceFilePath (const juce::String& oldPath, const juce::String& newPath)
{
    // Only the new path is converted. The old one is compared as the caller gives it, so it must
    // be spelled as the rows store it.
    const auto path = qlw::Utf8Text::wellFormed (newPath);
    if (const auto bytes = (juce::int64) path.getNumBytesAsUTF8(); bytes > DocumentLimits::pathBytes)
    {
        getBudget().refuse (DocumentLimits::describeLongPath (bytes, DocumentBudget::subject, true));
        sendChangeMessage();
        return;
    }

    // An upper bound: the new path is counted in full for each matching row, with nothing taken
    // off for the old path it replaces. Two matching rows count it twice.
    DocumentBudget::Measure most;
    for (const auto& row : state)
        if (row.getProperty (IDs::filename).toString() == oldPath)
            most += DocumentBudget::ofProperty (IDs::filename, path);

    if (allowsWriting (most))
    {
        // All matching rows change in one undo step, so undo cannot leave some of them on the new
        // path and others on the old.
        beginEdit();

        for (auto row : state)
            if (row.getProperty (IDs::filename).toString() == oldPath)
                writeProperty (row, IDs::filename, path);
    }

    sendChangeMessage();
}

int SampleListState::getSampleId (int index) const
{
    // Worked out from the path at each call, so the id follows replaceFilePath at once and rows
    // that name the same file share one id.
    return SampleCache::getSampleId (getFilePath (index));
}

int SampleListState::getLength (int index) const                { return (int) getRow (index).getProperty (IDs::length, 0); }
void SampleListState::setLength (int index, int ticks)           { setRowProperty (index, IDs::length, ticks); }
bool SampleListState::getLoopEnabled (int index) const          { return (bool) getRow (index).getProperty (IDs::loop_enable, false); }
void SampleListState::setLoopEnabled (int index, bool enabled)   { setRowProperty (index, IDs::loop_enable, enabled); }
int SampleListState::getLoopLength (int index) const            { return (int) getRow (index).getProperty (IDs::loop_length, 1500); }
void SampleListState::setLoopLength (int index, int frames)      { setRowProperty (index, IDs::loop_length, frames); }
double SampleListState::getLoopFade (int index) const           { return (double) getRow (index).getProperty (IDs::loop_fade, 0.0); }
void SampleListState::setLoopFade (int index, double fraction)   { setRowProperty (index, IDs::loop_fade, fraction); }
void SampleListState::setStretchDiv (int index, double division) { setRowProperty (index, IDs::stretch_div, division); }
void SampleListState::setSpeed (int index, double factor)        { setRowProperty (index, IDs::speed, factor); }

void SampleListState::setSampleStart (int index, juce::int64 frame)
{
    // Only the lower bound is held: -20 becomes 0, but a start beyond sample_end is stored as
    // given. setSampleEnd stores its value unchanged.
    setRowProperty (index, IDs::sample_start, juce::jmax ((juce::int64) 0, frame));
}

void SampleListState::setSampleEnd (int index, juce::int64 frame)   { setRowProperty (index, IDs::sample_end, frame); }
int SampleListState::getPlayMode (int index) const                 { return (int) getRow (index).getProperty (IDs::play_mode, 0); }
void SampleListState::setPlayMode (int index, int mode)             { setRowProperty (index, IDs::play_mode, mode); }
double SampleListState::getGain (int index) const                  { return (double) getRow (index).getProperty (IDs::gain, 0.0); }
void SampleListState::setGain (int index, double decibels)          { setRowProperty (index, IDs::gain, decibels); }
double SampleListState::getTune (int index) const                  { return (double) getRow (index).getProperty (IDs::tune, 0.0); }
void SampleListState::setTune (int index, double semitones)         { setRowProperty (index, IDs::tune, semitones); }
bool SampleListState::getBpmEnabled (int index) const              { return (bool) getRow (index).getProperty (IDs::bpm_enable, false); }
void SampleListState::setBpmEnabled (int index, bool enabled)       { setRowProperty (index, IDs::bpm_enable, enabled); }
double SampleListState::getBpm (int index) const                   { return (double) getRow (index).getProperty (IDs::bpm, 145.0); }
void SampleListState::setBpm (int index, double bpm)                { setRowProperty (index, IDs::bpm, bpm); }
double SampleListState::getFreeTime (int index) const              { return (double) getRow (index).getProperty (IDs::free_time, defaultFreeTime); }
void SampleListState::setFreeTime (int index, double milliseconds)  { setRowProperty (index, IDs::free_time, milliseconds); }
int SampleListState::getInsertType (int index) const               { return (int) getRow (index).getProperty (IDs::insert_type, 0); }
void SampleListState::setInsertType (int index, int insertType)     { setRowProperty (index, IDs::insert_type, insertType); }
bool SampleListState::getLoadError (int index) const               { return (bool) getRow (index).getProperty (IDs::load_error, false); }

// The fallbacks are this method's own and can differ from those of the single getters: a row
// without loop_length reads as 10 here and as 1500 from getLoopLength. The two frame lengths that
// the Controller fills are not touched.
void SampleListState::getRowData (int index, SampleRowData& data) const
{
    const auto row = getRow (index);

    data.sampleId = getSampleId (index);
    data.length = row.getProperty (IDs::length, 1);
    data.playMode = row.getProperty (IDs::play_mode, 0);
    data.sampleStart = row.getProperty (IDs::sample_start, 0);
    // The record's own value is the fallback, so the caller must set sampleEnd before the call:
    // with 48000 put in, a row without the property leaves 48000. A record reused from another row
    // would carry that row's end over.
    data.sampleEnd = row.getProperty (IDs::sample_end, data.sampleEnd);
    data.gain = row.getProperty (IDs::gain, 0.0);
    data.loopEnable = row.getProperty (IDs::loop_enable, false);
    data.loopLength = row.getProperty (IDs::loop_length, 10);
    data.loopFade = row.getProperty (IDs::loop_fade, 0.0);
    data.speed = row.getProperty (IDs::speed, 1.0);
    data.stretchDiv = row.getProperty (IDs::stretch_div, 50.0);
    data.tune = row.getProperty (IDs::tune, 0.0);
    data.loadError = row.getProperty (IDs::load_error, false);
}

// The record getters and setters are the named faces of the kinds' table: a
// kind added to it needs its pair here and in the header.
static_assert (numInsertTypes == 6, "one named getter and setter per insert kind");
// Each getter fixes its kind at compile time and leaves the reading to getInsert, so a kind's
// properties and defaults are not repeated here.
InsertFilterSettings SampleListState::getInsertFilter (int index) const { return getInsert<InsertKind<InsertType::filter>> (index); }
InsertPhaserSettings SampleListState::getInsertPhaser (int index) const { return getInsert<InsertKind<InsertType::phaser>> (index); }
InsertDelaySettings SampleListState::getInsertDelay (int index) const   { return getInsert<InsertKind<InsertType::delay>> (index); }
InsertReverbSettings SampleListState::getInsertReverb (int index) const { return getInsert<InsertKind<InsertType::reverb>> (index); }
InsertCrushSettings SampleListState::getInsertCrush (int index) const   { return getInsert<InsertKind<InsertType::crush>> (index); }

// setInsert runs the kind's write twice, first to add up the cost and then to store, so what is
// measured and what is written come from the same list of properties.
void SampleListState::setInsertFilter (int index, const InsertFilterSettings& settings) { setInsert<InsertKind<InsertType::filter>> (index, settings); }
void SampleListState::setInsertPhaser (int index, const InsertPhaserSettings& settings) { setInsert<InsertKind<InsertType::phaser>> (index, settings); }
void SampleListState::setInsertDelay (int index, const InsertDelaySettings& settings)   { setInsert<InsertKind<InsertType::delay>> (index, settings); }
void SampleListState::setInsertReverb (int index, const InsertReverbSettings& settings) { setInsert<InsertKind<InsertType::reverb>> (index, settings); }
void SampleListState::setInsertCrush (int index, const InsertCrushSettings& settings)   { setInsert<InsertKind<InsertType::crush>> (index, settings); }

void SampleListState::setLoadErrors (const std::set<int>& failedIds)
{
    // Every instance's lists hear each of the cache's broadcasts: one that
    // changes no mark here tells this list's listeners nothing.
    bool changed = false;

    for (int index = 0; index < getNumRows(); ++index)
    {
        auto row = getRow (index);
        // Matched by sample id, so all rows that name a failed file are marked together.
        const bool failed = failedIds.count (getSampleId (index)) > 0;
        const auto* mark = row.getPropertyPointer (IDs::load_error);

        // Skips a row that is already right: a failed one marked true, or a sound one with no mark
        // at all. A sound row that holds false is not skipped; its property is removed, so that
        // absence is the one form of "no error".
        if (failed ? mark != nullptr && *mark == juce::var (true) : mark == nullptr)
            continue;

        // Each row's count holds its mark already: a mark set or cleared moves nothing.
        if (failed)
            getBudget().setProperty (row, IDs::load_error, true, nullptr);
        else
            getBudget().removeProperty (row, IDs::load_error, nullptr);

        changed = true;
    }

    if (changed)
        sendChangeMessage();
}

} // namespace vxm
