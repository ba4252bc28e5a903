// Row ids, the id-to-position map, follow rules with their default arguments
// (on rows and on the list node), random choices and colour tags: the parts
// every step list shares.

#include "model/EffectListState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <map>

using namespace vxm;

namespace
{
// The effect list adds the fewest properties of its own, so the base's
// behaviour stands out in it.
struct ListFixture : public ::testing::Test
{
    juce::UndoManager undoManager;
    juce::ValueTree tree { IDs::EffectList };
    // The list works on the same node as tree, since ValueTree is a shared handle. Tests can
    // therefore edit or inspect properties directly through tree and see the same data the list
    // does.
    EffectListState list { tree, &undoManager };

    void appendRows (int count)
    {
        for (int i = 0; i < count; ++i)
            list.addRow (-1);
    }

    std::vector<int> rowIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < list.getNumRows(); ++i)
            ids.push_back (list.getRowId (i));
        return ids;
    }

    // Follows the list's own convention that index -1 means the list node and 0 upwards means a
    // row.
    juce::ValueTree node (int index) const { return index == -1 ? tree : tree.getChild (index); }
};

const juce::Identifier* const ruleArguments[] = {
    &IDs::step_choice, &IDs::random_start, &IDs::random_end, &IDs::random_choices, &IDs::step_repeat
};
} // namespace

TEST_F (ListFixture, NewRowIdsRiseBy51FromFifty)
{
    // getNewRowId gives the largest id plus 50, with an empty list counting as -1, and the added
    // row takes one more. So 49 leads to 50, then 50 + 50 + 1 = 101, then 152.
    EXPECT_EQ (list.getNewRowId(), 49);

    appendRows (3);
    EXPECT_EQ (rowIds(), (std::vector<int> { 50, 101, 152 }));

    for (int position = 0; position < 3; ++position)
        EXPECT_EQ (list.getIndexForRowId (list.getRowId (position)), position);
}

TEST_F (ListFixture, RemovingTheLargestIdFreesItAndRemovingAnotherDoesNot)
{
    struct Case
    {
        int removedPosition;
        std::vector<int> idsAfterAdding;
    };

    const Case cases[] = {
        { 1, { 50, 101 } },  // 101 removed: the next row takes 101 again
        { 0, { 101, 152 } }, // 50 removed: 101 is still the largest
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.removedPosition);
        // Emptying the tree also restarts the ids, because they are worked out from the rows
        // present and not from a counter. Each case begins again with 50 and 101.
        tree.removeAllChildren (nullptr);
        appendRows (2);

        const int removedId = list.getRowId (c.removedPosition);
        list.removeRow (c.removedPosition);
        EXPECT_EQ (list.getIndexForRowId (removedId), -1);

        list.addRow (-1);
        EXPECT_EQ (rowIds(), c.idsAfterAdding);
        EXPECT_EQ (list.getIndexForRowId (c.idsAfterAdding.back()), 1);
    }
}

TEST_F (ListFixture, ATargetNamingARemovedLargestIdNamesItsSuccessor)
{
    appendRows (2);
    list.setFollowRule (0, 2);
    // This has to follow setFollowRule, which writes rule 2's own default, the first row's id,
    // over whatever step choice was there.
    list.setStepChoice (0, 101);

    list.removeRow (1);
    list.addRow (-1);

    // The target is stored as an id and removing its row does not clear it. The new row is given
    // 101 again, so the old target now leads to it.
    EXPECT_EQ (list.getIndexForRowId (list.getStepChoice (0)), 1);
}

TEST_F (ListFixture, RowsWithoutIdsReadAsZeroAndDuplicateIdsMapToTheLaterRow)
{
    for (int id : { 70, 0, 70 })
    {
        juce::ValueTree row (IDs::Row);
        if (id != 0)
            row.setProperty (IDs::row_id, id, nullptr);
        tree.appendChild (row, nullptr);
    }

    // The rows were appended straight to the tree, so the id map knows nothing of them until it is
    // rebuilt.
    list.rebuildRowIndex();

    EXPECT_EQ (list.getRowId (1), 0);
    // A row without an id is still entered in the map, under 0, so looking up 0 can find a real
    // row here and does not give -1.
    EXPECT_EQ (list.getIndexForRowId (0), 1);
    EXPECT_EQ (list.getIndexForRowId (70), 2);
    // The largest id is 70, so the answer is 70 + 50; the duplicate and the missing id make no
    // difference.
    EXPECT_EQ (list.getNewRowId(), 120);
}

