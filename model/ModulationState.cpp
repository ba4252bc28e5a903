/*
 * Edits the modulation rows, translating between the menu indices and destination ids callers use
 * and the properties a row stores. A source becomes a type plus, for LFOs and macros, a number; a
 * destination is sorted by kindOf into a kind, which decides whether the row keeps a depth, a step
 * and a range. setSource and setDestination write several properties, so they ask the budget for
 * the total before opening a transaction, while the plain value setters share setRowProperty. Rows
 * are found by position alone, so no index has to be rebuilt after adding or removing one.
 */
#include "model/ModulationState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
/** What a destination keeps besides its id. The pitch destinations are ranged
    in semitones, the start offsets as a fraction of the sample. */
enum class DestinationKind
{
    none,
    global,
    perStep,
    globalPitch,
    stepPitch,
    globalStartOffset,
    stepStartOffset,
    unknown
};

// Sorts an id into the kind that drives setDestination. The ids with a range are picked out first,
// so 2 and 73 count as step destinations without being in the table below. For example, 26 lies in
// 24 to 28 and is perStep, 30 lies in no range and is global, and 92 is unknown.
DestinationKind kindOf (int destination)
{
    switch (destination)
    {
        case 0:  return DestinationKind::none;
        case 1:  return DestinationKind::globalPitch;
        case 2:  return DestinationKind::stepPitch;
        case 72: return DestinationKind::globalStartOffset;
        case 73: return DestinationKind::stepStartOffset;
        default: break;
    }

    // Has to come before the table search, whose fallback is global: an id past the end would
    // otherwise be given a depth. Raise the limit when adding an id.
    if (destination < 0 || destination > 91)
        return DestinationKind::unknown;

    // The destinations that apply to one step of a list; every other id is global.
    constexpr std::pair<int, int> perStepRanges[] = {
        { 4, 4 }, { 6, 6 }, { 8, 8 }, { 10, 10 }, { 14, 14 }, { 24, 28 }, { 34, 38 }, { 44, 48 },
        { 53, 56 }, { 78, 81 }, { 86, 86 }, { 88, 88 }, { 90, 90 }
    };

    for (const auto& [first, last] : perStepRanges)
        if (destination >= first && destination <= last)
            return DestinationKind::perStep;

    return DestinationKind::global;
}
} // namespace

ModulationState::ModulationState (juce::ValueTree modulationTree, juce::UndoManager* undoManagerToUse)
    : qlw::ValueTreeWrapper (modulationTree, undoManagerToUse)
{
}

ModulationState::~ModulationState() = default;

int ModulationState::getNumDestinations() const
{
    return state.getNumChildren();
}

void ModulationState::addDestination()
{
    // A full matrix returns before the transaction, so listeners get no broadcast in this case.
    if (getNumDestinations() >= maxRows)
        return;

    beginEdit();

    // Built detached and without the undo manager, so adding the finished row is the only action
    // to undo.
    juce::ValueTree row (IDs::Destination);
    row.setProperty (IDs::type, 0, nullptr);
    budget->addChild (state, row, -1, undoManager);

    sendChangeMessage();
}

// The rows behind the removed one move down by one, so a position held from before the call may
// name another row afterwards.
void ModulationState::removeDestination (int index)
{
    beginEdit();

    if (getRow (index).isValid())
        budget->removeChild (state, index, undoManager);

    sendChangeMessage();
}

int ModulationState::getSourceType (int index) const
{
    return getRow (index).getProperty (IDs::type, 0);
}

// Rebuilds the menu index that setSource took apart: type 2 with macro_num 2 gives 7. A missing
// number counts as 1, so a bare type 1 gives 1 and a bare type 2 gives 6. A type outside 1 to 5
// reads as no source.
int ModulationState::getSource (int index) const
{
    const auto row = getRow (index);

    switch ((int) row.getProperty (IDs::type, 0))
    {
        case 1:  return row.getProperty (IDs::lfo_num, 1);
        case 2:  return (int) row.getProperty (IDs::macro_num, 1) + 5;
        case 3:  return 10;
        case 4:  return 11;
        case 5:  return 12;
        default: return 0;
    }
}

