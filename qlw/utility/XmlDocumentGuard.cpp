#include "qlw/utility/XmlDocumentGuard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace qlw
{
namespace
{
/** Where the terminator ends, searching from `from`; `end` when it is missing. */
size_t skipPast (std::string_view text, size_t from, std::string_view terminator)
{
    const auto found = text.find (terminator, from);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The attribute name before the '=' that precedes the quote at `quote`. */
juce::String attributeNameBefore (std::string_view text, size_t quote)
{
    auto end = quote;
    while (end > 0 && (isSpace (text[end - 1]) || text[end - 1] == '='))
        --end;

    auto start = end;
    while (start > 0 && ! isSpace (text[start - 1]) && text[start - 1] != '"' && text[start - 1] != '\'' && text[start - 1] != '<')
        --start;

    return juce::String::fromUTF8 (text.data() + start, (int) (end - start));
}

using Finding = XmlDocumentGuard::Finding;

Finding found (Finding::Kind kind, juce::int64 amount = 0, juce::int64 limit = 0, const juce::String& name = {}, int depth = 0)
{
    return Finding::over (kind, amount, limit, name, depth);
}

/** Where a name (of an element or an attribute) that starts at `from` ends:
    the characters JUCE's parser takes for names, as far as ASCII goes. A
    name in any other script is no name of ours. */
size_t endOfName (std::string_view text, size_t from)
{
    const auto isNameCharacter = [] (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    };

    while (from < text.size() && isNameCharacter (text[from]))
        ++from;
    return from;
}

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
           && std::equal (prefix.begin(), prefix.end(), text.begin(),
                          [] (char a, char b) { return a == (char) std::tolower ((unsigned char) b); });
}

/** An entity as JUCE's parser reads it: the bytes it is written in (from its
    '&' to its ';'), the character it appends and that character's bytes. */
struct Entity
{
    size_t written = 0, read = 0;
    juce::juce_wchar character = 0;
};

/** The entity whose '&' begins `text`; written 0 for any other spelling,
    which the parser would read as something else than one character. */
Entity entityAt (std::string_view text)
{
    constexpr std::pair<std::string_view, char> named[] { { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' },
                                                          { "&lt;", '<' }, { "&gt;", '>' } };
    for (const auto& [name, character] : named)
        if (startsWithIgnoringCase (text, name))
            return { name.size(), 1, (juce::juce_wchar) character };

    // "&#x" and up to 8 hex digits, or "&#" and up to 12 decimal ones, then ';'.
    const auto hex = startsWithIgnoringCase (text, "&#x");
    const auto firstDigit = hex ? size_t (3) : size_t (2);
    if (! hex && ! startsWithIgnoringCase (text, "&#"))
        return {};

    juce::int64 code = 0;
    size_t digits = 0;
    for (; firstDigit + digits < text.size() && digits <= (hex ? 8u : 12u); ++digits)
    {
        const auto c = text[firstDigit + digits];
        const auto value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c)
                               : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (value < 0)
            break;
        code = code * (hex ? 16 : 10) + value;
    }

    const auto semicolon = firstDigit + digits;
    if (digits == 0 || digits > (hex ? 8u : 12u) || semicolon >= text.size() || text[semicolon] != ';')
        return {};

    // Appended as a juce_wchar, in as many bytes as JUCE's UTF-8 writer takes.
    const auto character = (juce::uint32) code;
    const auto read = character == 0 ? size_t (0) : juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) character);
    return { semicolon + 1, read, (juce::juce_wchar) character };
}

/** The bytes a binary attribute's value (the text from its opening quote
    to its closing one) comes to as a value tree's writer spells it again: the
    size, a dot, six bits a character. The size is what
    MemoryBlock::fromBase64Encoding reads, String::getIntValue's reading of
    the value up to its first dot, entities read as the parser reads them.
    -1 for a size below zero (a block larger than memory); 0 for a value
    without a dot, which stays text. */
