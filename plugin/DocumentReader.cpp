#include "plugin/DocumentReader.h"

#include "model/DocumentLimits.h"
#include "plugin/VexmoreShared.h"
#include "qlw/utility/XmlDocumentGuard.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vxm
{
const juce::Identifier DocumentReader::documentType { "vexmore" };
const juce::String DocumentReader::presetSubject { "The preset" };
const juce::String DocumentReader::hostStateSubject { "The saved state" };

namespace
{
using Finding = qlw::XmlDocumentGuard::Finding;

/** True when the bytes are well-formed UTF-8 as Unicode defines it: no
    overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut
    short. JUCE's own check lets overlong forms through, which its decoder
    then reads as other characters, so such a state would not save back to
    itself. */
bool isWellFormedUtf8 (const char* text, int numBytes)
{
    for (int i = 0; i < numBytes;)
    {
        if ((juce::uint8) text[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto length = qlw::XmlDocumentGuard::wellFormedUtf8Length (text + i, (size_t) (numBytes - i));
        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

/** True when the text behind the header copyXmlToBinary writes is UTF-8
    throughout. JUCE copies a host state's bytes into a string as they are,
    and its XML parser can then step past the end of the text; nothing we
    write holds such bytes, so such a state is refused before it is parsed. */
bool hostStateTextIsUtf8 (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return true; // too short to hold a document: getXmlFromBinary refuses it

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    return isWellFormedUtf8 (static_cast<const char*> (data) + 8, juce::jlimit (0, sizeInBytes - 8, length));
}

/** True when an element, or any below it, names one attribute twice. That is
    no well-formed XML, yet JUCE's parser keeps both: the document would play
    the first and save the last, so such a document is refused whole. */
bool repeatsAnAttribute (const juce::XmlElement& root)
{
    // Attribute names are pooled: one name is one address, so the addresses
    // of an element's names are compared rather than their text.
    std::vector<const juce::XmlElement*> pending { &root };
    std::vector<const void*> names;

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        names.clear();
        for (int i = 0; i < element->getNumAttributes(); ++i)
            names.push_back (element->getAttributeName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return false;
}

const juce::Identifier* const listTypes[] { &IDs::SampleList, &IDs::Modulation, &IDs::PitchList,
                                            &IDs::FilterList, &IDs::EffectList, &IDs::AmplitudeList };

/** The attributes of a document that hold free text: a name or a path may
    well read "Infinity". Every other attribute is a number or a flag. */
const juce::StringArray textAttributes { IDs::filename.toString(), "id", "macro1_name", "macro2_name",
                                         "macro3_name", "macro4_name", "preset_name", "preset_category" };

/** Why a text attribute of a document is longer than anything can use;
    empty when none is. Paths go to the file system, names to the editor. */
juce::String problemWithTexts (const juce::XmlElement& document, const juce::String& subject)
{
    const auto tooLong = [&subject] (const juce::String& what, int length, int limit, const char* unit)
    {
        return subject + " holds a " + what + " of " + juce::String (length) + " " + unit + "; at most "
               + juce::String (limit) + " can be loaded.";
    };

    const std::pair<const char*, const char*> names[] { { "macro1_name", "macro name" }, { "macro2_name", "macro name" },
                                                        { "macro3_name", "macro name" }, { "macro4_name", "macro name" },
                                                        { "preset_name", "preset name" }, { "preset_category", "category" } };
    for (const auto& [attribute, what] : names)
        if (const auto length = document.getStringAttribute (attribute).length(); length > DocumentLimits::nameCharacters)
            return tooLong (what, length, DocumentLimits::nameCharacters, "characters");

    if (auto* samples = document.getChildByName (IDs::SampleList.toString()))
        for (auto* row : samples->getChildIterator())
            if (const auto bytes = (int) row->getStringAttribute (IDs::filename.toString()).getNumBytesAsUTF8();
                bytes > DocumentLimits::pathBytes)
                return tooLong ("sample path", bytes, DocumentLimits::pathBytes, "bytes");

    return {};
}

/** True when the bytes hold nothing but white space. */
bool isBlank (const char* utf8, size_t numBytes)
{
    return std::all_of (utf8, utf8 + numBytes, [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

/** Why text from outside is no document to load, or empty with the parsed
    document in `parsed`. Its size, its values and its counts are measured in
    `utf8` before JUCE's parser builds anything; `text` is made from those
    bytes only when they pass, unless the caller has it already. */
juce::String parseDocument (const char* utf8, size_t numBytes, const juce::String* text, std::unique_ptr<juce::XmlElement>& parsed,
                            juce::MemoryBlock* heldBytes = nullptr)
{
    if (isBlank (utf8, numBytes))
        return "The preset file is empty or could not be read.";

    if (const auto finding = qlw::XmlDocumentGuard::scan (utf8, numBytes, DocumentLimits::forScan()); ! finding.isFine())
        return DocumentLimits::describe (finding, DocumentReader::presetSubject);

    // The same parse as juce::parseXML, kept for its account of what was wrong.
    // The bytes a file was read into are let go once the text is made of
    // them, before the parse builds its tree.
    juce::XmlDocument parser (text != nullptr ? *text : juce::String::fromUTF8 (utf8, (int) numBytes));
    if (heldBytes != nullptr)
        heldBytes->reset();
    parsed = parser.getDocumentElement();
    if (parsed == nullptr)
        return "The preset is damaged: " + parser.getLastParseError() + ".";

    if (! parsed->hasTagName (DocumentReader::documentType.toString()))
        return "The file holds XML, but no vexmore preset.";

    return {};
}
} // namespace

juce::String DocumentReader::parseText (const juce::String& text, std::unique_ptr<juce::XmlElement>& parsed)
{
    return parseDocument (text.toRawUTF8(), text.getNumBytesAsUTF8(), &text, parsed);
}

juce::String DocumentReader::parseFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& parsed)
{
    if (! file.existsAsFile())
        return "The preset file could not be found.";

    // Measured before a byte is read: the scan would refuse the text anyway.
    if (const auto size = file.getSize(); size > (juce::int64) DocumentLimits::bytes)
        return DocumentLimits::describe (Finding::over (Finding::tooManyBytes, size, (juce::int64) DocumentLimits::bytes),
                                         presetSubject);

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return "The preset file is empty or could not be read.";

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    // UTF-16, which no preset of ours is, is read as JUCE reads it.
    if (size >= 2 && ((juce::uint8) data[0] == 0xff || (juce::uint8) data[0] == 0xfe))
        return parseText (juce::String::createStringFromData (data, (int) size), parsed);

    const auto bom = size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? size_t (3) : size_t (0);
    return parseDocument (data + bom, size - bom, nullptr, parsed, &bytes);
}

juce::String DocumentReader::parseHostState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement>& parsed)
{
    if (! hostStateTextIsUtf8 (data, sizeInBytes))
        return "The host's saved state is not UTF-8 text.";

    size_t textBytes = 0;
    const auto* text = qlw::XmlDocumentGuard::textOfBinaryState (data, sizeInBytes, textBytes);
    if (const auto finding = qlw::XmlDocumentGuard::scan (text, textBytes, DocumentLimits::forScan()); ! finding.isFine())
        return DocumentLimits::describe (finding, hostStateSubject);

    parsed = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (parsed == nullptr)
        return "The host's saved state is not a readable document.";

    return {};
}

bool DocumentReader::isListElement (const juce::XmlElement& element)
{
    return std::any_of (std::begin (listTypes), std::end (listTypes),
                        [&element] (auto* type) { return element.hasTagName (type->toString()); });
}

juce::String DocumentReader::readLists (juce::XmlElement& document, const juce::String& subject, Lists& lists)
{
    if (! document.hasTagName (documentType.toString()))
        return "The file holds XML, but no vexmore preset.";

    // A repeated attribute is looked for before non-finite values are taken
    // out: taking out one copy would leave the other, and the document would
    // seem whole.
    if (repeatsAnAttribute (document))
        return subject + " is damaged: an element names an attribute twice.";

    if (auto problem = problemWithTexts (document, subject); problem.isNotEmpty())
        return problem;

    if (document.getChildByName (IDs::SampleList.toString()) == nullptr)
        return subject + " has no readable sample list.";

    // Documents that came as text were counted before parsing; one built in
    // memory is counted here.
    for (auto* type : listTypes)
    {
        const auto limit = DocumentLimits::rowsOfList (type->toString());
        for (auto* list : document.getChildWithTagNameIterator (type->toString()))
            if (const auto rows = list->getNumChildElements(); rows > limit)
                return DocumentLimits::describe (Finding::over (Finding::tooManyChildren, rows, limit, type->toString(), 2), subject);
    }

    // A value such as "nan" would reach the host as a parameter value and the
    // voices as a length or a rate: read as missing, it takes its default.
    qlw::XmlDocumentGuard::removeNonFiniteNumbers (document, textAttributes);

    // Each list's element is let go as soon as its tree is made, so that a
    // large document is never held whole both ways at once.
    const auto read = [&document] (const juce::Identifier& type)
    {
        auto* child = document.getChildByName (type.toString());
        if (child == nullptr)
            return juce::ValueTree();

        auto tree = juce::ValueTree::fromXml (*child);
        document.removeChildElement (child, true);
        return tree;
    };

    lists.samples = read (IDs::SampleList);
    lists.modulation = read (IDs::Modulation);
    lists.pitch = read (IDs::PitchList);
    lists.filter = read (IDs::FilterList);
    lists.effects = read (IDs::EffectList);
    lists.amplitude = read (IDs::AmplitudeList);

    if (! lists.samples.isValid())
        return subject + " has no readable sample list.";

    // A repeated list element is dropped, as the first of its kind was read.
    for (auto* type : listTypes)
        while (auto* child = document.getChildByName (type->toString()))
            document.removeChildElement (child, true);

    return {};
}
} // namespace vxm
