// A whole step model built only through the states' own operations, written
// to XML text and read back into a fresh model the way the state loader
// installs it (replace each tree, then rebuild the row indexes).

#include "tests/common/StepModel.h"

#include <gtest/gtest.h>

using namespace vxm;

namespace
{
// Adds writing and reading of the whole document to the shared step model, in the two steps that
// load has to keep in order.
struct Model : vxmtest::StepModel
{
    // Modulation is not among these lists, so the tests compare it on its own.
    std::vector<ListStateBase*> lists() { return { &samples, &amplitude, &effects, &filter, &pitch }; }

    // The document's order of trees.
    std::unique_ptr<juce::XmlElement> createXml() const
    {
        auto root = std::make_unique<juce::XmlElement> ("vexmore");
        // The casts give all entries one pointer type, which the braced list needs to work out its
        // own type. The root element takes ownership of each released child and deletes it.
        for (const qlw::ValueTreeWrapper* state : { (const qlw::ValueTreeWrapper*) &samples, (const qlw::ValueTreeWrapper*) &modulation,
                                                    (const qlw::ValueTreeWrapper*) &pitch, (const qlw::ValueTreeWrapper*) &filter,
                                                    (const qlw::ValueTreeWrapper*) &effects, (const qlw::ValueTreeWrapper*) &amplitude })
            root->addChildElement (state->createXml().release());
        return root;
    }

    void load (const juce::XmlElement& root)
    {
        // Pairs each state with the tag its tree is stored under, so load finds children by name
        // and does not depend on their order in the document.
        const std::pair<qlw::ValueTreeWrapper*, const juce::Identifier*> states[] = {
            { &samples, &IDs::SampleList }, { &modulation, &IDs::Modulation }, { &pitch, &IDs::PitchList },
            { &filter, &IDs::FilterList }, { &effects, &IDs::EffectList }, { &amplitude, &IDs::AmplitudeList },
        };

        // A tree that the document lacks leaves its state as it was.
        for (const auto& [state, type] : states)
            if (auto* child = root.getChildByName (*type))
                state->replaceState (juce::ValueTree::fromXml (*child));

        // A second pass after the trees are in place, since the indexes are built from the rows
        // that were just installed. Before it, a lookup by row id could not be relied on to find
        // them.
        for (auto* list : lists())
            list->rebuildRowIndex();
    }
};

// Gives the three sample rows different settings and touches each kind of state, so that a
// property lost on the way shows up. Row -1 stands for the list itself, which has its own follow
// rule and step choice.
void buildThroughSetters (Model& m)
{
    m.samples.addFiles ({ juce::File ("/s/kick.wav"), juce::File ("/s/snare.wav"), juce::File ("/s/hat 1.wav") });
    m.samples.setPlayMode (0, 3);
    m.samples.setSampleStart (0, 1200);
    m.samples.setSampleEnd (0, 48000);
    m.samples.setTune (1, -5.0);
    m.samples.setBpmEnabled (1, true);
    m.samples.setBpm (1, 174.0);
    m.samples.setLength (2, 0);
    m.samples.setFreeTime (2, 333.3);
    m.samples.setInsertType (2, 2);
    m.samples.setInsertPhaser (2, { 4, 0.3f, 0.6f, 12.0f, 88.0f, -0.25f });
    m.samples.setInsertDelay (1, { 75.0f, 0.45f, 0.35f, true });
    // The rule goes in before its choices, because setting a rule also writes defaults for it,
    // which would replace choices made earlier. The same order holds for row 2 and for the list.
    m.samples.setFollowRule (0, 4);
    m.samples.setRandomChoices (0, { 152, 50 });
    m.samples.setFollowRule (2, 2);
    m.samples.setStepChoice (2, 101);
    m.samples.setColour (1, 4);
    m.samples.setFollowRule (-1, 2);
    m.samples.setStepChoice (-1, 101);
    // Comes last because the calls above address rows by their place before the move. Afterwards
    // the row order differs from the order in which the ids were given out, so an index that
    // merely counted rows would be caught.
    m.samples.moveRow (0, 2);

    for (int i = 0; i < 3; ++i)
    {
        m.amplitude.addRow (-1);
        m.pitch.addRow (-1);
        m.filter.addRow (-1);
        m.effects.addRow (-1);
    }

    m.amplitude.setAttack (1, 0.9); // normalised with the other three times
    m.amplitude.setPan (2, -0.75);
    m.amplitude.setFollowRule (2, 5);
    m.amplitude.setStepRepeat (2, 3);
    // Takes away the first row and adds a new one at once, so there are three rows again but their
    // ids no longer start at the first one given out. The row with the long attack is now row 0.
    m.amplitude.removeRow (0);
    m.amplitude.addRow (-1);
    m.pitch.setPitch (0, 48.0);
    m.pitch.setPitchEnvAmount (0, 0.4);
    m.pitch.setFixedLength (1, false);
    m.pitch.setRelease (1, 1.5);
    // Leaves the pitch list with four rows, one more than the other lists.
    m.pitch.duplicateRow (0, 1);
    m.filter.setFilterType (1, 1);
    m.filter.setCutoff (1, 42.5);
    m.filter.setResonance (1, 0.3);
    m.filter.setFollowRule (0, 3);
    m.filter.setFollowRule (-1, 3);
    m.effects.setDelaySend (0, 20.0);
    m.effects.setPlateSend (2, 80.0);

    for (int i = 0; i < 3; ++i)
        m.modulation.addDestination();

    // Source and destination come before step, depth and range, since choosing a kind of
    // modulation writes more than one property.
    m.modulation.setSource (0, 2);
    m.modulation.setDestination (0, 2);
    m.modulation.setDestinationStep (0, 101);
    m.modulation.setSource (1, 8);
    m.modulation.setDestination (1, 13);
    m.modulation.setDepth (1, -0.4f);
    m.modulation.setSource (2, 10);
    m.modulation.setDestination (2, 73);
    m.modulation.setRangeMax (2, 0.5f);
}
} // namespace

