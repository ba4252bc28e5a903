/*
 * Parses a pattern list into an array that can then be tested against many names, stopping at the
 * first match.
 */
#include "qlw/utility/Wildcards.h"

namespace qlw::Utils
{

juce::StringArray parseWildcardList (const juce::String& patternList)
{
    auto patterns = juce::StringArray::fromTokens (patternList, ";,", "\"'");
    patterns.trim();
    // Must follow the trim: in "*.wav; ;*.aif" the middle piece is empty only once trimmed.
    patterns.removeEmptyStrings();
    return patterns;
}

bool matchesAnyWildcard (const juce::StringArray& patterns, const juce::String& fileName)
{
    const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();

    for (auto& pattern : patterns)
        if (fileName.matchesWildcard (pattern, ignoreCase))
            return true;

    return false;
}

} // namespace qlw::Utils