juce::int64 binaryBytesWritten (std::string_view value)
{
    juce::uint32 digits = 0;
    bool negative = false, started = false, ended = false;

    for (size_t k = 0; k < value.size();)
    {
        auto c = (juce::juce_wchar) (unsigned char) value[k];
        if (c == '&')
        {
            // The parser appends nothing for a zero.
            const auto entity = entityAt (value.substr (k));
            c = entity.character;
            k += juce::jmax ((size_t) 1, entity.written);
            if (c == 0)
                continue;
        }
        else
        {
            ++k;
        }

        if (c == '.')
        {
            // Without the overflow of negating the most negative int.
            const auto size = (juce::int32) (negative ? 0u - digits : digits);
            if (size < 0)
                return -1;

            return juce::String (size).length() + 1 + ((juce::int64) size * 8 + 5) / 6;
        }

        if (ended)
            continue;

        if (! started && juce::CharacterFunctions::isWhitespace (c))
            continue;

        if (! started && c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            digits = digits * 10 + (juce::uint32) (c - '0');
        else
            ended = true;

        started = true;
    }

    return 0;
}
} // namespace

XmlDocumentGuard::Finding XmlDocumentGuard::Finding::over (Kind kind, juce::int64 amount, juce::int64 limit,
                                                            const juce::String& name, int depth)
{
    Finding finding;
    finding.kind = kind;
    finding.amount = amount;
    finding.limit = limit;
    finding.name = name;
    finding.depth = depth;
    return finding;
}

XmlDocumentGuard::Measure& XmlDocumentGuard::Measure::operator+= (const Measure& other) noexcept
{
    bytes += other.bytes;
    entities += other.entities;
    entityWork += other.entityWork;
    return *this;
}

XmlDocumentGuard::Measure& XmlDocumentGuard::Measure::operator-= (const Measure& other) noexcept
{
    bytes -= other.bytes;
    entities -= other.entities;
    entityWork -= other.entityWork;
    return *this;
}

bool XmlDocumentGuard::Measure::operator== (const Measure& other) const noexcept
{
    return bytes == other.bytes && entities == other.entities && entityWork == other.entityWork;
}

