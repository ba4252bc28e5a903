#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** The file names the instrument takes as samples, by extension in any case
    ("Kick.WAV" is a WAV file whatever the file system thinks of case): one
    list for the sample reader, dropped files, the file choosers and the
    factory sample browser, so a file one of them takes the others take too. */
struct SampleFileTypes
{
    /** The decoders a sample can be read by. */
    enum class Decoder
    {
        wav,
        aiff,
        flac,
        oggVorbis,
        none // listed so such a file can be added, and its row says why it does not play
    };

    struct Type
    {
        const char* extension; // lower case, without the dot
        Decoder decoder;
    };

    static constexpr Type types[] {
        { "wav", Decoder::wav },   { "bwf", Decoder::wav },         { "aif", Decoder::aiff },
        { "aiff", Decoder::aiff }, { "aifc", Decoder::aiff },       { "flac", Decoder::flac },
        { "ogg", Decoder::oggVorbis }, { "mp3", Decoder::none },
    };

    /** The type of a file name or path by its extension, in any case;
        nullptr for a name no type has. */
    static const Type* typeOf (const juce::String& fileName);

    /** True for a name the instrument takes as a sample: a type's extension,
        and not hidden (a name that begins with a dot). */
    static bool isSampleFileName (const juce::String& fileName);

    /** The patterns for a file chooser, each type's extension in any case:
        "*.wav" for JUCE's own browser, which ignores case, and
        "*.[wW][aA][vV]" for a native dialog whose shell patterns do not. */
    static juce::String chooserPatterns();
};
} // namespace vxm