TEST (ModelDocument, AModelBuiltThroughSettersSurvivesAnXmlRoundTrip)
{
    Model original;
    buildThroughSetters (original);
    const auto text = original.createXml()->toString();

    Model loaded;
    loaded.samples.addFiles ({ juce::File ("/elsewhere/old.wav") }); // content that the load must replace
    const auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    loaded.load (*parsed);

    // The text comparison covers each property that is written, and the order of the rows. The
    // checks below then ask whether the states also read those values as the same answers.
    EXPECT_EQ (loaded.createXml()->toString(), text);

    // The same answers through the states, with the row indexes rebuilt.
    auto originalLists = original.lists();
    auto loadedLists = loaded.lists();

    for (size_t l = 0; l < originalLists.size(); ++l)
    {
        auto& a = *originalLists[l];
        auto& b = *loadedLists[l];
        SCOPED_TRACE (a.getState().getType().toString());
        // An assert, because the loop below asks both lists for the same rows.
        ASSERT_EQ (a.getNumRows(), b.getNumRows());

        // Starts at -1 to compare what the list itself stores, then goes through its rows.
        for (int row = -1; row < a.getNumRows(); ++row)
        {
            EXPECT_EQ (a.getFollowRule (row), b.getFollowRule (row));
            EXPECT_EQ (a.getStepChoice (row), b.getStepChoice (row));
            EXPECT_EQ (a.getStepRepeat (row), b.getStepRepeat (row));
            EXPECT_EQ (a.getRandomRange (row), b.getRandomRange (row));
            EXPECT_EQ (a.getRandomChoices (row), b.getRandomChoices (row));
            EXPECT_EQ (a.getColour (row), b.getColour (row));

            // Row -1 is the list and has no row id to look up.
            if (row >= 0)
                EXPECT_EQ (b.getIndexForRowId (a.getRowId (row)), row);
        }

        // The next id has to agree as well, or rows added after a load would be numbered
        // differently.
        EXPECT_EQ (a.getNewRowId(), b.getNewRowId());
    }

    for (int row = 0; row < 3; ++row)
    {
        SampleRowData a, b;
        original.samples.getRowData (row, a);
        loaded.samples.getRowData (row, b);
        EXPECT_EQ (a.sampleId, b.sampleId);
        EXPECT_EQ (a.length, b.length);
        EXPECT_EQ (a.sampleStart, b.sampleStart);
        EXPECT_EQ (a.sampleEnd, b.sampleEnd);
        EXPECT_EQ (a.playMode, b.playMode);
        EXPECT_EQ (a.tune, b.tune);
        EXPECT_EQ (a.loopEnable, b.loopEnable);
        EXPECT_EQ (original.samples.getDisplayName (row), loaded.samples.getDisplayName (row));
        EXPECT_EQ (original.samples.getBpmEnabled (row), loaded.samples.getBpmEnabled (row));
        EXPECT_EQ (original.samples.getBpm (row), loaded.samples.getBpm (row));
        EXPECT_EQ (original.samples.getFreeTime (row), loaded.samples.getFreeTime (row));
        EXPECT_EQ (original.samples.getInsertType (row), loaded.samples.getInsertType (row));
        EXPECT_EQ (original.samples.getInsertPhaser (row).fback, loaded.samples.getInsertPhaser (row).fback);
        EXPECT_EQ (original.samples.getInsertPhaser (row).poles, loaded.samples.getInsertPhaser (row).poles);
        EXPECT_EQ (original.samples.getInsertDelay (row).pingpong, loaded.samples.getInsertDelay (row).pingpong);
        EXPECT_EQ (original.samples.getInsertDelay (row).mix, loaded.samples.getInsertDelay (row).mix);
    }

    // Compares the first three rows of each list. The fourth pitch row is covered by the text
    // comparison and by the checks shared by all lists above.
    for (int row = 0; row < 3; ++row)
    {
        AmplitudeRowData a, b;
        original.amplitude.getRowData (row, a);
        loaded.amplitude.getRowData (row, b);
        // Normalising makes these times the result of a calculation, so they get a tolerance.
        // Values stored as they were set, such as pan, must match exactly.
        EXPECT_NEAR (a.attack, b.attack, 1.0e-12);
        EXPECT_NEAR (a.hold, b.hold, 1.0e-12);
        EXPECT_EQ (a.pan, b.pan);
        EXPECT_EQ (a.fixedLength, b.fixedLength);

        PitchRowData c, d;
        original.pitch.getRowData (row, c);
        loaded.pitch.getRowData (row, d);
        EXPECT_EQ (c.pitch, d.pitch);
        EXPECT_EQ (c.release, d.release);
        EXPECT_EQ (c.envAmount, d.envAmount);
        EXPECT_EQ (c.fixedLength, d.fixedLength);

        FilterRowData e, f;
        original.filter.getRowData (row, e);
        loaded.filter.getRowData (row, f);
        EXPECT_EQ (e.type, f.type);
        EXPECT_EQ (e.cutoff, f.cutoff);
        EXPECT_EQ (e.res, f.res);

        EffectRowData g, h;
        original.effects.getRowData (row, g);
        loaded.effects.getRowData (row, h);
        EXPECT_EQ (g.delaySend, h.delaySend);
        EXPECT_EQ (g.plateSend, h.plateSend);
    }

    // Checked first, so that the loop below reads only rows that exist.
    ASSERT_EQ (loaded.modulation.getNumDestinations(), 3);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ (original.modulation.getSource (row), loaded.modulation.getSource (row));
        EXPECT_EQ (original.modulation.getDestination (row), loaded.modulation.getDestination (row));
        EXPECT_EQ (original.modulation.getDestinationStep (row), loaded.modulation.getDestinationStep (row));
        EXPECT_EQ (original.modulation.getDepth (row), loaded.modulation.getDepth (row));
        EXPECT_EQ (original.modulation.getRangeMin (row), loaded.modulation.getRangeMin (row));
        EXPECT_EQ (original.modulation.getRangeMax (row), loaded.modulation.getRangeMax (row));
    }
}

