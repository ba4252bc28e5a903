#include "qlw/utility/ValueTreeText.h"

#include "qlw/utility/XmlDocumentGuard.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qlw
{
namespace
{
/** The ASCII characters JUCE's writer leaves as they are; every other one
    below 128 it spells as an entity. */
constexpr auto plainAscii = []
{
    std::array<bool, 128> plain {};
    constexpr const char* punctuation = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    for (int k = 0; k < 128; ++k)
        plain[(size_t) k] = (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9');
    for (auto* c = punctuation; *c != 0; ++c)
        plain[(size_t) *c] = true;
    return plain;
}();

bool isPlainAscii (juce::juce_wchar c) noexcept
{
    return c >= 0 && c < 128 && plainAscii[(size_t) c];
}

bool isScalarValue (juce::juce_wchar c) noexcept
{
    return c >= 0x80 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

/** What every sink counts besides its bytes: the characters written as
    entities, and the sum over the values of their entities times their
    bytes as read (see XmlDocumentGuard::Limits). */
struct EntityCounts
{
    juce::int64 entities = 0, entityWork = 0;
};

/** Writes into a block that grows as the text does (doubling, so each byte
    is moved a bounded number of times), from `position` on. */
struct BlockSink : EntityCounts
{
    BlockSink (juce::MemoryBlock& b, size_t start = 0) : block (b), position (start) {}

    void write (const char* bytes, size_t numBytes) { std::memcpy (reserve (numBytes), bytes, numBytes); }
    void spaces (size_t numSpaces) { std::memset (reserve (numSpaces), ' ', numSpaces); }

    char* reserve (size_t numBytes)
    {
        if (position + numBytes > block.getSize())
            block.setSize (std::max ({ (size_t) 16384, 2 * block.getSize(), position + numBytes }), false);

        auto* start = static_cast<char*> (block.getData()) + position;
        position += numBytes;
        return start;
    }

    juce::MemoryBlock& block;
    size_t position = 0;
};

struct StreamSink : EntityCounts
{
    explicit StreamSink (juce::OutputStream& o) : out (o) {}

    void write (const char* bytes, size_t numBytes) { out.write (bytes, numBytes); }
    void spaces (size_t numSpaces) { out.writeRepeatedByte (' ', numSpaces); }
    juce::OutputStream& out;
};

/** Writes nothing, counting what would be written. */
struct CountingSink : EntityCounts
{
    void write (const char*, size_t numBytes) { position += numBytes; }
    void spaces (size_t numSpaces) { position += numSpaces; }
    size_t position = 0;

    XmlDocumentGuard::Measure measure() const { return { (juce::int64) position, entities, entityWork }; }
};

size_t positionOf (const BlockSink& sink)
{
    return sink.position;
}

size_t positionOf (const StreamSink& sink)
{
    return (size_t) sink.out.getPosition();
}

size_t positionOf (const CountingSink& sink)
{
    return sink.position;
}

template <typename Sink>
void writeText (Sink& sink, const juce::String& text)
{
    // Measured as bytes: JUCE's getNumBytesAsUTF8 walks the text character by character.
    const auto* utf8 = text.toRawUTF8();
    sink.write (utf8, std::strlen (utf8));
}

template <typename Sink>
void writeLiteral (Sink& sink, const char* text)
{
    sink.write (text, std::strlen (text));
}

/** As JUCE's writer escapes a value, but a character outside ASCII is
    written as UTF-8: runs of plain ASCII and well-formed multibyte
    characters are copied whole. Anything else is decoded as JUCE decodes
    it and written as JUCE writes that code point. The sink counts the
    entities written, and the value's bytes as the parser reads it back. */
template <typename Sink>
void writeEscaped (Sink& sink, const juce::uint8* p, const juce::uint8* end, bool changeNewLines)
{
    const auto* runStart = p;
    size_t read = 0;
    juce::int64 spelt = 0;

    const auto entity = [&sink, &spelt] (const char* text, size_t numBytes)
    {
        sink.write (text, numBytes);
        ++spelt;
    };

    for (;;)
    {
        if (p < end && *p < 0x80)
        {
            if (plainAscii[*p])
            {
                ++p;
                continue;
            }
        }
        else if (const auto length = XmlDocumentGuard::wellFormedUtf8Length (reinterpret_cast<const char*> (p), (size_t) (end - p));
                 length > 0)
        {
            p += length;
            continue;
        }

        sink.write (reinterpret_cast<const char*> (runStart), (size_t) (p - runStart));
        read += (size_t) (p - runStart);

        if (p == end)
            break;

        auto decoder = juce::CharPointer_UTF8 (reinterpret_cast<const char*> (p));
        const auto c = decoder.getAndAdvance();
        p = std::min (reinterpret_cast<const juce::uint8*> (decoder.getAddress()), end);
        runStart = p;

        if (isPlainAscii (c))
        {
            const char plain = (char) c;
            sink.write (&plain, 1);
            ++read;
            continue;
        }

        if (isScalarValue (c))
        {
            char bytes[4];
            juce::CharPointer_UTF8 utf8 (bytes);
            utf8.write (c);
            const auto numBytes = (size_t) (utf8.getAddress() - bytes);
            sink.write (bytes, numBytes);
            read += numBytes;
            continue;
        }

        if (c == 0)
            break;

        read += juce::CharPointer_UTF8::getBytesRequiredFor (c);

        switch (c)
        {
            case '&':  entity ("&amp;", 5); break;
            case '"':  entity ("&quot;", 6); break;
            case '>':  entity ("&gt;", 4); break;
            case '<':  entity ("&lt;", 4); break;

            case '\n':
            case '\r':
                if (! changeNewLines)
                {
                    const char raw = (char) c;
                    sink.write (&raw, 1);
                    break;
                }
                [[fallthrough]];
            default:
            {
                char number[16] = "&#";
                auto* numberEnd = std::to_chars (number + 2, number + sizeof (number) - 1, (int) c).ptr;
                *numberEnd++ = ';';
                entity (number, (size_t) (numberEnd - number));
                break;
            }
        }
    }

    sink.entities += spelt;
    sink.entityWork += spelt * (juce::int64) read;
}

template <typename Sink>
void writeEscaped (Sink& sink, const juce::String& text, bool changeNewLines)
{
    const auto* utf8 = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
    writeEscaped (sink, utf8, utf8 + std::strlen (text.toRawUTF8()), changeNewLines);
}

/** Drops the zeros that end a fractional part, keeping one digit after the point. */
char* dropTrailingZeros (char* begin, char* end)
{
    const auto* point = std::find (begin, end, '.');
    while (end - point > 2 && end[-1] == '0')
        --end;
    return end;
}

/** The text juce::var gives a finite double (JUCE's serialiseDouble): fixed
    notation to some 16 significant digits, or scientific outside 1e-5 to
    1e6, then trailing zeros dropped, and in an exponent its "+" and leading
    zeros. The same bytes, made without the stream and the strings JUCE
    makes for each number. */
size_t formatDouble (double value, char* text, size_t room)
{
    const auto magnitude = std::abs (value);

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
    {
        auto* end = std::to_chars (text, text + room, value, std::chars_format::scientific, 15).ptr;
        auto* exponent = std::find (text, end, 'e');
        const auto negative = exponent[1] == '-';
        auto* digits = exponent + 2;
        while (digits != end && *digits == '0')
            ++digits;

        auto* out = dropTrailingZeros (text, exponent);
        if (digits != end)
        {
            *out++ = 'e';
            if (negative)
                *out++ = '-';
            out = std::copy (digits, end, out);
        }
        return (size_t) (out - text);
    }

    if ((double) (int) value == value)
        return (size_t) (std::to_chars (text, text + room, value, std::chars_format::fixed, 1).ptr - text);

    const auto places = [magnitude]
    {
        if (magnitude < 1.0)
        {
            if (magnitude >= 1.0e-3)
                return magnitude >= 1.0e-1 ? 16 : magnitude >= 1.0e-2 ? 17 : 18;
            return magnitude >= 1.0e-4 ? 19 : 20;
        }

        if (magnitude < 1.0e3)
            return magnitude < 1.0e1 ? 15 : magnitude < 1.0e2 ? 14 : 13;
        return magnitude < 1.0e4 ? 12 : magnitude < 1.0e5 ? 11 : 10;
    }();

    auto* end = std::to_chars (text, text + room, value, std::chars_format::fixed, places).ptr;
    return (size_t) (dropTrailingZeros (text, end) - text);
}

/** A property's value as var::toString gives it, escaped. Numbers, most of a
    document, are written straight from their value: their text is plain ASCII. */
template <typename Sink>
void writeValue (Sink& sink, const juce::var& value)
{
    char number[64];

    if (value.isDouble() && std::isfinite ((double) value))
        sink.write (number, formatDouble ((double) value, number, sizeof (number)));
    else if (value.isInt() || value.isInt64())
        sink.write (number, (size_t) (std::to_chars (number, number + sizeof (number), (juce::int64) value).ptr - number));
    else
        writeEscaped (sink, value.toString(), true);
}

template <typename Sink>
void writeAttributeName (Sink& sink, const juce::String& name)
{
    sink.write (" ", 1);
    writeText (sink, name);
    sink.write ("=\"", 2);
}

/** One property as createXml would make it an attribute: ' name="value"',
    a binary value spelt as JUCE's base64. */
template <typename Sink>
void writeProperty (Sink& sink, const juce::Identifier& name, const juce::var& value)
{
    if (auto* binary = value.getBinaryData())
    {
        writeAttributeName (sink, "base64:" + name.toString());
        writeEscaped (sink, binary->toBase64Encoding(), true);
    }
    else
    {
        writeAttributeName (sink, name.toString());
        writeValue (sink, value);
    }

    sink.write ("\"", 1);
}

/** XmlElement::writeElementAsText, over the tree and its properties as
    createXml would turn them into elements and attributes. */
template <typename Sink>
void writeElement (Sink& sink, const juce::ValueTree& tree, int indentation, int lineWrapLength, const char* newLine,
                   const juce::Array<juce::ValueTree>& laterChildren = {})
{
    if (indentation >= 0)
        sink.spaces ((size_t) indentation);

    const auto tag = tree.getType().toString();
    sink.write ("<", 1);
    writeText (sink, tag);

    const auto attributeIndentation = (size_t) (indentation + tag.length() + 1);
    int lineLength = 0;

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        if (lineLength > lineWrapLength && indentation >= 0)
        {
            writeLiteral (sink, newLine);
            sink.spaces (attributeIndentation);
            lineLength = 0;
        }

        const auto start = positionOf (sink);
        const auto name = tree.getPropertyName (i);
        writeProperty (sink, name, tree.getProperty (name));
        lineLength += (int) (positionOf (sink) - start);
    }

    if (tree.getNumChildren() == 0 && laterChildren.isEmpty())
    {
        sink.write ("/>", 2);
        return;
    }

    sink.write (">", 1);
    const auto writeChild = [&] (const juce::ValueTree& child)
    {
        if (indentation >= 0)
            writeLiteral (sink, newLine);

        writeElement (sink, child, indentation + (indentation >= 0 ? 2 : 0), lineWrapLength, newLine);
    };

    for (const auto& child : tree)
        writeChild (child);
    for (const auto& child : laterChildren)
        writeChild (child);

    if (indentation >= 0)
    {
        writeLiteral (sink, newLine);
        sink.spaces ((size_t) indentation);
    }

    sink.write ("</", 2);
    writeText (sink, tag);
    sink.write (">", 1);
}

/** XmlElement::writeTo: the header, the document, a last new line. */
template <typename Sink>
void writeDocument (Sink& sink, const ValueTreeText::Document& document, const juce::XmlElement::TextFormat& format)
{
    const auto endHeader = [&]
    {
        if (format.newLineChars == nullptr)
            sink.write (" ", 1);
        else
            writeText (sink, juce::String (format.newLineChars) + format.newLineChars);
    };

    if (format.customHeader.isNotEmpty())
    {
        writeText (sink, format.customHeader);
        endHeader();
    }
    else if (format.addDefaultHeader)
    {
        writeText (sink, "<?xml version=\"1.0\" encoding=\""
                             + (format.customEncoding.isNotEmpty() ? format.customEncoding : juce::String ("UTF-8")) + "\"?>");
        endHeader();
    }

    if (format.dtd.isNotEmpty())
    {
        writeText (sink, format.dtd);
        if (format.newLineChars == nullptr)
            sink.write (" ", 1);
        else
            writeLiteral (sink, format.newLineChars);
    }

    writeElement (sink, document.root, format.newLineChars == nullptr ? -1 : 0, format.lineWrapLength,
                  format.newLineChars != nullptr ? format.newLineChars : "", document.laterChildren);

    if (format.newLineChars != nullptr)
        writeLiteral (sink, format.newLineChars);
}
} // namespace

std::unique_ptr<juce::XmlElement> ValueTreeText::Document::createXml() const
{
    auto xml = root.createXml();
    for (const auto& child : laterChildren)
        xml->addChildElement (child.createXml().release());
    return xml;
}

juce::String ValueTreeText::toString (const Document& document, const juce::XmlElement::TextFormat& format, Measure* written)
{
    juce::MemoryBlock block;
    BlockSink sink { block };
    writeDocument (sink, document, format);

    if (written != nullptr)
        *written = { (juce::int64) sink.position, sink.entities, sink.entityWork };

    // The text that is kept (the undo history holds several) is made at its
    // final size; the block it was written in goes.
    juce::String text;
    text.preallocateBytes (sink.position);
    auto* data = text.getCharPointer().getAddress();
    std::memcpy (data, block.getData(), sink.position);
    data[sink.position] = 0;
    return text;
}

void ValueTreeText::write (const Document& document, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    StreamSink sink { out };
    writeDocument (sink, document, format);
}

ValueTreeText::Measure ValueTreeText::measure (const juce::ValueTree& element)
{
    CountingSink sink;
    writeElement (sink, element, -1, 0, "");
    return sink.measure();
}

ValueTreeText::Measure ValueTreeText::measure (const juce::Identifier& name, const juce::var& value)
{
    CountingSink sink;
    writeProperty (sink, name, value);
    return sink.measure();
}

int ValueTreeText::bytesWritten (juce::juce_wchar c) noexcept
{
    // The character as a string holds it (JUCE's UTF-8, whatever the code
    // point), written as a value is.
    char bytes[8] {};
    juce::CharPointer_UTF8 end (bytes);
    end.write (c);
    CountingSink sink;
    writeEscaped (sink, reinterpret_cast<const juce::uint8*> (bytes), reinterpret_cast<const juce::uint8*> (end.getAddress()), true);
    return (int) sink.position;
}

void ValueTreeText::toBinaryState (const Document& document, juce::MemoryBlock& destination, Measure* written)
{
    // The layout copyXmlToBinary gives: its magic number, the text's length
    // in bytes, the text on one line, the zero.
    constexpr size_t headerBytes = 8;
    BlockSink sink { destination, headerBytes };
    writeDocument (sink, document, juce::XmlElement::TextFormat().singleLine());
    const auto length = sink.position - headerBytes;
    if (written != nullptr)
        *written = { (juce::int64) length, sink.entities, sink.entityWork };
    sink.write ("", 1);
    destination.setSize (sink.position, false);

    const juce::uint32 header[] { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                  juce::ByteOrder::swapIfBigEndian ((juce::uint32) length) };
    std::memcpy (destination.getData(), header, sizeof (header));
}
} // namespace qlw
