#include "plugin/DocumentReader.h"

#include "model/DocumentBudget.h"
#include "model/DocumentLimits.h"
#include "plugin/VexmoreShared.h"
#include "qlw/utility/Utf8Text.h"
#include "qlw/utility/XmlDocumentGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxm
{
const juce::Identifier DocumentReader::documentType { "vexmore" };
const juce::String DocumentReader::presetSubject { "The preset" };
const juce::String DocumentReader::hostStateSubject { "The saved state" };
const juce::String DocumentReader::undoStepSubject { "The step to go back to" };
const juce::String DocumentReader::sampleFolderToken { "{{sample_folder}}" };
const juce::String DocumentReader::presetLocationToken { "{{preset_location}}" };
const juce::StringArray DocumentReader::rootSettings { "macro1_name", "macro2_name", "macro3_name", "macro4_name",
                                                       "preset_name", "preset_category", "edit_plate", "state_dirty" };

DocumentReader::OwnSettings::OwnSettings (const juce::StringArray& ids, int longestHeader)
    : parameterIds (ids)
{
    parameterIds.sort (false);
    atTheirLongest.bytes = longestHeader;

    // A name is at most DocumentLimits::nameCharacters characters; its
    // longest spelling is all quotes ("&quot;" each), and it reads back as at
    // most four bytes a character.
    const auto longestName = juce::String::repeatedString ("\"", DocumentLimits::nameCharacters);
    for (const auto& setting : rootSettings)
    {
        if (setting == "edit_plate" || setting == "state_dirty")
        {
            atTheirLongest += qlw::ValueTreeText::measure (setting, 1);
            continue;
        }

        auto name = qlw::ValueTreeText::measure (setting, longestName);
        name.entityWork = (juce::int64) DocumentLimits::nameCharacters * DocumentLimits::nameCharacters * 4;
        atTheirLongest += name;
    }

    for (const auto& id : parameterIds)
        atTheirLongest += qlw::ValueTreeText::measure ("id", id) + DocumentBudget::mostANumberAdds ("value");
}

namespace
{
using Finding = qlw::XmlDocumentGuard::Finding;
using Measure = DocumentReader::Measure;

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

/** Why a name in the document is longer than the editor can use; empty
    when none is. */
juce::String problemWithNames (const juce::XmlElement& document, const juce::String& subject)
{
    const std::pair<const char*, const char*> names[] { { "macro1_name", "macro name" }, { "macro2_name", "macro name" },
                                                        { "macro3_name", "macro name" }, { "macro4_name", "macro name" },
                                                        { "preset_name", "preset name" }, { "preset_category", "category" } };
    for (const auto& [attribute, what] : names)
        if (const auto length = document.getStringAttribute (attribute).length(); length > DocumentLimits::nameCharacters)
            return subject + " holds a " + what + " of " + juce::String (length) + " characters; at most "
                   + juce::String (DocumentLimits::nameCharacters) + " can be loaded.";

    return {};
}

/** The value of an attribute of the element, or none. */
const juce::String* attributeOf (const juce::XmlElement& element, const juce::String& name)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) == name)
            return &element.getAttributeValue (i);
    return nullptr;
}

/** Takes out of `count` what the root holds of the settings every save
    writes afresh (DocumentReader::OwnSettings counts them at their
    longest), and adds the parameter elements a load adds, which the
    parameter state makes for each parameter no "PARAM" element names: why
    the root would hold more settings or parameters than a document may
    once saved again, or empty. */