XmlDocumentGuard::Finding XmlDocumentGuard::scan (const char* utf8, size_t numBytes, const Limits& limits, Measure* written)
{
    if (utf8 == nullptr)
        return {};

    if (numBytes > limits.bytes)
        return found (Finding::tooManyBytes, (juce::int64) numBytes, (juce::int64) limits.bytes);

    // JUCE's strings end at the first zero byte, and so does what its parser sees.
    const std::string_view text (utf8, ::strnlen (utf8, numBytes));

    struct Open
    {
        juce::String tag;
        int children = 0, limit = 0;
        juce::int64 tagBytes = 0;
        bool holdsElements = false;
    };
    std::vector<Open> open; // the root's chain of open elements, at most depth + 1 long

    // What the writer writes, from the scan's own counts: "<tag", each
    // attribute as ' name="value"', then "/>", or ">" and the elements
    // inside and "</tag>".
    Measure asWritten;
    const auto closeInnermost = [&] () -> Finding
    {
        if (open.empty())
            return {};

        const auto& element = open.back();
        asWritten.bytes += element.holdsElements ? 4 + element.tagBytes : 2;
        auto finding = element.children > element.limit
                           ? found (Finding::tooManyChildren, element.children, element.limit, element.tag, (int) open.size())
                           : Finding();
        open.pop_back();
        return finding;
    };

    // The bytes each ASCII character of a value is written in.
    std::array<juce::uint8, 128> asciiWritten;
    for (size_t c = 0; c < asciiWritten.size(); ++c)
        asciiWritten[c] = (juce::uint8) (limits.writtenBytes != nullptr ? limits.writtenBytes ((juce::juce_wchar) c) : 1);

    const auto characterWritten = [&limits, &asciiWritten] (juce::juce_wchar c) -> size_t
    {
        if (c >= 0 && c < 128)
            return asciiWritten[(size_t) c];
        return limits.writtenBytes != nullptr ? (size_t) limits.writtenBytes (c) : juce::CharPointer_UTF8::getBytesRequiredFor (c);
    };

    size_t textStart = 0;
    juce::int64 entities = 0, entityWork = 0;

    // Measures one value or run of text, from `start` to `end`, as the parser
    // reads it. In an attribute's value (named by the quote at `quote`) the
    // characters the writer spells as entities count as entities: they are
    // what the value costs once the instrument has written it again. A run
    // between tags is not kept, so only its own entities count. An
    // attribute's value is also measured as written again: its bytes as read,
    // more or less where the writer spells a character otherwise than the
    // text did, and the characters it spells as entities.
    juce::int64 valueWritten = 0;
    const auto measureValue = [&] (size_t start, size_t end, size_t quote, bool isAttribute) -> Finding
    {
        size_t read = 0;
        juce::int64 inValue = 0, spelt = 0, respelt = 0;

        for (auto k = start; k < end;)
        {
            const auto c = (unsigned char) text[k];

            if (c == '&')
            {
                const auto entity = entityAt (text.substr (k, end - k));
                if (entity.written == 0)
                    return found (Finding::strayAmpersand);

                if (isAttribute)
                {
                    const auto asRead = (juce::int64) entity.read;
                    const auto again = (juce::int64) characterWritten (entity.character);
                    respelt += again - asRead;
                    spelt += again != asRead ? 1 : 0;
                }

                read += entity.read;
                ++inValue;
                k += entity.written;
                continue;
            }

            if (isAttribute && c < 0x80 && asciiWritten[c] != 1)
            {
                ++inValue;
                ++spelt;
                respelt += asciiWritten[c] - 1;
            }

            ++read;
            ++k;
        }

        if (read > limits.valueBytes)
            return found (Finding::valueTooLong, (juce::int64) read, (juce::int64) limits.valueBytes,
                          isAttribute ? attributeNameBefore (text, quote) : juce::String());

        entities += inValue;
        entityWork += inValue * (juce::int64) read;

        if (isAttribute)
        {
            valueWritten = (juce::int64) read + respelt;
            asWritten.bytes += valueWritten;
            asWritten.entities += spelt;
            asWritten.entityWork += spelt * (juce::int64) read;
        }

        if (entities > limits.entities)
            return found (Finding::tooManyEntities, entities, limits.entities);
        if (entityWork > limits.entityWork)
            return found (Finding::entityWork, entityWork, limits.entityWork);
        return {};
    };

    for (size_t i = 0; i < text.size();)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (auto finding = measureValue (textStart, i, 0, false); ! finding.isFine())
            return finding;

        // Text that is not all white space becomes a child element of its own.
        if (! open.empty() && ! std::all_of (text.begin() + (std::ptrdiff_t) textStart, text.begin() + (std::ptrdiff_t) i, isSpace))
            ++open.back().children;

        const auto rest = text.substr (i + 1);

        if (rest.rfind ("!--", 0) == 0)
        {
            i = skipPast (text, i + 4, "-->");
        }
        else if (rest.rfind ("![CDATA[", 0) == 0)
        {
            const auto contentStart = i + 9;
            const auto close = text.find ("]]>", contentStart);
            const auto contentEnd = close == std::string_view::npos ? text.size() : close;
            i = close == std::string_view::npos ? text.size() : close + 3;
            if (contentEnd - contentStart > limits.valueBytes)
                return found (Finding::valueTooLong, (juce::int64) (contentEnd - contentStart), (juce::int64) limits.valueBytes);
        }
        else if (rest.rfind ("?", 0) == 0)
        {
            if (! open.empty())
                return found (Finding::instructionInside);

            i = skipPast (text, i + 2, "?>");
        }
        else if (rest.rfind ("!", 0) == 0)
        {
            return found (Finding::declaration);
        }
        else if (rest.rfind ("/", 0) == 0)
        {
            i = skipPast (text, i + 2, ">");
            if (auto finding = closeInnermost(); ! finding.isFine())
                return finding;
        }
        else
        {
            // A start tag as JUCE's parser reads it: a name, then names each
            // given a quoted value, then "/>" or ">". Anything else in a tag
            // the parser would read otherwise than this scan (it ends an
            // element at a value without quotes, and skips a comment between
            // attributes), so a tag that holds it is refused.
            const auto nameEnd = endOfName (text, i + 1);
            if (nameEnd == i + 1)
                return found (Finding::malformedTag);
            const auto tag = juce::String::fromUTF8 (text.data() + i + 1, (int) (nameEnd - i - 1));

            if (! open.empty())
            {
                ++open.back().children;
                open.back().holdsElements = true;
            }
            asWritten.bytes += (juce::int64) (nameEnd - i);

            if ((int) open.size() + 1 > limits.depth)
                return found (Finding::tooDeep, (juce::int64) open.size() + 1, limits.depth);

            const auto depth = (int) open.size() + 1;
            open.push_back ({ tag, 0, limits.children != nullptr ? limits.children (depth, tag) : std::numeric_limits<int>::max(),
                              (juce::int64) (nameEnd - i - 1) });

            int attributes = 0;
            auto k = nameEnd;
            const auto skipSpace = [&]
            {
                while (k < text.size() && isSpace (text[k]))
                    ++k;
                return k < text.size();
            };

            // A tag cut short by the end of the text ends there, and so does the scan.
            i = text.size();
            while (skipSpace())
            {
                if (text[k] == '>')
                {
                    i = k + 1;
                    break;
                }

                if (text[k] == '/')
                {
                    if (k + 1 < text.size() && text[k + 1] != '>')
                        return found (Finding::malformedTag);

                    if (auto finding = closeInnermost(); ! finding.isFine())
                        return finding;

                    i = juce::jmin (k + 2, text.size());
                    break;
                }

                const auto attributeEnd = endOfName (text, k);
                if (attributeEnd == k)
                    return found (Finding::malformedTag);

                const auto binary = attributeEnd - k > 7 && text.compare (k, 7, "base64:") == 0;
                asWritten.bytes += (juce::int64) (attributeEnd - k) + 4;
                k = attributeEnd;
                if (! skipSpace())
                    break;
                if (text[k++] != '=')
                    return found (Finding::malformedTag);
                if (! skipSpace())
                    break;

                const auto quote = text[k];
                if (quote != '"' && quote != '\'')
                    return found (Finding::malformedTag);

                const auto close = text.find (quote, k + 1);
                const auto end = close == std::string_view::npos ? text.size() : close;

                if (auto finding = measureValue (k + 1, end, k, true); ! finding.isFine())
                    return finding;

                if (binary)
                {
                    const auto bytes = binaryBytesWritten (text.substr (k + 1, end - k - 1));
                    if (bytes < 0 || (size_t) bytes > limits.valueBytes)
                        return found (Finding::valueTooLong, bytes < 0 ? std::numeric_limits<juce::int64>::max() : bytes,
                                      (juce::int64) limits.valueBytes, attributeNameBefore (text, k));

                    if (bytes > 0)
                        asWritten.bytes += bytes - valueWritten;
                }

                if (++attributes > limits.attributesPerElement)
                    return found (Finding::tooManyAttributes, attributes, limits.attributesPerElement, tag);

                if (close == std::string_view::npos)
                    break;

                k = close + 1;
            }
        }

        textStart = i;
    }

    if (auto finding = measureValue (textStart, text.size(), 0, false); ! finding.isFine())
        return finding;

    // A document cut short: what it holds so far still counts.
    while (! open.empty())
        if (auto finding = closeInnermost(); ! finding.isFine())
            return finding;

    if (written != nullptr)
        *written = asWritten;
    return {};
}

