/*
 * Matches file names against the one table of extensions: typeOf finds the row, isSampleFileName
 * adds the rule about hidden names, and chooserPatterns turns the same rows into dialog patterns.
 */
#include "engine/samplefiles/SampleFileTypes.h"

namespace vxm
{
const SampleFileTypes::Type* SampleFileTypes::typeOf (const juce::String& fileName)
{
    const auto name = fileName.fromLastOccurrenceOf ("/", false, false);
    // Without a dot, fromLastOccurrenceOf would give back the whole name, and a file called just
    // "wav" would pass for a WAV file.
    if (! name.containsChar ('.'))
        return nullptr;

    const auto extension = name.fromLastOccurrenceOf (".", false, false);
    for (const auto& type : types)
        if (extension.equalsIgnoreCase (type.extension))
            return &type;

    return nullptr;
}

bool SampleFileTypes::isSampleFileName (const juce::String& fileName)
{
    return ! fileName.fromLastOccurrenceOf ("/", false, false).startsWithChar ('.') && typeOf (fileName) != nullptr;
}

juce::String SampleFileTypes::chooserPatterns()
{
    juce::StringArray patterns;
    for (const auto& type : types)
    {
        juce::String anyCase;
        for (auto c : juce::String (type.extension))
            anyCase << "[" << juce::String::charToString (c) << juce::String::charToString (juce::CharacterFunctions::toUpperCase (c)) << "]";

        patterns.add ("*." + juce::String (type.extension));
        patterns.add ("*." + anyCase);
    }

    return patterns.joinIntoString (";");
}
} // namespace vxm