juce::String countOwnSettings (const juce::XmlElement& document, const DocumentReader::OwnSettings& own, const juce::String& subject,
                               Measure& count, int& missingParameters)
{
    const auto overLimit = [&subject] (Finding::Kind kind, int amount, int limit, const juce::String& tag)
    {
        auto finding = Finding::over (kind, amount, limit, tag);
        finding.asWritten = true;
        return DocumentLimits::describe (finding, subject);
    };

    int ownSettings = 0;
    for (const auto& setting : DocumentReader::rootSettings)
    {
        if (const auto* value = attributeOf (document, setting))
        {
            count -= qlw::ValueTreeText::measure (setting, *value);
            ++ownSettings;
        }
    }

    if (const auto settings = document.getNumAttributes() - ownSettings + DocumentReader::rootSettings.size();
        settings > DocumentLimits::attributesPerElement)
        return overLimit (Finding::tooManyAttributes, settings, DocumentLimits::attributesPerElement, DocumentReader::documentType.toString());

    static const juce::String idAttribute ("id"), valueAttribute ("value");
    std::vector<bool> hasElement ((size_t) own.parameterIds.size());
    for (const auto* child : document.getChildIterator())
    {
        const auto* id = attributeOf (*child, idAttribute);
        const auto found = id != nullptr ? std::lower_bound (own.parameterIds.begin(), own.parameterIds.end(), *id) : own.parameterIds.end();
        if (found == own.parameterIds.end() || *found != *id)
            continue;

        // The parameter's id and value are the parameter state's own: it
        // writes its value into whichever element names it.
        const auto* value = attributeOf (*child, valueAttribute);
        count -= qlw::ValueTreeText::measure (idAttribute, *id);
        if (value != nullptr)
            count -= qlw::ValueTreeText::measure (valueAttribute, *value);
        else if (child->getNumAttributes() + 1 > DocumentLimits::attributesPerElement)
            return overLimit (Finding::tooManyAttributes, child->getNumAttributes() + 1, DocumentLimits::attributesPerElement,
                              child->getTagName());

        if (child->hasTagName ("PARAM"))
            hasElement[(size_t) (found - own.parameterIds.begin())] = true;
    }

    static const auto parameterElement = qlw::ValueTreeText::measure (juce::ValueTree ("PARAM"));
    missingParameters = (int) std::count (hasElement.begin(), hasElement.end(), false);
    count.bytes += missingParameters * parameterElement.bytes;
    return {};
}

/** A bundle's sample path with its placeholder filled in. The placeholder
    is filled in the parsed path, so folder names with characters that mean
    something in XML still load; a path that would climb out of the bundle's
    samples folder keeps only its file name. */
juce::String inBundle (const juce::String& stored, const juce::File& bundleSamples)
{
    auto resolved = juce::File (bundleSamples.getFullPathName() + stored.substring (DocumentReader::presetLocationToken.length()));
    if (! resolved.isAChildOf (bundleSamples))
        resolved = bundleSamples.getChildFile (juce::File::createLegalFileName (stored.fromLastOccurrenceOf ("/", false, false)));

    return resolved.getFullPathName();
}

/** Fills in the factory samples folder, and a bundle's samples folder when
    the document came from a file, where a row's path names them, and says
    why a path is longer than the file system takes; empty when none is.
    Measured as stored, which bounds the work of filling in, and again as
    the path will be used and written. */
juce::String resolveSamplePaths (juce::ValueTree& samples, const juce::File& factorySamples, const juce::File& presetFile,
                                 const juce::String& subject, Measure& count)
{
    const auto bundleSamples = presetFile != juce::File() ? presetFile.getParentDirectory().getChildFile ("samples") : juce::File();
    const auto factoryPath = factorySamples.getFullPathName().toStdString();
    const auto token = DocumentReader::sampleFolderToken.toStdString();
    const auto tooLong = [&subject] (size_t bytes) { return DocumentLimits::describeLongPath ((juce::int64) bytes, subject, false); };

    // A path filled in is counted as it will be held, which is no shorter than
    // the instrument writes it.
    const auto fillIn = [&count] (juce::ValueTree& row, const juce::String& path)
    {
        count += qlw::ValueTreeText::measure (IDs::filename, path) - qlw::ValueTreeText::measure (IDs::filename, row[IDs::filename]);
        row.setProperty (IDs::filename, path, nullptr);
    };

    for (auto row : samples)
    {
        // A row's load mark is the sample cache's to set, once it has tried
        // the file: one a document carries is stale, and is let go. Every
        // row is counted with a mark, and keeps a setting free for it.
        if (const auto* mark = row.getPropertyPointer (IDs::load_error))
        {
            count -= qlw::ValueTreeText::measure (IDs::load_error, *mark);
            row.removeProperty (IDs::load_error, nullptr);
        }
        count.bytes += DocumentLimits::loadMarkBytes;

        // Every save writes a row's path, empty where it names none: held so.
        if (! row.hasProperty (IDs::filename))
        {
            row.setProperty (IDs::filename, juce::String(), nullptr);
            count += qlw::ValueTreeText::measure (IDs::filename, juce::String());
        }

        if (const auto settings = row.getNumProperties() + 1; settings > DocumentLimits::attributesPerElement)
        {
            auto finding = Finding::over (Finding::tooManyAttributes, settings, DocumentLimits::attributesPerElement, IDs::Row.toString());
            finding.asWritten = true;
            return DocumentLimits::describe (finding, subject);
        }

        const auto stored = row[IDs::filename].toString().toStdString();
        if (stored.size() > (size_t) DocumentLimits::pathBytes)
            return tooLong (stored.size());

        // A placeholder stands only at the start of a path, where the
        // instrument writes one: a path that holds its text elsewhere is a
        // path, read as it is and written again as it was read.
        if (bundleSamples != juce::File() && stored.rfind (DocumentReader::presetLocationToken.toStdString(), 0) == 0)
        {
            const auto path = inBundle (row[IDs::filename].toString(), bundleSamples);
            if (const auto bytes = path.getNumBytesAsUTF8(); bytes > (size_t) DocumentLimits::pathBytes)
                return tooLong (bytes);

            fillIn (row, path);
            continue;
        }

        if (stored.rfind (token, 0) != 0)
            continue;

        const auto path = factoryPath + stored.substr (token.size());

        if (path.size() > (size_t) DocumentLimits::pathBytes)
            return tooLong (path.size());

        fillIn (row, juce::String::fromUTF8 (path.data(), (int) path.size()));
    }

    return {};
}