TEST_F (ListFixture, TheIndexIsOnlyRebuiltByListOperationsAndLoads)
{
    appendRows (2);
    tree.removeChild (0, nullptr); // a direct edit, as a loader makes

    // The map still holds the position from before the removal. Code that edits the tree directly
    // must call rebuildRowIndex before it looks up ids.
    EXPECT_EQ (list.getIndexForRowId (101), 1);
    list.rebuildRowIndex();
    EXPECT_EQ (list.getIndexForRowId (101), 0);
}

TEST_F (ListFixture, DuplicateInsertsACopyWithANewIdWhereAsked)
{
    struct Case
    {
        int insertIndex;
        int copyPosition;
    };

    // With three rows, 3 is already the end; -1 and 17 are both taken as the end too. Inserting at
    // 0 pushes the other rows down.
    for (const auto& c : { Case { 3, 3 }, Case { -1, 3 }, Case { 0, 0 }, Case { 17, 3 } })
    {
        SCOPED_TRACE (c.insertIndex);
        tree.removeAllChildren (nullptr);
        appendRows (3);
        // Rule 5 also writes a step repeat of 1, which is the value expected on the copy below.
        list.setFollowRule (2, 5);
        list.setColour (2, 6);
        list.setReverbSend (2, 40.0);

        list.duplicateRow (2, c.insertIndex);

        ASSERT_EQ (list.getNumRows(), 4);
        // The largest id is 152, so the copy gets 152 + 50 + 1 = 203 wherever it is inserted.
        EXPECT_EQ (list.getRowId (c.copyPosition), 203);
        EXPECT_EQ (list.getIndexForRowId (203), c.copyPosition);
        EXPECT_EQ (list.getFollowRule (c.copyPosition), 5);
        EXPECT_EQ (list.getStepRepeat (c.copyPosition), 1);
        EXPECT_EQ (list.getColour (c.copyPosition), 6);

        // The reverb send belongs to the effect list and not to the shared base, so this shows
        // that the copy carries such properties as well.
        EffectRowData data;
        list.getRowData (c.copyPosition, data);
        EXPECT_EQ (data.reverbSend, 40.0);
    }
}

TEST_F (ListFixture, MoveKeepsIdsAndClampsTheTargetToTheEnd)
{
    struct Case
    {
        int from, to;
        std::vector<int> ids;
    };

    // The target is the row's position once it has been moved. Both 5 and -1 put the first row
    // last, and the ids travel with their rows.
    const Case cases[] = {
        { 0, 5, { 101, 152, 50 } },
        { 0, -1, { 101, 152, 50 } },
        { 2, 0, { 152, 50, 101 } },
        { 1, 1, { 50, 101, 152 } },
        { 7, 0, { 50, 101, 152 } }, // no row to move
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        tree.removeAllChildren (nullptr);
        appendRows (3);

        list.moveRow (c.from, c.to);

        EXPECT_EQ (rowIds(), c.ids);
        for (int position = 0; position < 3; ++position)
            EXPECT_EQ (list.getIndexForRowId (c.ids[(size_t) position]), position);
    }
}

