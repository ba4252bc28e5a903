/*
 * Edits the envelope of a list's rows under property names that the derived list supplies. The
 * time setters and the fixed_length switch go through setEnvelopeProperty, which asks the budget
 * for room, opens the edit, writes the value and then lets normaliseEnvelope shrink the times if
 * they overrun the step. Sustain skips that path, as a level takes no part in the sum.
 */
#include "model/EnvelopeListState.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{

EnvelopeListState::EnvelopeListState (juce::ValueTree listTree, juce::UndoManager* undoManagerToUse,
                                      const EnvelopeProperties& names)
    : ListStateBase (listTree, undoManagerToUse), envelope (names)
{
}

void EnvelopeListState::setAttack (int index, double time)   { setEnvelopeProperty (index, envelope.attack, time); }
void EnvelopeListState::setHold (int index, double time)     { setEnvelopeProperty (index, envelope.hold, time); }
void EnvelopeListState::setDecay (int index, double time)    { setEnvelopeProperty (index, envelope.decay, time); }
void EnvelopeListState::setRelease (int index, double time)  { setEnvelopeProperty (index, envelope.release, time); }
void EnvelopeListState::setSustain (int index, double level) { setRowProperty (index, envelope.sustain, level); }

bool EnvelopeListState::getFixedLength (int index) const
{
    return readFixedLength (getRow (index));
}

void EnvelopeListState::setFixedLength (int index, bool fixedLength)
{
    // Switching it on rescales times that overrun the step at once; switching it off leaves them
    // as they are.
    setEnvelopeProperty (index, IDs::fixed_length, fixedLength);
}

void EnvelopeListState::normaliseEnvelope (juce::ValueTree row)
{
    if (! row.isValid() || ! readFixedLength (row))
        return;

    // With a fixed length the times are fractions of the step: together they
    // may fill the step but not overrun it.
    const double times[] = { (double) row.getProperty (envelope.attack, 0.0), (double) row.getProperty (envelope.hold, 0.0),
                             (double) row.getProperty (envelope.decay, 0.01), (double) row.getProperty (envelope.release, 0.01) };
    const double sum = times[0] + times[1] + times[2] + times[3];

    // Written as a negation so that a NaN sum also returns here, before any time is rewritten.
    // Times of 0.5, 0.5, 0.5 and 0.5 add up to 2, so k is 0.5 and each becomes 0.25.
    if (! (sum > 1.0))
        return;

    // No transaction of its own: the edit that called it owns the transaction.
    const double k = 1.0 / sum;
    const juce::Identifier* const ids[] = { &envelope.attack, &envelope.hold, &envelope.decay, &envelope.release };

    for (int i = 0; i < 4; ++i)
        writeProperty (row, *ids[i], times[i] * k);
}

bool EnvelopeListState::readFixedLength (const juce::ValueTree& row)
{
    return row.getProperty (IDs::fixed_length, true);
}

void EnvelopeListState::setEnvelopeProperty (int index, const juce::Identifier& property, const juce::var& value)
{
    // The value, and the four times a fixed-length envelope may write again.
    auto most = DocumentBudget::ofProperty (property, value);
    for (auto* time : { &envelope.attack, &envelope.hold, &envelope.decay, &envelope.release })
        most += DocumentBudget::mostANumberAdds (*time);

    // Room for the value and the rescaling is asked for together, before the first write. The
    // change message goes out even when the edit is refused.
    if (allowsWriting (most))
    {
        auto row = getRow (index);
        beginEdit();
        writeProperty (row, property, value);
        normaliseEnvelope (row);
    }

    sendChangeMessage();
}

} // namespace vxm
