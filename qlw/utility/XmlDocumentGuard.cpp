#include "qlw/utility/XmlDocumentGuard.h"

#include <cmath>
#include <vector>

namespace qlw
{
namespace
{
/** Moves past the next occurrence of the terminator, or to the end. */
juce::String::CharPointerType skipPast (juce::String::CharPointerType t, const char* terminator)
{
    const auto length = (int) std::strlen (terminator);

    for (; ! t.isEmpty(); ++t)
        if (t.compareUpTo (juce::CharPointer_ASCII (terminator), length) == 0)
            return t + length;

    return t;
}
} // namespace

bool XmlDocumentGuard::isSafeToParse (const juce::String& text, int depthLimit)
{
    int depth = 0;
    auto t = text.getCharPointer();

    while (! t.isEmpty())
    {
        if (*t != '<')
        {
            ++t;
            continue;
        }

        ++t;

        if (t.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            t = skipPast (t, "-->");
        }
        else if (t.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            t = skipPast (t, "]]>");
        }
        else if (*t == '?')
        {
            t = skipPast (t, "?>");
        }
        else if (*t == '!')
        {
            // A DOCTYPE, an ENTITY or any other declaration: our documents
            // carry none, and JUCE's parser ends a DOCTYPE by its own count of
            // brackets, which a hostile file can make differ from ours.
            return false;
        }
        else if (*t == '/')
        {
            --depth;
            t = skipPast (t, ">");
        }
        else
        {
            if (++depth > depthLimit)
                return false;

            // To the end of the start tag; quoted values may hold '>' and '/'.
            juce::juce_wchar quote = 0, previous = 0;
            for (; ! t.isEmpty(); ++t)
            {
                const auto c = *t;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;
                    break;
                }

                previous = c;
            }
        }
    }

    return true;
}

juce::String XmlDocumentGuard::textOfBinaryState (const void* data, int sizeInBytes)
{
    // copyXmlToBinary's header: a magic number, then the text's length.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jlimit (0, sizeInBytes - 8, length));
}

bool XmlDocumentGuard::isNonFiniteNumber (const juce::String& text)
{
    auto t = text.trim().toLowerCase();

    if (t.startsWithChar ('+') || t.startsWithChar ('-'))
        t = t.substring (1);

    if (t.startsWith ("nan") || t.startsWith ("inf"))
        return true;

    // Digits only: a value too large for a double reads as infinity.
    return t.isNotEmpty() && t.containsOnly ("0123456789.e+-") && ! std::isfinite (text.getDoubleValue());
}

int XmlDocumentGuard::removeNonFiniteNumbers (juce::XmlElement& root, const juce::StringArray& textAttributes)
{
    int removed = 0;
    std::vector<juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        for (int i = element->getNumAttributes(); --i >= 0;)
        {
            const auto name = element->getAttributeName (i);

            if (! textAttributes.contains (name) && isNonFiniteNumber (element->getAttributeValue (i)))
            {
                element->removeAttribute (name);
                ++removed;
            }
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return removed;
}

} // namespace qlw