TEST_F (ListFixture, EachRuleWritesItsDefaultsOnARowAndOnTheListNode)
{
    // Every argument present beforehand, so the test sees what each rule removes.
    struct Case
    {
        int rule;
        std::map<juce::String, juce::var> arguments; // what remains afterwards
    };

    // An argument missing from the map must be removed. Rule 2 defaults to the first row's id, and
    // rule 3 to the first and last ids. The unknown rules 7 and -1 are stored as given and leave
    // every argument alone.
    const Case cases[] = {
        { 0, {} },
        { 1, {} },
        { 2, { { "step_choice", 50 } } },
        { 3, { { "random_start", 50 }, { "random_end", 203 } } },
        { 4, { { "random_choices", "" } } },
        { 5, { { "step_repeat", 1 } } },
        { 7, { { "step_choice", 9 }, { "random_start", 9 }, { "random_end", 9 }, { "random_choices", "9" }, { "step_repeat", 9 } } },
        { -1, { { "step_choice", 9 }, { "random_start", 9 }, { "random_end", 9 }, { "random_choices", "9" }, { "step_repeat", 9 } } },
    };

    appendRows (4); // ids 50, 101, 152, 203

    // Row 3 is the last row, so a default of 50 shows that the first row in the list is meant and
    // not the row being set.
    for (const int index : { 3, -1 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE ("node " + juce::String (index) + ", rule " + juce::String (c.rule));
            auto target = node (index);

            // The value 9 is neither a row id nor a default here, so an argument left alone can be
            // told from one that was rewritten.
            for (auto* argument : ruleArguments)
                target.setProperty (*argument, *argument == IDs::random_choices ? juce::var ("9") : juce::var (9), nullptr);

            list.setFollowRule (index, c.rule);

            EXPECT_EQ ((int) target.getProperty (IDs::follow_rule), c.rule);
            EXPECT_EQ (list.getFollowRule (index), c.rule);

            for (auto* argument : ruleArguments)
            {
                // Absent and empty are different results: rule 4 must leave random_choices present
                // as empty text, while rule 0 must remove it. Values are compared as text, so a
                // number and its string form count as equal.
                const auto expected = c.arguments.find (argument->toString());

                if (expected == c.arguments.end())
                    EXPECT_FALSE (target.hasProperty (*argument)) << argument->toString();
                else
                    EXPECT_EQ (target.getProperty (*argument).toString(), expected->second.toString()) << argument->toString();
            }

            // The list node is not a row, so setting a rule on it must not give it a row id.
            EXPECT_FALSE (tree.hasProperty (IDs::row_id));
        }
    }
}

TEST_F (ListFixture, RuleDefaultsOnAnEmptyListNameNoRow)
{
    list.setFollowRule (-1, 2);
    // The fallback of -7 tells a stored 0 from a missing property. No row added by the list has id
    // 0, since they start at 50.
    EXPECT_EQ ((int) tree.getProperty (IDs::step_choice, -7), 0);

    list.setFollowRule (-1, 3);
    EXPECT_EQ (list.getRandomRange (-1), std::make_pair (0, 0));
    // getRandomRange also gives (0, 0) when nothing is stored, so the property itself is checked
    // to show that the rule wrote it.
    EXPECT_TRUE (tree.hasProperty (IDs::random_end));
}

TEST_F (ListFixture, SwitchingBackToChoicesStartsFromNone)
{
    appendRows (3);
    list.setFollowRule (1, 4);
    list.setRandomChoices (1, { 50, 152 });

    list.setFollowRule (1, 0);
    EXPECT_FALSE (tree.getChild (1).hasProperty (IDs::random_choices));

    // Rule 4 writes an empty choice list and does not bring back 50 and 152, which went when rule
    // 0 removed the property.
    list.setFollowRule (1, 4);
    EXPECT_TRUE (list.getRandomChoices (1).empty());
}

TEST_F (ListFixture, ChoicesAreStoredAscendingWithoutSpacesOrTrailingComma)
{
    appendRows (1);

    struct Case
    {
        std::set<int> ids;
        juce::String text;
    };

    // The order is numeric, so -3 comes before 50. Ids are not checked against the rows: only row
    // 50 exists here, yet the others are stored and read back.
    for (const auto& c : { Case { { 152, 50, 101 }, "50,101,152" }, Case { { 101 }, "101" }, Case { {}, "" },
                           Case { { 50, -3 }, "-3,50" } })
    {
        list.setRandomChoices (0, c.ids);
        EXPECT_EQ (tree.getChild (0).getProperty (IDs::random_choices).toString(), c.text);
        EXPECT_EQ (list.getRandomChoices (0), c.ids);
    }
}