XmlDocumentGuard::Finding XmlDocumentGuard::scan (const juce::String& text, const Limits& limits)
{
    // Counted as stored: JUCE's own count decodes the text, and stops early
    // or runs long on bytes that are no UTF-8.
    const auto* utf8 = text.toRawUTF8();
    return scan (utf8, std::strlen (utf8), limits);
}

bool XmlDocumentGuard::isSafeToParse (const juce::String& text, int depthLimit)
{
    Limits limits;
    limits.depth = depthLimit;
    return scan (text, limits).isFine();
}

const char* XmlDocumentGuard::textOfBinaryState (const void* data, int sizeInBytes, size_t& numBytes)
{
    numBytes = 0;

    // copyXmlToBinary's header: a magic number, then the text's length.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;
    numBytes = (size_t) juce::jlimit (0, sizeInBytes - 8, length);

    // copyXmlToBinary counts the zero that ends the text in its length; the
    // text is what comes before it.
    if (numBytes > 0 && text[numBytes - 1] == 0)
        --numBytes;

    return text;
}

juce::String XmlDocumentGuard::textOfBinaryState (const void* data, int sizeInBytes)
{
    size_t numBytes = 0;
    const auto* text = textOfBinaryState (data, sizeInBytes, numBytes);
    return text == nullptr ? juce::String() : juce::String::fromUTF8 (text, (int) numBytes);
}