/** True when the bytes hold nothing but white space. */
bool isBlank (const char* utf8, size_t numBytes)
{
    return std::all_of (utf8, utf8 + numBytes, [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

/** Why text from outside is no document to parse, or empty: what is
    measured before JUCE's parser builds anything. A zero byte that only pads
    the end is left out of `numBytes`. */
juce::String checkBytes (const char* utf8, size_t& numBytes, const juce::String& subject, Measure& written)
{
    if (numBytes == 0)
        return subject + " is empty.";

    // JUCE's strings end at a zero byte: zeros that only pad the end are
    // left out, but a text that goes on after one would be read cut short.
    const auto length = ::strnlen (utf8, numBytes);
    if (std::any_of (utf8 + length, utf8 + numBytes, [] (char c) { return c != 0; }))
        return subject + " is damaged: a zero byte cuts its text short after " + juce::String ((juce::int64) length) + " bytes.";
    numBytes = length;

    if (isBlank (utf8, numBytes))
        return subject + " is empty.";

    // JUCE's own check lets overlong forms, surrogates and cut sequences
    // through, and no text that holds them goes further than this.
    if (! qlw::Utf8Text::isWellFormed (utf8, numBytes))
        return subject + " is not UTF-8 text.";

    if (const auto finding = qlw::XmlDocumentGuard::scan (utf8, numBytes, DocumentLimits::forScan(), &written); ! finding.isFine())
        return DocumentLimits::describe (finding, subject);

    return {};
}

/** Why text from outside is no document to load, or empty with the parsed
    document in `parsed`. Its size, its values and its counts are measured in
    `utf8` before JUCE's parser builds anything; `text` is made from those
    bytes only when they pass, unless the caller has it already. The bytes a
    file was read into (`heldBytes`) are let go once the text is made of
    them, before the parse builds its tree. */
juce::String parseDocument (const char* utf8, size_t numBytes, const juce::String& subject, const juce::String* text,
                            std::unique_ptr<juce::XmlElement>& parsed, Measure& written, juce::MemoryBlock* heldBytes = nullptr)
{
    if (auto problem = checkBytes (utf8, numBytes, subject, written); problem.isNotEmpty())
        return problem;

    // The same parse as juce::parseXML, kept for its account of what was wrong.
    juce::XmlDocument parser (text != nullptr ? *text : juce::String::fromUTF8 (utf8, (int) numBytes));
    if (heldBytes != nullptr)
        heldBytes->reset();
    parsed = parser.getDocumentElement();

    // The parser names no error when something else than an element comes
    // first: a second byte-order mark, or words.
    if (parsed == nullptr)
        return subject + " is damaged: "
               + (parser.getLastParseError().isNotEmpty() ? parser.getLastParseError() : juce::String ("it does not begin with an XML element"))
               + ".";

    if (! parsed->hasTagName (DocumentReader::documentType.toString()))
        return "The file holds XML, but no vexmore preset.";

    return {};
}

/** UTF-16 text behind its byte-order mark, as UTF-8; false when a surrogate
    stands alone or a byte is left over. */
bool utf16ToUtf8 (const juce::uint8* data, size_t size, bool bigEndian, std::string& utf8)
{
    if (size % 2 != 0)
        return false;

    const auto unitAt = [&] (size_t i)
    {
        return bigEndian ? (juce::uint32) ((data[i] << 8) | data[i + 1]) : (juce::uint32) (data[i] | (data[i + 1] << 8));
    };

    utf8.reserve (size * 3 / 2);
    for (size_t i = 0; i < size; i += 2)
    {
        auto c = unitAt (i);

        if (c >= 0xdc00 && c <= 0xdfff)
            return false;

        if (c >= 0xd800 && c <= 0xdbff)
        {
            if (i + 2 >= size)
                return false;

            const auto low = unitAt (i + 2);
            if (low < 0xdc00 || low > 0xdfff)
                return false;

            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }

        // A zero stays a zero byte, to be judged as one in UTF-8 text is.
        char bytes[4];
        juce::CharPointer_UTF8 end (bytes);
        end.write ((juce::juce_wchar) c);
        utf8.append (bytes, (size_t) (end.getAddress() - bytes));
    }

    return true;
}

const juce::String notRegularFile { "The preset file is not a regular file." };

/** The system's words for an error, to follow a colon. */
juce::String describeError (int error)
{
    const juce::String words (std::strerror (error));
    return words.substring (0, 1).toLowerCase() + words.substring (1);
}

/** Reads a preset file whole into `bytes`: why it cannot be, or empty. Only
    a regular file is read (a pipe, a device, a socket or a folder could hold
    the thread for good, or feed it without end), opened so that nothing
    blocks, measured before a byte is read, and read no further than the
    limit and one byte, so a file that grows meanwhile is still refused. */
juce::String readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    struct Descriptor
    {
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
        int fd;
    };

    // A path from the system may be any bytes. Such a preset's samples folder
    // and name could never be kept as text, and juce::File, which finds them,
    // reads such bytes wrongly or loops for good tidying them.
    const auto fullPath = file.getFullPathName();
    if (! qlw::Utf8Text::isWellFormed (fullPath))
        return "The preset file's path is not UTF-8 text, so it cannot be opened.";

    const auto* path = fullPath.toRawUTF8();
    const Descriptor descriptor { ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    const auto fd = descriptor.fd;

    if (fd < 0)
    {
        const auto error = errno;
        struct stat info {};
        if (::stat (path, &info) == 0 && ! S_ISREG (info.st_mode))
            return notRegularFile;
        if (error == ENOENT || error == ENOTDIR)
            return "The preset file could not be found.";
        return "The preset file could not be opened: " + describeError (error) + ".";
    }

    struct stat info {};
    if (::fstat (fd, &info) != 0)
        return "The preset file could not be read: " + describeError (errno) + ".";
    if (! S_ISREG (info.st_mode))
        return notRegularFile;

    constexpr auto limit = DocumentLimits::bytes;
    if (info.st_size > (off_t) limit)
        return DocumentLimits::describe (Finding::over (Finding::tooManyBytes, (juce::int64) info.st_size, (juce::int64) limit),
                                         DocumentReader::presetSubject);

    // Room for what the size says, and one byte to see whether more follows.
    bytes.setSize ((size_t) info.st_size + 1, false);
    size_t read = 0;
    for (;;)
    {
        if (read == bytes.getSize())
        {
            if (read > limit)
                return DocumentReader::presetSubject + " holds more than " + juce::File::descriptionOfSizeInBytes ((juce::int64) limit)
                       + " of text; at most " + juce::File::descriptionOfSizeInBytes ((juce::int64) limit) + " can be loaded.";
            bytes.setSize (juce::jmin (limit + 1, read * 2), false);
        }

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + read, bytes.getSize() - read);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return "The preset file could not be read: " + describeError (errno) + ".";
        }
        read += (size_t) got;
    }

    bytes.setSize (read);
    return {};
}
} // namespace

