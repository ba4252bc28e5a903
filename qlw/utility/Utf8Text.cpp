/*
 * Checks text for well-formed UTF-8 and repairs text that fails. Check and repair both walk the
 * bytes character by character through one helper, so they agree on what counts as broken. Repair
 * runs only after a failed check.
 */
#include "qlw/utility/Utf8Text.h"

#include "qlw/utility/XmlDocumentGuard.h"

#include <cstring>
#include <string>

namespace qlw
{
namespace
{
/** The bytes of the character at `utf8`, or 0 when no well-formed one starts there. */
size_t characterLength (const char* utf8, size_t numBytes) noexcept
{
    // Reads a byte before looking at numBytes, so callers must have at least one left.
    if ((juce::uint8) utf8[0] < 0x80)
        return 1;

    return (size_t) XmlDocumentGuard::wellFormedUtf8Length (utf8, numBytes);
}
} // namespace

bool Utf8Text::isWellFormed (const char* utf8, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto length = characterLength (utf8 + i, numBytes - i);
        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

bool Utf8Text::isWellFormed (const juce::String& text) noexcept
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormed (bytes, std::strlen (bytes));
}

juce::String Utf8Text::wellFormed (const juce::String& text)
{
    if (isWellFormed (text))
        return text;

    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);
    static constexpr char replacement[] = "\xef\xbf\xbd";

    std::string result;
    // Worst case: every byte is bad and grows to three, so 4 bytes need 12.
    result.reserve (numBytes * 3);
    for (size_t i = 0; i < numBytes;)
    {
        if (const auto length = characterLength (bytes + i, numBytes - i); length > 0)
        {
            result.append (bytes + i, length);
            i += length;
        }
        else
        {
            result.append (replacement, 3);
            // Skips just the one bad byte, so a good character right behind it survives: FF 41
            // becomes U+FFFD and "A".
            ++i;
        }
    }

    // From its bytes and their count: JUCE copies them as they are.
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}
} // namespace qlw
