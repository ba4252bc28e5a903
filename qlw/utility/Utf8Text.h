#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace qlw
{
/** Whole texts as UTF-8 bytes, read byte by byte: never through JUCE's
    decoder, which steps over bytes that are not UTF-8 in ways that disagree
    with one another. juce::String::replace, which juce::File uses to tidy a
    path, can loop for good on such text, and JUCE's copy of a C string sizes
    itself by decoding and overruns on an overlong form (C0 80 decodes to a
    zero, short of its two bytes). A file name on Linux may hold any bytes but
    '/' and zero, so every name and path the system hands over is looked at
    here before JUCE handles it. */
class Utf8Text
{
public:
    /** True when the bytes are well-formed UTF-8 throughout: no overlong
        form, surrogate, code point above U+10FFFF, stray or missing
        continuation byte. A zero byte is text like any other. */
    static bool isWellFormed (const char* utf8, size_t numBytes) noexcept;

    /** isWellFormed over the bytes a juce::String holds up to its
        terminating zero, which is what the system receives from toRawUTF8(),
        however far JUCE's own decoding of them would get. */
    static bool isWellFormed (const juce::String& text) noexcept;

    /** The text with each byte that is not part of well-formed UTF-8 written
        as U+FFFD, the replacement character: a text JUCE handles safely, that
        shows where the bytes were, and that a document stores and reads back
        as it is. Well-formed text comes back unchanged. */
    static juce::String wellFormed (const juce::String& text);
};
} // namespace qlw
