#pragma once

#include <juce_core/juce_core.h>

namespace qlw
{
/** A made-up preset name of two capitalised words, an adjective and a noun (the
    noun sometimes plural), e.g. "Tired Lanterns" or "Old-fashioned Furniture".
    The name is used as a file name when the preset is saved, so it is never
    empty and never holds a path separator. Message thread. */
juce::String randomPresetName();

/** The same, drawing every choice from the given generator, so a seeded
    generator gives a repeatable name. */
juce::String randomPresetName (juce::Random& random);
} // namespace qlw
