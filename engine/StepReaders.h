#pragma once

#include "engine/StepRecords.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vxm
{
class ListStateBase;
class SampleCache;

/** Fill the plain step records from the document's rows, on the message
    thread. A row that lacks a property gets the engine's own fallback, which
    is not always the value a new row is given. Row ids become positions
    through the list state's id lookup, -1 for an id no row bears. */
namespace StepReaders
{
    /** Positions of the row ids in a "random_choices" text, in the order
        written. Tokens are split at every comma, so "170,,120" names row 0 in
        the middle; a text with no token at all gives the single choice 0. */
    std::vector<int> readChoices (const juce::String& text, const ListStateBase& list);

    /** The list node's own rule. Only the fields of the rule in force change. */
    void readListRule (const juce::ValueTree& listNode, const ListStateBase& list, ListRule& rule);

    /** index, rowId and the row's follow rule. */
    void readStepBase (const juce::ValueTree& row, int index, const ListStateBase& list, StepBase& step);

    /** 10^(dB/20), and silence at -100 dB and below. */
    double decibelsToGain (double decibels) noexcept;
} // namespace StepReaders

/** Each reader fills what its record adds to StepBase. */
struct SampleRowReader
{
    /** The decoded data is taken from here by the row's sample id. */
    const SampleCache& cache;

    void operator() (const juce::ValueTree& row, SampleStep& step) const;
};

struct AmplitudeRowReader
{
    void operator() (const juce::ValueTree& row, AmplitudeStep& step) const;
};

struct EffectRowReader
{
    void operator() (const juce::ValueTree& row, EffectStep& step) const;
};

struct FilterRowReader
{
    void operator() (const juce::ValueTree& row, FilterStep& step) const;
};

struct PitchRowReader
{
    void operator() (const juce::ValueTree& row, PitchStep& step) const;
};

} // namespace vxm
