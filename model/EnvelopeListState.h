#pragma once

#include "model/ListStateBase.h"

namespace vxm
{

/** The property names under which one list keeps its rows' envelope. */
struct EnvelopeProperties
{
    const juce::Identifier& attack;
    const juce::Identifier& hold;
    const juce::Identifier& decay;
    const juce::Identifier& sustain;
    const juce::Identifier& release;
};

/** What the amplitude, pitch and filter lists share: each row's AHDSR envelope
    under the list's own property names, and the "fixed_length" switch.

    With "fixed_length" on, the envelope times are fractions of the step and
    every envelope setter keeps their sum at most 1, inside its own
    transaction. Sustain is a level and is never rescaled. Every setter is
    one undo transaction and one broadcast.
*/
class EnvelopeListState : public ListStateBase
{
public:
    void setAttack (int index, double time);
    void setHold (int index, double time);
    void setDecay (int index, double time);
    void setRelease (int index, double time);
    void setSustain (int index, double level);
    bool getFixedLength (int index) const;
    void setFixedLength (int index, bool fixedLength);

    /** Scales the four times down to a sum of 1 when a fixed-length row overruns its step. */
    void normaliseEnvelope (juce::ValueTree row);

protected:
    /** The names must outlive the state: each list passes a constant of its own. */
    EnvelopeListState (juce::ValueTree listTree, juce::UndoManager* undoManager, const EnvelopeProperties& names);

    /** Fills a row record's envelope fields and fixedLength, with the defaults
        that a row lacking a property (an older document's) reads. */
    template <typename RowData>
    void readEnvelope (const juce::ValueTree& row, RowData& data) const
    {
        data.attack = row.getProperty (envelope.attack, 0.0);
        data.hold = row.getProperty (envelope.hold, 0.0);
        data.decay = row.getProperty (envelope.decay, 0.01);
        data.sustain = row.getProperty (envelope.sustain, 1.0);
        data.release = row.getProperty (envelope.release, 0.01);
        data.fixedLength = readFixedLength (row);
    }

private:
    static bool readFixedLength (const juce::ValueTree& row);
    void setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value);

    const EnvelopeProperties& envelope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeListState)
};

} // namespace vxm