juce::String DocumentReader::parseText (const juce::String& text, std::unique_ptr<juce::XmlElement>& parsed, Measure& written,
                                        const juce::String& subject)
{
    // Counted as stored: JUCE's own count decodes the text, and stops early
    // or runs long on bytes that are no UTF-8.
    const auto* utf8 = text.toRawUTF8();
    return parseDocument (utf8, std::strlen (utf8), subject, &text, parsed, written);
}

juce::String DocumentReader::parseFile (const juce::File& file, std::unique_ptr<juce::XmlElement>& parsed, Measure& written)
{
    juce::MemoryBlock bytes;
    if (auto problem = readPresetFile (file, bytes); problem.isNotEmpty())
        return problem;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    // UTF-16, which no preset of ours is, is read behind its byte-order mark.
    const auto littleEndian = size >= 2 && data[0] == 0xff && data[1] == 0xfe;
    if (littleEndian || (size >= 2 && data[0] == 0xfe && data[1] == 0xff))
    {
        std::string utf8;
        if (! utf16ToUtf8 (data + 2, size - 2, ! littleEndian, utf8))
            return presetSubject + " is not UTF-16 text, though it begins as UTF-16 does.";

        bytes.reset();
        return parseDocument (utf8.data(), utf8.size(), presetSubject, nullptr, parsed, written);
    }

    const auto bom = size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? size_t (3) : size_t (0);
    return parseDocument (reinterpret_cast<const char*> (data) + bom, size - bom, presetSubject, nullptr, parsed, written, &bytes);
}

