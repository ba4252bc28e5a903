#pragma once

#include "model/InsertKinds.h"
#include "model/InsertSettings.h"
#include "model/ListStateBase.h"

#include <set>

namespace vxm
{

/** One sample row as the sample editor reads it. The defaults are the record
    shown when no single sample row is selected. */
struct SampleRowData
{
    int sampleId = 0;
    int length = 0;                    // 1/64-note ticks, 0 for a "Free" step
    int stepLengthFrames = 0;          // filled by the Controller
    juce::int64 sampleLengthFrames = 0; // filled by the Controller
    juce::int64 sampleStart = 0;
    juce::int64 sampleEnd = 0;
    int playMode = 0;
    double gain = 1.0;
    bool loopEnable = false;
    int loopLength = 10;
    double loopFade = 0.0;
    double speed = 1.0;
    double stretchDiv = 50.0;
    double tune = 0.0;
    bool loadError = false;
};

/** The "SampleList": one row per step, naming a sample file and how to play it,
    with the step's length, gain and insert effect.

    The model limits no value; the editors keep to their ranges. Every setter
    is one undo transaction on the row at index followed by one broadcast;
    an index that names no row writes nothing and still broadcasts.
*/
class SampleListState : public ListStateBase
{
public:
    SampleListState (juce::ValueTree listTree, juce::UndoManager* undoManager);

    /** Appends one row per file, in one transaction with one broadcast, up
        to the row limit. The files are not opened here: loading is the
        sample cache's work. A path from the system that is not UTF-8 text is
        kept as its well-formed spelling (qlw::Utf8Text::wellFormed), which
        the cache refuses with its reason once it has been asked for the path
        itself: a document holds only text, and stores no other path in its
        place. False, adding none, when the document could not hold them all
        (the budget says why) or none could be added. */
    bool addFiles (const juce::Array<juce::File>& files);
    /** The file name without its folder and extension. */
    juce::String getDisplayName (int index) const;
    juce::String getFilePath (int index) const;
    /** Every row that uses oldPath (compared exactly) is pointed at newPath,
        kept as addFiles keeps a path. */
    void replaceFilePath (const juce::String& oldPath, const juce::String& newPath);
    /** The key of the row's sample in the sample cache: the hash of its full path. */
    int getSampleId (int index) const;

    int getLength (int index) const;
    void setLength (int index, int ticks);
    bool getLoopEnabled (int index) const;
    void setLoopEnabled (int index, bool enabled);
    int getLoopLength (int index) const;
    void setLoopLength (int index, int frames);
    double getLoopFade (int index) const;
    void setLoopFade (int index, double fraction);
    void setStretchDiv (int index, double division);
    void setSpeed (int index, double factor);
    /** A negative start is stored as 0. */
    void setSampleStart (int index, juce::int64 frame);
    void setSampleEnd (int index, juce::int64 frame);
    int getPlayMode (int index) const;
    void setPlayMode (int index, int mode);
    double getGain (int index) const;
    void setGain (int index, double decibels);
    double getTune (int index) const;
    void setTune (int index, double semitones);
    bool getBpmEnabled (int index) const;
    void setBpmEnabled (int index, bool enabled);
    double getBpm (int index) const;
    void setBpm (int index, double bpm);
    /** A "Free" step's length in milliseconds where the row has none: what the
        editor shows and what the step lasts. */
    static constexpr double defaultFreeTime = 50.0;
    double getFreeTime (int index) const;
    void setFreeTime (int index, double milliseconds);
    int getInsertType (int index) const;
    void setInsertType (int index, int insertType);
    bool getLoadError (int index) const;

    /** Fills the record from the row. A row without "sample_end" leaves
        data.sampleEnd as it came in, so the caller's sample length stands. */
    void getRowData (int index, SampleRowData& data) const;

    InsertFilterSettings getInsertFilter (int index) const;
    void setInsertFilter (int index, const InsertFilterSettings& settings);
    InsertPhaserSettings getInsertPhaser (int index) const;
    void setInsertPhaser (int index, const InsertPhaserSettings& settings);
    InsertDelaySettings getInsertDelay (int index) const;
    void setInsertDelay (int index, const InsertDelaySettings& settings);
    InsertReverbSettings getInsertReverb (int index) const;
    void setInsertReverb (int index, const InsertReverbSettings& settings);
    InsertCrushSettings getInsertCrush (int index) const;
    void setInsertCrush (int index, const InsertCrushSettings& settings);

    /** The row's record of one insert kind (an `InsertKind`), with the kind's
        defaults for the properties the row lacks. */
    template <typename Kind>
    typename Kind::Settings getInsert (int index) const
    {
        return Kind::read (getRow (index));
    }

    /** One transaction that writes every property of the kind's record, then one
        broadcast. */
    template <typename Kind>
    void setInsert (int index, const typename Kind::Settings& settings)
    {
        DocumentBudget::Measure most;
        Kind::write (settings, [&most] (const juce::Identifier& property, const juce::var& value)
                     { most += DocumentBudget::ofProperty (property, value); });

        if (allowsWriting (most))
        {
            auto row = getRow (index);
            beginEdit();
            Kind::write (settings, [this, &row] (const juce::Identifier& property, const juce::var& value)
                         { writeProperty (row, property, value); });
        }

        sendChangeMessage();
    }

    /** Flags exactly the rows whose sample id is in failedIds and clears the
        flag on all others. Not an edit of the document: no undo record. */
    void setLoadErrors (const std::set<int>& failedIds);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleListState)
};

} // namespace vxm