// Source 7 is stored as type 2 with macro_num 2 and loses any lfo_num; source 11 is stored as type
// 4 with neither number. An index out of range or a refusal by the budget opens no transaction but
// still broadcasts, so listeners can read the unchanged row again.
void ModulationState::setSource (int index, int source)
{
    auto row = getRow (index);
    // An upper estimate: the type and the macro number are never greater than the source itself,
    // and at most one of the two numbers is written.
    const auto most = DocumentBudget::ofProperty (IDs::type, source) + DocumentBudget::ofProperty (IDs::lfo_num, source)
                      + DocumentBudget::ofProperty (IDs::macro_num, source);

    if (row.isValid() && source >= 0 && source <= 12 && budget->allows (most))
    {
        beginEdit();
        int type = 0;

        if (source >= 1 && source <= 5)
            type = 1;
        else if (source >= 6 && source <= 9)
            type = 2;
        else if (source >= 10)
            type = source - 7;

        budget->setProperty (row, IDs::type, type, undoManager);

        // The number of the other source type is removed, so getLfoNumber and getMacroNumber give
        // 0 for a row that does not use them.
        if (type == 1)
            budget->setProperty (row, IDs::lfo_num, source, undoManager);
        else
            budget->removeProperty (row, IDs::lfo_num, undoManager);

        if (type == 2)
            budget->setProperty (row, IDs::macro_num, source - 5, undoManager);
        else
            budget->removeProperty (row, IDs::macro_num, undoManager);
    }

    sendChangeMessage();
}

int ModulationState::getLfoNumber (int index) const
{
    return getRow (index).getProperty (IDs::lfo_num, 0);
}

int ModulationState::getMacroNumber (int index) const
{
    return getRow (index).getProperty (IDs::macro_num, 0);
}

int ModulationState::getDestination (int index) const
{
    return getRow (index).getProperty (IDs::dest_id, 0);
}