TEST_F (ListFixture, ChoicesTextParser)
{
    appendRows (1);

    struct Case
    {
        juce::String text;
        std::set<int> ids;
    };

    // Empty text means no choices, but once there is a comma each empty piece counts as 0. So
    // "50," gives 0 and 50, and the two empty pieces of "," collapse into a single 0.
    const Case cases[] = {
        { "", {} },
        { "50,101,152", { 50, 101, 152 } },
        { "50,,101", { 0, 50, 101 } },     // an empty entry reads as 0
        { "101,50,101,50", { 50, 101 } },  // repeats collapse
        { "50,", { 0, 50 } },
        { ",", { 0 } },
        { " 50, 101x,abc", { 0, 50, 101 } }, // leading spaces skipped, digits up to the first other character
        { "-5,+7", { -5, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Written past the setter, so the parser also meets text that setRandomChoices would not
        // produce.
        tree.getChild (0).setProperty (IDs::random_choices, c.text, nullptr);
        EXPECT_EQ (list.getRandomChoices (0), c.ids);
    }

    tree.getChild (0).removeProperty (IDs::random_choices, nullptr);
    EXPECT_TRUE (list.getRandomChoices (0).empty());
}

TEST_F (ListFixture, ListNodeArgumentsAreSeparateFromRowArguments)
{
    appendRows (2);
    list.setStepChoice (-1, 101);
    // The range is given high to low and must come back that way: its ends are row ids kept in the
    // order given, not sorted.
    list.setRandomRange (-1, { 101, 50 });
    list.setRandomChoices (-1, { 50 });

    EXPECT_EQ (list.getStepChoice (-1), 101);
    EXPECT_EQ (list.getRandomRange (-1), std::make_pair (101, 50));
    EXPECT_EQ (list.getRandomChoices (-1), std::set<int> { 50 });
    // Row 0 had no arguments set, and it reads the plain defaults instead of falling back on the
    // list node's values.
    EXPECT_EQ (list.getStepChoice (0), 0);
    EXPECT_EQ (list.getRandomRange (0), std::make_pair (0, 0));
}

TEST_F (ListFixture, RowOnlyOperationsIgnoreTheListNode)
{
    appendRows (1);
    // Planted directly on the list node, so a getter that accepted -1 would return 4 or 3 instead
    // of the defaults.
    tree.setProperty (IDs::step_repeat, 4, nullptr);
    tree.setProperty (IDs::colour, 3, nullptr);

    EXPECT_EQ (list.getStepRepeat (-1), 1);
    EXPECT_EQ (list.getColour (-1), 0);

    list.setStepRepeat (-1, 9);
    list.setColour (-1, 8);
    EXPECT_EQ ((int) tree.getProperty (IDs::step_repeat), 4);
    EXPECT_EQ ((int) tree.getProperty (IDs::colour), 3);
}

TEST_F (ListFixture, DefaultsForMissingPropertiesAndMissingRows)
{
    appendRows (1);

    // Index 0 is a row with nothing set, 5 lies past the end, and -2 is neither a row nor the list
    // node. All three must give the same defaults.
    for (const int index : { 0, 5, -2 })
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (list.getStepRepeat (index), 1);
        EXPECT_EQ (list.getStepChoice (index), 0);
        EXPECT_EQ (list.getColour (index), 0);
        EXPECT_EQ (list.getRandomRange (index), std::make_pair (0, 0));
        EXPECT_TRUE (list.getRandomChoices (index).empty());
    }

    EXPECT_EQ (list.getFollowRule (0), 0);
    EXPECT_EQ (list.getRowId (5), 0);
    EXPECT_EQ (list.getIndexForRowId (12345), -1);
}

TEST_F (ListFixture, SettersOnAMissingRowChangeNothing)
{
    appendRows (2);
    // A deep copy is needed: a plain ValueTree copy would share the node, and the comparison at
    // the end would pass whatever the setters did.
    const auto before = tree.createCopy();

    list.setFollowRule (9, 2);
    list.setStepChoice (9, 50);
    list.setStepRepeat (9, 3);
    list.setRandomRange (9, { 50, 101 });
    list.setRandomChoices (9, { 50 });
    list.setColour (9, 4);
    list.removeRow (9);
    // The insert position 0 is valid, so only the missing source row can stop this one.
    list.duplicateRow (9, 0);

    EXPECT_TRUE (tree.isEquivalentTo (before));
}

TEST_F (ListFixture, ColourIsStoredAsTextAndReadEitherWay)
{
    appendRows (2);
    list.setColour (0, 7);
    tree.getChild (1).setProperty (IDs::colour, 7, nullptr); // as the sample adder writes it

    // getColour reads text and numbers alike and would hide the stored type, so the property is
    // examined itself.
    EXPECT_TRUE (tree.getChild (0).getProperty (IDs::colour).isString());
    EXPECT_EQ (list.getColour (0), 7);
    EXPECT_EQ (list.getColour (1), 7);
}
