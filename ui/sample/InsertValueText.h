#pragma once

#include <juce_core/juce_core.h>

/** Value texts of the insert-effect knobs and the readings of typed values. */
namespace vxm::InsertValueText
{
/** A cutoff-scale value as hertz: "665.1Hz" up to 1 kHz, "1.2kHz" above. */
juce::String frequency (double cutoff);
/** The same for the crusher's rate, which reaches 44.1 kHz instead of 22 kHz. */
juce::String crushFrequency (double cutoff);
/** Whole percent of a fraction, cut rather than rounded: 0.999 shows "99%". */
juce::String percent (double fraction);
/** The drive amount 0..1 as the steps 1..11. */
juce::String drive (double amount);
/** The delay time in milliseconds with one decimal: "50.0ms". */
juce::String milliseconds (double time);

/** The number a text starts with; 0 when it starts with none. */
double leadingNumber (const juce::String& text);
/** A typed frequency on the cutoff scale: the leading number is hertz, or
    kilohertz when the text says "khz" in any case. Not clamped: the knob does. */
double cutoffFromText (const juce::String& text);
} // namespace vxm::InsertValueText