// Each kind states below what it keeps, and the helpers add or remove only what differs. Going
// from id 1 to 2 leaves a depth of 0.4 and an edited range alone and adds a step of -1; going on
// to 3 removes the step and the range, so a later return to 1 starts again at -12 to 12.
void ModulationState::setDestination (int index, int destination)
{
    // At most the destination and every value a kind keeps, at their defaults.
    auto row = getRow (index);
    const auto most = DocumentBudget::ofProperty (IDs::dest_id, destination) + DocumentBudget::ofProperty (IDs::depth, 1.0)
                      + DocumentBudget::ofProperty (IDs::dest_step, -1) + DocumentBudget::ofProperty (IDs::range_min, -12)
                      + DocumentBudget::ofProperty (IDs::range_max, 12) + DocumentBudget::ofProperty (IDs::quantise, false);

    // Checked before the first write, so a refusal cannot leave a new destination with the values
    // of the old kind.
    if (! row.isValid() || ! budget->allows (most))
    {
        sendChangeMessage();
        return;
    }

    beginEdit();
    budget->setProperty (row, IDs::dest_id, destination, undoManager);

    // An existing depth is left as it is; 1.0 is written only when the row has none.
    const auto keepDepth = [&] (bool keep)
    {
        if (! keep)
            budget->removeProperty (row, IDs::depth, undoManager);
        else if (! row.hasProperty (IDs::depth))
            budget->setProperty (row, IDs::depth, 1.0, undoManager);
    };

    // A fresh step is -1, meaning that no row is chosen yet.
    const auto keepStep = [&] (bool keep)
    {
        if (! keep)
            budget->removeProperty (row, IDs::dest_step, undoManager);
        else if (! row.hasProperty (IDs::dest_step))
            budget->setProperty (row, IDs::dest_step, -1, undoManager);
    };

    // A range survives a move between the ranged kinds: the defaults are
    // written only while the row has none.
    const auto keepRange = [&] (bool keep, int defaultMin, int defaultMax)
    {
        if (! keep)
        {
            budget->removeProperty (row, IDs::range_min, undoManager);
            budget->removeProperty (row, IDs::range_max, undoManager);
            budget->removeProperty (row, IDs::quantise, undoManager);
        }
        else if (! row.hasProperty (IDs::range_min))
        {
            budget->setProperty (row, IDs::range_min, defaultMin, undoManager);
            budget->setProperty (row, IDs::range_max, defaultMax, undoManager);
            budget->setProperty (row, IDs::quantise, false, undoManager);
        }
    };

    switch (kindOf (destination))
    {
        // The id 0 itself stays stored; only the values that belong to a real destination go.
        case DestinationKind::none:
            keepStep (false);
            keepDepth (false);
            keepRange (false, 0, 0);
            break;

        case DestinationKind::global:
            keepStep (false);
            keepRange (false, 0, 0);
            keepDepth (true);
            break;

        case DestinationKind::perStep:
            keepRange (false, 0, 0);
            keepDepth (true);
            keepStep (true);
            break;

        case DestinationKind::globalPitch:
            keepStep (false);
            keepDepth (true);
            keepRange (true, -12, 12);
            break;

        case DestinationKind::stepPitch:
            keepStep (true);
            keepDepth (true);
            keepRange (true, -12, 12);
            break;

        // The start offset kinds have a range but no depth, so getDepth gives 0 for such a row.
        case DestinationKind::globalStartOffset:
            keepDepth (false);
            keepStep (false);
            keepRange (true, 0, 1);
            break;

        case DestinationKind::stepStartOffset:
            keepDepth (false);
            keepStep (true);
            keepRange (true, 0, 1);
            break;

        // The id has already been written, and the row keeps whatever other values it had.
        case DestinationKind::unknown:
            break;
    }

    sendChangeMessage();
}

float ModulationState::getDepth (int index) const
{
    return (float) (double) getRow (index).getProperty (IDs::depth, 0.0);
}

// Stored as given, without a limit, and as a double, which the getter narrows back to float.
void ModulationState::setDepth (int index, float depth)
{
    setRowProperty (index, IDs::depth, (double) depth);
}

float ModulationState::getRangeMin (int index) const
{
    return (float) (double) getRow (index).getProperty (IDs::range_min, 0.0);
}

// For rows whose kind has a range: setDestination takes a stored minimum as the sign that the
// maximum and the quantise flag exist too. The minimum is not compared with the maximum.
void ModulationState::setRangeMin (int index, float value)
{
    setRowProperty (index, IDs::range_min, (double) value);
}

float ModulationState::getRangeMax (int index) const
{
    return (float) (double) getRow (index).getProperty (IDs::range_max, 0.0);
}

void ModulationState::setRangeMax (int index, float value)
{
    setRowProperty (index, IDs::range_max, (double) value);
}

// Gives 0 when the row stores no step, which differs from the -1 of a stored step with no row
// chosen.
int ModulationState::getDestinationStep (int index) const
{
    return getRow (index).getProperty (IDs::dest_step, 0);
}

void ModulationState::setDestinationStep (int index, int rowId)
{
    setRowProperty (index, IDs::dest_step, rowId);
}

// The returned tree is a handle to the shared node, so writing to it changes the matrix itself. An
// index out of range gives an invalid tree, from which the getters read their defaults.
juce::ValueTree ModulationState::getRow (int index) const
{
    return state.getChild (index);
}

void ModulationState::beginEdit()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
}

// The transaction is opened before the write so that each value change undoes on its own, and the
// broadcast follows it so that listeners read the new value.
void ModulationState::setRowProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    auto row = getRow (index);
    beginEdit();
    budget->setProperty (row, property, value, undoManager);
    sendChangeMessage();
}

} // namespace vxm