bool XmlDocumentGuard::isNonFiniteNumber (const juce::String& text)
{
    // Read in place: every attribute of every load comes through here.
    auto t = text.getCharPointer();
    while (t.isWhitespace())
        ++t;

    if (*t == '+' || *t == '-')
        ++t;

    const auto startsWith = [t] (const char* word)
    {
        auto c = t;
        for (; *word != 0; ++word, ++c)
            if (juce::CharacterFunctions::toLowerCase (*c) != (juce::juce_wchar) *word)
                return false;
        return true;
    };

    if (startsWith ("nan") || startsWith ("inf"))
        return true;

    // Digits only: a value too large for a double reads as infinity, which
    // needs an exponent or some 309 digits. None of these characters is white
    // space, so only another one is asked whether it ends the number.
    int length = 0;
    bool exponent = false;
    for (auto c = t; ! c.isEmpty(); ++c, ++length)
    {
        const auto character = *c;
        if ((character >= '0' && character <= '9') || character == '.' || character == '+' || character == '-')
            continue;
        if (character == 'e' || character == 'E')
        {
            exponent = true;
            continue;
        }
        if (juce::CharacterFunctions::isWhitespace (character))
            break;
        return false;
    }

    return length > 0 && (exponent || length > 300) && ! std::isfinite (text.getDoubleValue());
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
            if (! isNonFiniteNumber (element->getAttributeValue (i)))
                continue;

            if (const auto name = element->getAttributeName (i); ! textAttributes.contains (name))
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

int XmlDocumentGuard::wellFormedUtf8Length (const char* utf8, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const juce::uint8*> (utf8);

    // The second byte's range rules out overlong forms (after E0 and F0),
    // surrogates (after ED) and code points above U+10FFFF (after F4).
    int length = 0;
    juce::uint8 secondMin = 0x80, secondMax = 0xbf;
    const auto lead = numBytes > 0 ? p[0] : 0;

    if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
    else if (lead == 0xe0)                  { length = 3; secondMin = 0xa0; }
    else if (lead == 0xed)                  { length = 3; secondMax = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
    else if (lead == 0xf0)                  { length = 4; secondMin = 0x90; }
    else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
    else if (lead == 0xf4)                  { length = 4; secondMax = 0x8f; }
    else                                    return 0; // ASCII, C0, C1, F5-FF, or a lone continuation byte

    if (numBytes < (size_t) length || p[1] < secondMin || p[1] > secondMax)
        return 0;

    for (int k = 2; k < length; ++k)
        if ((p[k] & 0xc0) != 0x80)
            return 0;

    return length;
}

} // namespace qlw
