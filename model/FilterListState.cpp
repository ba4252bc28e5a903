/*
 * Keeps each step's filter settings in its row and hands the envelope part to EnvelopeListState,
 * which it gives the filter's own property names. Type, cutoff, resonance and envelope amount are
 * written straight through setRowProperty, since none of them affects the sum of the envelope
 * times.
 */
#include "model/FilterListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
// The base class keeps a reference to this record, so it has to live as long as any
// FilterListState; at namespace scope it does.
const EnvelopeProperties filterEnvelope { IDs::filter_attack, IDs::filter_hold, IDs::filter_decay,
                                          IDs::filter_sustain, IDs::filter_release };
} // namespace

FilterListState::FilterListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse)
    : EnvelopeListState (listTree, undoManagerToUse, filterEnvelope)
{
}

void FilterListState::addRow (int insertIndex)
{
    // The row starts with fixed_length on, and its four times of 0.1 add up to 0.4, so they fit
    // the step without rescaling.
    insertNewRow (insertIndex, { { IDs::filter_cutoff, 70.0 },
                                 { IDs::filter_res, 0.0 },
                                 { IDs::filter_type, 0 },
                                 { IDs::filter_attack, 0.1 },
                                 { IDs::filter_hold, 0.1 },
                                 { IDs::filter_decay, 0.1 },
                                 { IDs::filter_sustain, 1.0 },
                                 { IDs::filter_release, 0.1 },
                                 { IDs::filter_env_amount, 0.0 },
                                 { IDs::fixed_length, true } });
}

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

void FilterListState::getRowData (int index, FilterRowData& data) const
{
    const auto row = getRow (index);
    // Fills the five envelope fields and fixedLength. A row without a decay or release reads 0.01
    // here, which replaces the record's own default of 0.
    readEnvelope (row, data);
    data.type = row.getProperty (IDs::filter_type, 0);
    data.cutoff = row.getProperty (IDs::filter_cutoff, 70.0);
    data.res = row.getProperty (IDs::filter_res, 0.0);
    data.envAmount = row.getProperty (IDs::filter_env_amount, 0.0);
}

} // namespace vxm