TEST (ModelDocument, ALoadedModelKeepsEditingWithFreshIds)
{
    Model original;
    buildThroughSetters (original);
    const auto parsed = juce::parseXML (original.createXml()->toString());

    Model loaded;
    loaded.load (*parsed);

    // Properties read back from text must still drive the rules: new ids come
    // after the loaded ones, and envelope setters still see the stored times.
    loaded.samples.addFiles ({ juce::File ("/s/clap.wav") });
    // The ids in use are 51 apart: 50, 101 and 152 are taken, so the new fourth row gets 203.
    EXPECT_EQ (loaded.samples.getRowId (3), 203);
    EXPECT_EQ (loaded.samples.getIndexForRowId (203), 3);

    // Row 0 carries the attack that was set to 0.9 before the save. A release of 0.5 on top would
    // overrun the step, so the times have to be normalised again.
    loaded.amplitude.setRelease (0, 0.5);
    AmplitudeRowData data;
    loaded.amplitude.getRowData (0, data);
    EXPECT_LE (data.attack + data.hold + data.decay + data.release, 1.0 + 1.0e-12);
    // Holds only if the setter read the loaded attack as a number and kept its share against the
    // new release.
    EXPECT_GT (data.attack, data.release);

    loaded.samples.setFollowRule (1, 3);
    // The default range runs from the first row's id to the last row's, by place and not by size:
    // after the move the list starts with 101, and the lower id 50 lies further down.
    EXPECT_EQ (loaded.samples.getRandomRange (1), std::make_pair (101, 203));
}
