#include "model/FilterListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

FilterListState::FilterListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : ListStateBase (listTree, undoManagerToUse)
{
}

void FilterListState::addRow (int insertIndex)
{
    beginEdit();

    juce::ValueTree row (IDs::Row);
    row.setProperty (IDs::row_id, getNewRowId() + 1, nullptr);
    row.setProperty (IDs::follow_rule, 0, nullptr);
    row.setProperty (IDs::filter_cutoff, 70.0, nullptr);
    row.setProperty (IDs::filter_res, 0.0, nullptr);
    row.setProperty (IDs::filter_type, 0, nullptr);
    row.setProperty (IDs::filter_attack, 0.1, nullptr);
    row.setProperty (IDs::filter_hold, 0.1, nullptr);
    row.setProperty (IDs::filter_decay, 0.1, nullptr);
    row.setProperty (IDs::filter_sustain, 1.0, nullptr);
    row.setProperty (IDs::filter_release, 0.1, nullptr);
    row.setProperty (IDs::filter_env_amount, 0.0, nullptr);
    row.setProperty (IDs::fixed_length, true, nullptr);
    state.addChild (row, insertIndex, undoManager);

    rebuildRowIndex();
    sendChangeMessage();
}

void FilterListState::setAttack (int index, double time)        { setEnvelopeProperty (index, IDs::filter_attack, time); }
void FilterListState::setHold (int index, double time)          { setEnvelopeProperty (index, IDs::filter_hold, time); }
void FilterListState::setDecay (int index, double time)         { setEnvelopeProperty (index, IDs::filter_decay, time); }
void FilterListState::setRelease (int index, double time)       { setEnvelopeProperty (index, IDs::filter_release, time); }
void FilterListState::setSustain (int index, double level)      { setRowProperty (index, IDs::filter_sustain, level); }
void FilterListState::setCutoff (int index, double cutoff)      { setRowProperty (index, IDs::filter_cutoff, cutoff); }
void FilterListState::setResonance (int index, double resonance) { setRowProperty (index, IDs::filter_res, resonance); }
void FilterListState::setEnvAmount (int index, double amount)   { setRowProperty (index, IDs::filter_env_amount, amount); }
void FilterListState::setFilterEnvAmount (int index, double amount) { setRowProperty (index, IDs::filter_env_amount, amount); }
void FilterListState::setFilterType (int index, int filterType) { setRowProperty (index, IDs::filter_type, filterType); }

double FilterListState::getCutoff (int index) const
{
    return getRow (index).getProperty (IDs::filter_cutoff, 70.0);
}

double FilterListState::getEnvAmount (int index) const
{
    return getRow (index).getProperty (IDs::filter_env_amount, 1.0);
}

int FilterListState::getFilterType (int index) const
{
    return getRow (index).getProperty (IDs::filter_type, 0);
}

bool FilterListState::getFixedLength (int index) const
{
    return getRow (index).getProperty (IDs::fixed_length, true);
}

void FilterListState::setFixedLength (int index, bool fixedLength)
{
    setEnvelopeProperty (index, IDs::fixed_length, fixedLength);
}

void FilterListState::getRowData (int index, FilterRowData& data) const
{
    const auto row = getRow (index);
    data.attack = row.getProperty (IDs::filter_attack, 0.0);
    data.hold = row.getProperty (IDs::filter_hold, 0.0);
    data.decay = row.getProperty (IDs::filter_decay, 0.01);
    data.sustain = row.getProperty (IDs::filter_sustain, 1.0);
    data.release = row.getProperty (IDs::filter_release, 0.01);
    data.type = row.getProperty (IDs::filter_type, 0);
    data.cutoff = row.getProperty (IDs::filter_cutoff, 70.0);
    data.res = row.getProperty (IDs::filter_res, 0.0);
    data.envAmount = row.getProperty (IDs::filter_env_amount, 0.0);
    data.fixedLength = row.getProperty (IDs::fixed_length, true);
}

void FilterListState::normaliseEnvelope (juce::ValueTree row)
{
    scaleEnvelopeToStep (row, IDs::filter_attack, IDs::filter_hold, IDs::filter_decay, IDs::filter_release);
}

void FilterListState::setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    auto row = getRow (index);
    beginEdit();
    writeProperty (row, property, value);
    normaliseEnvelope (row);
    sendChangeMessage();
}

} // namespace vxm
