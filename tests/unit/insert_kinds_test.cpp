// The table of insert kinds: the numbers and names stored documents use, and
// that the model, the engine and the voices read a row's insert alike.

#include "engine/SampleCache.h"
#include "engine/StepReaders.h"
#include "engine/StepRecords.h"
#include "engine/VoiceInserts.h"
#include "model/InsertKinds.h"
#include "model/SampleListState.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vxm;

namespace
{
/** A record as the properties it is stored under, so two records of any kind compare field by field. */
template <typename Kind>
juce::NamedValueSet storedForm (const typename Kind::Settings& settings)
{
    juce::NamedValueSet stored;
    Kind::write (settings, [&stored] (const juce::Identifier& property, const juce::var& value)
                 { stored.set (property, value); });
    return stored;
}

std::string describe (const juce::NamedValueSet& stored)
{
    std::string text;
    for (const auto& [name, value] : stored)
        text += name.toString().toStdString() + "=" + value.toString().toStdString() + " ";
    return text;
}

/** A sample list of one row that plays the kind, with the given insert properties. */
juce::ValueTree listWithOneRow (int insertType, const juce::NamedValueSet& insertProperties)
{
    juce::ValueTree list (IDs::SampleList);
    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, 1, nullptr);
    row.setProperty (IDs::insert_type, insertType, nullptr);
    for (const auto& [name, value] : insertProperties)
        row.setProperty (name, value, nullptr);
    list.appendChild (row, nullptr);
    return list;
}

template <typename Kind>
typename Kind::Settings readByEngine (const juce::ValueTree& row)
{
    SampleCache cache;
    SampleStep step;
    SampleRowReader { cache } (row, step);
    EXPECT_EQ (step.insertType, Kind::type);
    return step.insertSettings.*Kind::member;
}

/** Settings unlike every default, in the record's own types. */
juce::NamedValueSet editedProperties (const juce::NamedValueSet& defaults)
{
    juce::NamedValueSet edited;
    for (const auto& [name, value] : defaults)
    {
        if (value.isBool())
            edited.set (name, ! (bool) value);
        else if (value.isInt())
            edited.set (name, (int) value + 3);
        else
            edited.set (name, (double) (float) ((double) value + 0.25)); // the records hold floats
    }
    return edited;
}
} // namespace

TEST (InsertKinds, TypeIdsNamesAndModulationSlotsAreTheStoredOnes)
{
    struct Expected
    {
        int type;
        const char* name;
        int slot;
    };
    // Documents store the ids; the slots line up with the matrix's insert destinations.
    const std::vector<Expected> expected { { 1, "Filter", 53 }, { 2, "Phaser", 54 }, { 3, "Reverb", 56 },
                                           { 4, "Delay", 55 },  { 5, "Crush", 57 } };

    std::vector<Expected> visited;
    forEachInsertKind ([&] (auto kind)
    {
        using Kind = decltype (kind);
        using Columns = VoiceInsertOf<Kind>;
        visited.push_back ({ Kind::type, Kind::name, Columns::slot });

        typename Columns::Insert insert;
        EXPECT_EQ (insert.getType(), Kind::type) << Kind::name;
    });

    ASSERT_EQ (visited.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (visited[i].type, expected[i].type);
        EXPECT_STREQ (visited[i].name, expected[i].name);
        EXPECT_EQ (visited[i].slot, expected[i].slot) << expected[i].name;
        EXPECT_EQ (insertKindName (expected[i].type), expected[i].name);
        EXPECT_EQ (insertModulationSlot (expected[i].type), expected[i].slot);
    }

    EXPECT_EQ (numInsertTypes, 6);

    // What a stored document may hold besides the kinds.
    for (const int other : { InsertType::none, -1, 6, 99 })
    {
        EXPECT_FALSE (isInsertKind (other)) << other;
        EXPECT_FALSE (visitInsertKind (other, [] (auto) { FAIL(); })) << other;
        EXPECT_EQ (insertModulationSlot (other), -1) << other;
    }
    EXPECT_EQ (insertKindName (InsertType::none), "-");
    EXPECT_EQ (insertKindName (6), "");
}

TEST (InsertKinds, TheEngineReadsEveryKindAsTheModelDoes)
{
    forEachInsertKind ([] (auto kind)
    {
        using Kind = decltype (kind);
        SCOPED_TRACE (Kind::name);

        // A row without any of the kind's properties: the defaults of an unedited row.
        {
            const auto list = listWithOneRow (Kind::type, {});
            SampleListState samples (list, nullptr);
            const auto modelDefaults = storedForm<Kind> (samples.template getInsert<Kind> (0));
            const auto engineDefaults = storedForm<Kind> (readByEngine<Kind> (list.getChild (0)));

            EXPECT_EQ (engineDefaults, modelDefaults) << "engine " << describe (engineDefaults) << "\nmodel "
                                                      << describe (modelDefaults);
            EXPECT_EQ (modelDefaults, storedForm<Kind> (Kind::defaults()));
        }

        // A row the model wrote: the engine plays what the editor shows.
        {
            const auto edited = editedProperties (storedForm<Kind> (Kind::defaults()));
            const auto list = listWithOneRow (Kind::type, edited);
            SampleListState samples (list, nullptr);
            const auto settings = samples.template getInsert<Kind> (0);
            ASSERT_EQ (storedForm<Kind> (settings), edited) << describe (storedForm<Kind> (settings)) << "\n" << describe (edited);

            // Written back through the model, then read by the engine.
            list.getChild (0).removeAllProperties (nullptr);
            list.getChild (0).setProperty (IDs::insert_type, Kind::type, nullptr);
            samples.template setInsert<Kind> (0, settings);

            EXPECT_EQ (storedForm<Kind> (readByEngine<Kind> (list.getChild (0))), edited);
        }
    });
}

TEST (InsertKinds, AStepWithoutAKnownInsertKeepsTheFilterDefaults)
{
    // A step of an unknown type plays no insert; its record is still defined.
    for (const int type : { InsertType::none, 6, -3 })
    {
        SampleCache cache;
        SampleStep step;
        SampleRowReader { cache } (listWithOneRow (type, {}).getChild (0), step);

        EXPECT_EQ (storedForm<InsertKind<InsertType::filter>> (step.insertSettings.filter),
                   storedForm<InsertKind<InsertType::filter>> (InsertKind<InsertType::filter>::defaults()))
            << type;
    }
}
