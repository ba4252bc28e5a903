#pragma once

#include <juce_core/juce_core.h>

namespace qlw::Utils
{

// Splits a pattern list such as "*.wav;*.aif" at ';' and ',' (quotes keep a
// separator inside a pattern), trims each pattern and drops empty ones.
juce::StringArray parseWildcardList (const juce::String& patternList);

// True when the file name or path matches one of the patterns ('*' any run, '?' one
// character), ignoring case where the file system does. No patterns match nothing.
bool matchesAnyWildcard (const juce::StringArray& patterns, const juce::String& fileName);

} // namespace qlw::Utils