juce::String DocumentReader::parseHostState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement>& parsed,
                                             Measure& written)
{
    size_t textBytes = 0;
    const auto* text = qlw::XmlDocumentGuard::textOfBinaryState (data, sizeInBytes, textBytes);
    if (text == nullptr)
        return "The host's saved state is not a readable document.";

    return parseDocument (text, textBytes, hostStateSubject, nullptr, parsed, written);
}

bool DocumentReader::isListElement (const juce::XmlElement& element)
{
    return std::any_of (std::begin (listTypes), std::end (listTypes),
                        [&element] (auto* type) { return element.hasTagName (type->toString()); });
}

juce::String DocumentReader::readLists (juce::XmlElement& document, const Measure& written, const OwnSettings& own,
                                        const Lists& kept, const juce::String& subject, const juce::File& factorySamples,
                                        Lists& lists, const juce::File& presetFile)
{
    if (! document.hasTagName (documentType.toString()))
        return "The file holds XML, but no vexmore preset.";

    // A repeated attribute is looked for before non-finite values are taken
    // out: taking out one copy would leave the other, and the document would
    // seem whole.
    if (repeatsAnAttribute (document))
        return subject + " is damaged: an element names an attribute twice.";

    if (auto problem = problemWithNames (document, subject); problem.isNotEmpty())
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

    auto count = written + own.atTheirLongest;
    int missingParameters = 0;
    if (auto problem = countOwnSettings (document, own, subject, count, missingParameters); problem.isNotEmpty())
        return problem;

    // A value such as "nan" would reach the host as a parameter value and the
    // voices as a length or a rate: read as missing, it takes its default.
    qlw::XmlDocumentGuard::removeNonFiniteNumbers (document, textAttributes);

    // Each list's element is let go as soon as its tree is made, so that a
    // large document is never held whole both ways at once. A list the
    // document lacks stays as it is, and counts as it is.
    const auto read = [&document, &count] (const juce::Identifier& type, const juce::ValueTree& keptList)
    {
        auto* child = document.getChildByName (type.toString());
        if (child == nullptr)
        {
            if (keptList.isValid())
                count += qlw::ValueTreeText::measure (keptList);
            return juce::ValueTree();
        }

        auto tree = juce::ValueTree::fromXml (*child);
        document.removeChildElement (child, true);
        return tree;
    };

    lists.samples = read (IDs::SampleList, {});
    lists.modulation = read (IDs::Modulation, kept.modulation);
    lists.pitch = read (IDs::PitchList, kept.pitch);
    lists.filter = read (IDs::FilterList, kept.filter);
    lists.effects = read (IDs::EffectList, kept.effects);
    lists.amplitude = read (IDs::AmplitudeList, kept.amplitude);

    if (! lists.samples.isValid())
        return subject + " has no readable sample list.";

    if (auto problem = resolveSamplePaths (lists.samples, factorySamples, presetFile, subject, count); problem.isNotEmpty())
        return problem;

    // A repeated list element is dropped, as the first of its kind was read.
    for (auto* type : listTypes)
        while (auto* child = document.getChildByName (type->toString()))
            document.removeChildElement (child, true);

    // The parameters take their values from the last element that names
    // them; one named again earlier would be kept unplayed and saved as it
    // came, to play in its place in whatever reads the saved document next.
    std::set<juce::String> named;
    juce::Array<juce::XmlElement*> unplayed;
    for (int i = document.getNumChildElements(); --i >= 0;)
        if (auto* child = document.getChildElement (i); child->hasAttribute ("id") && ! named.insert (child->getStringAttribute ("id")).second)
            unplayed.add (child);
    for (auto* child : unplayed)
        document.removeChildElement (child, true);

    // Saved again, the root holds what is left, the parameters the document
    // lacks and the six lists.
    if (const auto children = document.getNumChildElements() + missingParameters + (int) std::size (listTypes);
        children > DocumentLimits::children)
    {
        auto finding = Finding::over (Finding::tooManyChildren, children, DocumentLimits::children, documentType.toString(), 1);
        finding.asWritten = true;
        return DocumentLimits::describe (finding, subject);
    }

    if (auto finding = DocumentLimits::check (count); ! finding.isFine())
    {
        finding.asWritten = true;
        return DocumentLimits::describe (finding, subject);
    }

    lists.count = count;
    return {};
}
} // namespace vxm
