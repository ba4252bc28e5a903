#pragma once

#include "engine/SampleCache.h"
#include "qlw/utility/SharedTimer.h"
#include "ui/lists/StepList.h"
#include "ui/lists/StepListModel.h"

namespace vxm
{
/**
    The sample steps: number, sample name (red when its file failed to load),
    tempo matching, tempo, length, insert effect, play mode, gain and follow
    rule. Rows come from the add-samples chooser and file drops; this list
    copies, removes and splits them, and points rows whose files went missing
    at a file the user locates, repairing other missing rows from that folder.

    It follows the sample list state, row navigation and the sample cache, and
    repaints while the cache is loading and the list is on screen, so names
    turn red or white as files arrive.
*/
class SampleList : public StepList,
                   public qlw::SharedTimer  // public: the window holds it still while hidden
{
public:
    enum Columns
    {
        numberColumn = 1,
        nameColumn,
        useColumn,
        bpmColumn,
        lengthColumn,
        insertColumn,
        modeColumn,
        gainColumn,
        followRuleColumn,
    };

    enum MenuIds
    {
        duplicateRowId = 99,
        removeSampleId = 100,
        locateSampleId = 101,
        firstSplitId = 110, // 110 into 2 ... 115 into 64

        estimateTempoId = 1,
        enableTempoId,
        disableTempoId,
    };

    static constexpr int numSplits = 6;
    /** Slices of split id `firstSplitId + i`: 2, 4, 8 ... 64. */
    static int getSplitCount (int itemId);

    class SampleListModel : public StepListModel
    {
    public:
        using StepListModel::StepListModel;

        void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
        void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
        void backgroundClicked (const juce::MouseEvent&) override;
        int getColumnAutoSizeWidth (int columnId) override;
        float getRowBrightening (int row) const override;

        /** The Mode column's cell maker. */
        static juce::Component* makeModeCell (StepListModel& model, int row, juce::Component* existing);

    private:
        juce::Component* modeCell (int row, juce::Component* existing);
        SampleList& sampleList() const;

        /** Bumped each time the skin is re-applied; a Mode cell made under an
            older skin is made anew, once, so its icons take the new colours. */
        int skinGeneration = 0;
    };

    explicit SampleList (Controller* controller);
    ~SampleList() override;

    juce::PopupMenu buildRowMenu (int row) const override;
    void handleRowMenuResult (int result, int row) override;

    /** The tempo-matching menu of a "Use" cell. */
    static juce::PopupMenu buildUseMenu();
    void handleUseMenuResult (int result, int row);

    /** True when the row's sample is decoded, so its length is known. */
    bool isSampleReady (int row) const;
    /** Splits row into `slices` rows that play equal parts of the whole sample. */
    void splitRow (int row, int slices);

    /** Opens the "Locate sample" chooser for the row's missing file. */
    void locateSample (int row);
    /** What the chooser's completion does with the file chosen for every row
        that used `missing`; an empty or unreadable choice changes nothing.
        True when the choice was taken. */
    bool locateChosen (const juce::File& missing, const juce::File& chosen);
    /** Where the chooser opens: the missing file's folder while it exists, else
        the folder samples were last added from, else home. */
    juce::File getLocateStartFolder (const juce::File& missing) const;
    /** Only a plain file can be read by the loader: a pipe or device would block it. */
    static bool isReadableSampleFile (const juce::File& file);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void visibilityChanged() override;
    /** Whether the loading repaint is running. */
    bool isRepaintingWhileLoading() const { return isTimerRunning(); }

    SampleCache& getSampleCache() { return *sampleCache; }

private:
    void timerCallback() override;
    void followLoading();

    SampleListModel sampleModel { *this };
    std::unique_ptr<juce::FileChooser> locateChooser;
    juce::SharedResourcePointer<SampleCache> sampleCache;

};

} // namespace vxm
