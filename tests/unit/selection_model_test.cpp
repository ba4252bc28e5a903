// The selection: one list at a time, positions kept ascending and unique, and
// queries about another list answering as for an empty selection.

#include "model/SelectionModel.h"

#include <gtest/gtest.h>

using namespace vxm;
using List = SelectionModel::ListType;

namespace
{
// A step of a scenario and the selection expected after it.
struct Step
{
    enum Action { select, deselect, clear } action;
    int index;
    // A clear step ignores its index and list, since run() calls clear() without arguments; those
    // two fields can hold any value there.
    List list;
    std::set<int> indices;
    List listAfter;
};

// Plays the steps in order on one model, so each expectation also depends on the steps before it.
// Positions and list type are both compared after every step.
void run (const std::vector<Step>& steps)
{
    SelectionModel selection;
    int number = 0;

    for (const auto& step : steps)
    {
        // Failures carry the step's number, counted from 1, because all steps share the same two
        // expectations below.
        SCOPED_TRACE (++number);

        switch (step.action)
        {
            case Step::select:   selection.select (step.index, step.list); break;
            case Step::deselect: selection.deselect (step.index, step.list); break;
            case Step::clear:    selection.clear(); break;
        }

        EXPECT_EQ (selection.getIndices(), step.indices);
        EXPECT_EQ (selection.getListType(), step.listAfter);
    }
}
} // namespace

TEST (SelectionModel, SelectingInAnotherListDropsTheOldSelection)
{
    run ({
        { Step::select, 0, List::samples, { 0 }, List::samples },
        { Step::select, 1, List::samples, { 0, 1 }, List::samples },
        { Step::select, 2, List::amplitude, { 2 }, List::amplitude },
        { Step::select, 2, List::amplitude, { 2 }, List::amplitude }, // already selected
        { Step::select, 0, List::amplitude, { 0, 2 }, List::amplitude },
    });
}

TEST (SelectionModel, DeselectOnlyActsOnTheSelectedList)
{
    // Deselecting 1 in the filter list leaves { 1, 3 } because the selection belongs to pitch, and
    // 7 was not selected, so removing it changes nothing. The last step names the right list and a
    // selected position, so 1 goes.
    run ({
        { Step::select, 3, List::pitch, { 3 }, List::pitch },
        { Step::select, 1, List::pitch, { 1, 3 }, List::pitch },
        { Step::deselect, 1, List::filter, { 1, 3 }, List::pitch },
        { Step::deselect, 7, List::pitch, { 1, 3 }, List::pitch },
        { Step::deselect, 1, List::pitch, { 3 }, List::pitch },
    });
}

TEST (SelectionModel, ClearKeepsTheListOfTheLastSelection)
{
    run ({
        { Step::select, 4, List::effects, { 4 }, List::effects },
        { Step::clear, 0, List::samples, {}, List::effects },
        { Step::select, 1, List::effects, { 1 }, List::effects },
    });
}

TEST (SelectionModel, QueriesAnswerOnlyForTheSelectedList)
{
    struct Case
    {
        std::set<int> selected;
        List selectedList, asked;
        bool isSelected0, hasMultiple;
        int single;
    };

    // The single answer is -1 unless exactly one position is selected in the asked list: { 5 }
    // gives 5, while { 0, 1 } gives -1 with hasMultiple true.
    const Case cases[] = {
        { {}, List::samples, List::samples, false, false, -1 },
        { { 0 }, List::samples, List::samples, true, false, 0 },
        { { 0 }, List::samples, List::amplitude, false, false, -1 },
        { { 0, 1 }, List::samples, List::samples, true, true, -1 },
        { { 0, 1 }, List::samples, List::effects, false, false, -1 },
        { { 5 }, List::filter, List::filter, false, false, 5 },
    };

    for (const auto& c : cases)
    {
        SelectionModel selection;
        // Leaves an empty selection that already belongs to selectedList, as clear() keeps the
        // list. The first case needs this, because its loop below selects nothing.
        selection.select (99, c.selectedList);
        selection.clear();
        for (int index : c.selected)
            selection.select (index, c.selectedList);

        EXPECT_EQ (selection.isSelected (0, c.asked), c.isSelected0);
        EXPECT_EQ (selection.hasMultiple (c.asked), c.hasMultiple);
        EXPECT_EQ (selection.getSingle (c.asked), c.single);
    }
}
