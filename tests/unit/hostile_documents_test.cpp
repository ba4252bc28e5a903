// Documents from outside shaped to get past the checks in front of JUCE's
// parser or to stall the instrument: each is refused, through every way a
// document arrives, leaving the instrument as it was and saying why.

#include "plugin/PluginProcessor.h"
#include "model/DocumentLimits.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/KilledChild.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/RowShares.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/SettledLoads.h"
#include "ui/shell/PresetCatalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A host state holding the bytes as its text, followed by the zero that ends
    it. The instrument counts only the text in the length; JUCE's
    copyXmlToBinary counts the zero too. */
juce::MemoryBlock hostStateOfBytes (const std::string& bytes, bool lengthCountsTheZero = false)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // copyXmlToBinary's magic
    out.writeInt ((int) bytes.size() + (lengthCountsTheZero ? 1 : 0));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::MemoryBlock hostStateOfText (const juce::String& text)
{
    return hostStateOfBytes (text.toStdString());
}

/** The bytes as the text of a string, as they are: JUCE keeps bytes that are
    no UTF-8 as they came, up to a zero byte. */
juce::String stringOfBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

/** The document with `rows` elements of the tag appended to the named list. */
juce::String withRows (const juce::String& document, const char* list, const char* tag, int rows)
{
    auto xml = juce::parseXML (document);
    auto* element = xml->getChildByName (list);
    if (element == nullptr)
        element = xml->createNewChildElement (list);

    // Prepended: appending walks the whole child list each time.
    for (int i = 0; i < rows; ++i)
    {
        auto* row = new juce::XmlElement (tag);
        row->setAttribute ("row_id", rows - i);
        element->prependChildElement (row);
    }

    return xml->toString();
}

/** The text with every `placeholder` replaced, in one pass: juce::String::replace
    copies the whole text once per match, gigabytes of copying for a few
    thousand values in a document of megabytes. */
juce::String withEach (const juce::String& text, std::string_view placeholder, const juce::String& replacement)
{
    const std::string_view from (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const std::string_view to (replacement.toRawUTF8(), replacement.getNumBytesAsUTF8());
    std::string out;
    out.reserve (from.size() + to.size());

    for (size_t start = 0;;)
    {
        const auto found = from.find (placeholder, start);
        out.append (from.substr (start, found - start));
        if (found == std::string_view::npos)
            break;
        out.append (to);
        start = found + placeholder.size();
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

/** The document with the text written as it is where the root's first
    attribute value was: JUCE's writer would spell a character outside ASCII
    as an entity, a hostile file need not. */
juce::String withRawText (const juce::String& document, const char* attribute, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    xml->setAttribute (attribute, "@text@");
    return withEach (xml->toString(), "@text@", text);
}

/** The document with a row in the sample list whose attribute holds `text`. */
juce::String withSampleRow (const juce::String& document, const char* attribute, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    xml->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute (attribute, "@text@");
    return withEach (xml->toString(), "@text@", text);
}

/** The text with its placeholder replaced by bytes that need not be UTF-8. */
std::string withBytes (const juce::String& text, const std::string& bytes)
{
    auto out = text.toStdString();
    out.replace (out.find ("@text@"), 6, bytes);
    return out;
}

/** The document with the root's attribute holding the bytes as they are. */
std::string withRawBytes (const juce::String& document, const char* attribute, const std::string& bytes)
{
    auto xml = juce::parseXML (document);
    xml->setAttribute (attribute, "@text@");
    return withBytes (xml->toString(), bytes);
}

/** The document with a sample row whose path holds the bytes as they are. */
std::string withSamplePathBytes (const juce::String& document, const std::string& bytes)
{
    auto xml = juce::parseXML (document);
    xml->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute ("filename", "@text@");
    return withBytes (xml->toString(), bytes);
}

/** The document with pitch rows of `count` settings, each holding `text` as it is written. */
juce::String withSettings (const juce::String& document, int rows, int count, const juce::String& text)
{
    auto xml = juce::parseXML (document);
    for (int r = 0; r < rows; ++r)
    {
        auto* row = xml->getChildByName ("PitchList")->createNewChildElement ("Row");
        for (int i = 0; i < count; ++i)
            row->setAttribute ("setting" + juce::String (i), "@text@");
    }
    return withEach (xml->toString(), "@text@", text);
}

const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");

/** A DOCTYPE a bracket count leaves open, then elements nested `levels` deep. */
juce::String behindAnOpenDoctype (const juce::String& document, int levels)
{
    return "<!DOCTYPE vexmore [>"
           + document.fromFirstOccurrenceOf ("?>", false, false)
                 .replace ("</SampleList>", juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)
                                                + "</SampleList>");
}

/** A way a document reaches the processor, given as the bytes it arrives as. */
struct Route
{
    const char* name;
    std::function<bool (const std::string&)> load;
    bool takesStrings = false; // a string ends at a zero byte
    juce::File file;           // the file it reads the bytes from; none for text and host states
};

/** Every way a document arrives: preset text, an undo step, a host state in
    either length's form, a preset file opened, and the presets bar's user
    and factory presets. */
std::vector<Route> routesInto (VexmoreAudioProcessor& processor, const juce::File& presetFile)
{
    const auto hostState = [&processor] (bool lengthCountsTheZero)
    {
        return [&processor, lengthCountsTheZero] (const std::string& bytes)
        {
            const auto state = hostStateOfBytes (bytes, lengthCountsTheZero);
            return processor.restoreHostState (state.getData(), (int) state.getSize());
        };
    };

    const auto userPreset = processor.getUserPresetsFolder().getChildFile ("hostile.xml");
    const auto factoryPreset = vxm::getContentFolder().getChildFile ("Presets/Hostile/hostile.xml");

    return {
        { "preset text", [&processor] (const std::string& bytes) { return processor.loadPresetText (stringOfBytes (bytes), true); },
          true },
        { "undo step", [&processor] (const std::string& bytes)
          {
              // The reason must be this step's, not one an earlier load left.
              processor.loadPresetText (processor.getStateAsText(), false);
              processor.restoreStateText (stringOfBytes (bytes));
              return processor.getLastLoadProblem().isEmpty();
          },
          true },
        { "host state", hostState (false) },
        { "host state whose length counts its zero", hostState (true) },
        { "preset file", [&processor, presetFile] (const std::string& bytes)
          {
              EXPECT_TRUE (presetFile.replaceWithData (bytes.data(), bytes.size()));
              return processor.loadPresetFile (presetFile);
          },
          false, presetFile },
        { "user presets menu", [&processor, userPreset] (const std::string& bytes)
          {
              EXPECT_TRUE (userPreset.replaceWithData (bytes.data(), bytes.size()));
              processor.refreshUserPresets();
              return processor.loadListedPreset (processor.getUserPresetFile (processor.getUserPresetNames().indexOf ("hostile")));
          },
          false, userPreset },
        { "factory preset", [&processor, factoryPreset] (const std::string& bytes)
          {
              EXPECT_TRUE (factoryPreset.getParentDirectory().createDirectory());
              EXPECT_TRUE (factoryPreset.replaceWithData (bytes.data(), bytes.size()));
              vxm::PresetCatalogue catalogue;
              catalogue.scanFactoryPresets (vxm::getContentFolder());
              return processor.loadListedPreset (catalogue.getFactoryPresetFile (0, 0));
          },
          false, factoryPreset },
    };
}

/** The sample paths of a processor's rows, in order. */
juce::StringArray samplePathsOf (VexmoreAudioProcessor& processor)
{
    juce::StringArray paths;
    for (const auto& row : processor.getController().getSampleListState().getState())
        paths.add (row[vxm::IDs::filename].toString());
    return paths;
}

/** Every list but the samples at its row limit, and the matrix full, as
    the musician's own edits fill them. */
void fillEveryListButTheSamples (vxm::Controller& controller)
{
    const auto fill = [] (auto& list)
    {
        for (auto rows = list.getNumRows(); rows < vxm::ListStateBase::maxRows; ++rows)
        {
            list.addRow (-1);
            if (list.getNumRows() == rows)
                break;
        }
        EXPECT_EQ (list.getNumRows(), vxm::ListStateBase::maxRows);
    };
    fill (controller.getAmplitudeListState());
    fill (controller.getPitchListState());
    fill (controller.getFilterListState());
    fill (controller.getEffectListState());
    while (controller.getModulationState().getNumDestinations() < vxm::ModulationState::maxRows)
        controller.getModulationState().addDestination();
}

/** A document as the instrument holds it, load marks and all: what a save
    by any route must bring back. */
juce::String documentOf (VexmoreAudioProcessor& processor)
{
    return processor.createStateXml (false)->toString();
}

/** The document with `rows` sample rows as a musician's added files make
    them, each path `pathOf (row)`, written as the text holds it (so a path
    may hold characters the instrument would spell as entities). */
std::string withSampleRows (const juce::String& document, int rows, const std::function<std::string (int)>& pathOf)
{
    std::string text;
    for (int i = 0; i < rows; ++i)
        text += "<Row row_id=\"" + std::to_string (51 + 51 * i) + "\" filename=\"" + pathOf (i)
                + "\" follow_rule=\"0\" length=\"4\" loop_enable=\"0\" loop_length=\"1500\" loop_fade=\"0.0\" speed=\"1.0\""
                  " stretch_div=\"50.0\" colour=\"0\"/>";

    auto out = document.toStdString();
    const auto list = out.find ("<SampleList");
    const auto end = out.find ("/>", list);
    return out.replace (end, 2, ">" + text + "</SampleList>");
}

/** Paths of missing files `bytes` long (as the text holds them), one more
    in the first `longer` rows, each holding `marks` as they are written. */
std::function<std::string (int)> missingPaths (size_t bytes, const std::string& marks, int longer = 0)
{
    return [bytes, marks, longer] (int row)
    {
        const auto name = "/" + std::to_string (1000 + row) + ".wav";
        const auto length = bytes + (row < longer ? 1 : 0);
        auto path = "/missing/" + marks;
        path.append (length - path.size() - name.size(), 'p');
        return path + name;
    };
}

/** A document of 1,024 rows of missing files, their paths holding `marks`,
    `bytes` long on one line as a host state holds it. */
std::string missingRowsOfSize (const juce::String& oneLine, size_t bytes, const std::string& marks = {})
{
    constexpr int rows = vxm::ListStateBase::maxRows;
    const auto shortest = withSampleRows (oneLine, rows, missingPaths (40 + marks.size(), marks)).size();
    const auto pathBytes = 40 + marks.size() + (bytes - shortest) / rows;
    return withSampleRows (oneLine, rows, missingPaths (pathBytes, marks, (int) ((bytes - shortest) % rows)));
}

class HostileDocumentsTest : public ::testing::Test
{
protected:
    void TearDown() override { vxm::getContentFolder().deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    vxmtest::ScratchFolder scratch;
};

// The cases that walk long tables of documents, shared out among the test's
// ctest entries.
class HostileDocumentShares : public HostileDocumentsTest, public vxmtest::RowShares
{
};

INSTANTIATE_TEST_SUITE_P (Shares, HostileDocumentShares, vxmtest::rowShares());

//==============================================================================
TEST_P (HostileDocumentShares, EveryShapeIsRefusedByEveryRouteWithItsReason)
{
    VexmoreAudioProcessor processor;
    processor.getController().getPitchListState().addRow (0);
    processor.getController().getModulationState().addDestination();
    const auto before = processor.getStateAsText();
    const auto param = before.fromFirstOccurrenceOf ("<PARAM id=\"arp_mode\"", true, false).upToFirstOccurrenceOf ("/>", true, false);
    ASSERT_TRUE (param.isNotEmpty());

    struct Case
    {
        const char* shape;
        std::string bytes;
        juce::String reason;
        // Once held the thread that loaded it for good: tried first in a child
        // that is given a bound, so a return of the fault fails the test.
        bool hungOnce = false;
        // A string cannot hold the shape (it ends at a zero byte): preset
        // text and undo steps never see it.
        bool reachesStrings = true;
    };

    const auto text = [] (const juce::String& t) { return t.toStdString(); };
    const auto notUtf8 = " is not UTF-8 text.";
    const auto withNul = withRawBytes (before, "macro1_name", std::string ("Dri\0ve", 6));
    const auto cutAt = before.indexOf ("macro1_name=\"-") + 14;
    const auto millionEmoji = withRawText (before, "macro1_name", juce::String::repeatedString (emoji, (1 << 20) + 8000));

    const Case cases[] = {
        { "1,000 levels behind a DOCTYPE left open", text (behindAnOpenDoctype (before, 1000)), "declaration" },
        { "100,000 levels behind a DOCTYPE left open", text (behindAnOpenDoctype (before, 100000)), "declaration" },
        { "a plain DOCTYPE", text ("<!DOCTYPE vexmore>" + before.fromFirstOccurrenceOf ("?>", false, false)), "declaration" },
        { "an entity", text ("<!DOCTYPE vexmore [<!ENTITY e \"1\">]>" + before.fromFirstOccurrenceOf ("?>", false, false)), "declaration" },
        { "a value named twice, once not finite",
          text (before.replace (param, "<PARAM id=\"arp_mode\" value=\"0.5\" value=\"nan\"/>")), "attribute twice" },
        { "a value named twice, both finite",
          text (before.replace (param, "<PARAM id=\"arp_mode\" value=\"0.5\" value=\"0.25\"/>")), "attribute twice" },
        { "one pitch row more than a list holds", text (withRows (before, "PitchList", "Row", vxm::ListStateBase::maxRows)), "1025 rows" },
        { "one modulation row more than the limit", text (withRows (before, "Modulation", "Destination", vxm::ModulationState::maxRows)),
          "129 modulation rows" },
        { "100,000 sample rows", text (withRows (before, "SampleList", "Row", 100000)), "rows in one list" },
        { "100,000 modulation rows", text (withRows (before, "Modulation", "Destination", 100000)), "modulation rows" },
        { "a macro name of a million emoji", text (millionEmoji),
          " holds " + juce::String ((juce::int64) millionEmoji.getNumBytesAsUTF8()) + " bytes of text; at most 4227072 bytes can be loaded." },
        { "a 10 MB ASCII macro name", text (withRawText (before, "macro1_name", juce::String::repeatedString ("n", 10 << 20))),
          " holds 10.0 MB of text; at most 4.0 MB can be loaded." },
        { "a 10 MB ASCII sample path", text (withSampleRow (before, "filename", "/" + juce::String::repeatedString ("p", 10 << 20))),
          " holds 10.0 MB of text; at most 4.0 MB can be loaded." },
        { "a macro name of 20,000 emoji", text (withRawText (before, "macro2_name", juce::String::repeatedString (emoji, 20000))),
          " holds a text of 78.1 KB in macro2_name; at most 16.0 KB can be loaded." },
        { "an unknown setting of 100 kB", text (withSampleRow (before, "note", juce::String::repeatedString ("n", 100000))),
          " holds a text of 97.7 KB in note; at most 16.0 KB can be loaded." },
        { "an unknown setting of 20,000 ampersands", text (withSampleRow (before, "note", juce::String::repeatedString ("&amp;", 20000))),
          " holds a text of 19.5 KB in note; at most 16.0 KB can be loaded." },
        { "a macro name longer than the editor could show", text (withRawText (before, "macro3_name", juce::String::repeatedString (emoji, 300))),
          " holds a macro name of 300 characters; at most 255 can be loaded." },
        { "a sample path longer than the file system takes", text (withSampleRow (before, "filename", "/" + juce::String::repeatedString ("p", 5000))),
          " holds a sample path of 5001 bytes; at most 4095 can be loaded." },
        { "a factory sample path that comes to more than the file system takes",
          text (withSampleRow (before, "filename", "{{sample_folder}}/" + juce::String::repeatedString ("p", 4060))),
          " holds a sample path of " + juce::String ((int) (VexmoreAudioProcessor::getFactorySampleFolder().getFullPathName().getNumBytesAsUTF8() + 4061))
              + " bytes; at most 4095 can be loaded." },
        { "a quarter of a million entities in short values", text (withSettings (before, 11, 250, juce::String::repeatedString ("&amp;", 100))),
          " characters as entities (such as &amp;); at most 264192 can be loaded." },
        { "a quarter of a million characters the instrument would write as entities",
          text (withSettings (before, 11, 250, juce::String::repeatedString (">", 100))),
          " characters as entities (such as &amp;); at most 264192 can be loaded." },
        { "a few long values of entities", text (withSettings (before, 1, 3, juce::String::repeatedString ("&amp;", 10000))),
          " spells long texts as entities (such as &amp;), 286.1 MB of copying to read; at most 258.0 MB can be loaded." },
        { "a row of 300 settings", text (withSettings (before, 1, 300, "1")), " holds an element (Row) with 257 settings; at most 256 can be loaded." },

        // A value tree makes a block of the size a binary setting states, and
        // its writer spells the whole block out again: a 2 GB block from 14
        // bytes of text, or one below zero, which no allocation serves.
        { "a binary setting stating a block of 2 GB", text (withSampleRow (before, "base64:note", "2000000000.")),
          " holds a text of 2.5 GB in base64:note; at most 16.0 KB can be loaded." },
        { "a binary setting stating a block below zero", text (withSampleRow (before, "base64:note", " -1.AAAA")),
          " in base64:note; at most 16.0 KB can be loaded." },
        { "a binary setting whose block is spelt past the value limit", text (withSampleRow (before, "base64:note", "&#49;2300.")),
          " holds a text of 16406 bytes in base64:note; at most 16384 bytes can be loaded." },

        // Text that is not UTF-8, wherever it stands; the first once made juce::File's tidying of the path loop for good.
        { "a sample path behind a UTF-16 byte-order mark", withSamplePathBytes (before, "\xFF\xFE//home/musician/kick.wav"), notUtf8, true },
        { "a sample path with a lone FE", withSamplePathBytes (before, "\xFE/home/musician/kick.wav"), notUtf8, true },
        { "a sample path with a lone FF", withSamplePathBytes (before, "/home/\xFF//kick.wav"), notUtf8, true },
        { "a sample path with C3 alone", withSamplePathBytes (before, "/home/\xC3//kick.wav"), notUtf8 },
        { "a sample path with F4 90, above U+10FFFF", withSamplePathBytes (before, "/home/\xF4\x90\x80\x80/kick.wav"), notUtf8 },
        { "a sample path with an overlong slash", withSamplePathBytes (before, "/home\xC0\xAFkick.wav"), notUtf8 },
        { "a sample path with an encoded surrogate", withSamplePathBytes (before, "/home/\xED\xA0\x80/kick.wav"), notUtf8 },
        { "a macro name behind a UTF-16 byte-order mark", withRawBytes (before, "macro1_name", "\xFF\xFE//Drive"), notUtf8, true },
        { "a preset name with a lone FF", withRawBytes (before, "preset_name", "Pad \xFF"), notUtf8 },

        // Refused with a reason a musician can act on, not none or a wrong one.
        { "two UTF-8 byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + text (before), " is damaged: it does not begin with an XML element." },
        { "a zero byte inside a macro name", withNul,
          " is damaged: a zero byte cuts its text short after " + juce::String ((juce::int64) withNul.find ('\0')) + " bytes.", false, false },
        { "a document cut short inside a value", text (before.substring (0, cutAt)), " is damaged: unmatched quotes." },
        { "an & that begins no entity", text (withRawText (before, "macro1_name", "Drum & Bass")),
          " is damaged: it holds an & that begins no entity such as &amp;." },
        { "an entity that would read on past its value", text (withRawText (before, "macro1_name", "&x") + ";"),
          " is damaged: it holds an & that begins no entity such as &amp;." },
        { "a value without quotes, which the parser ends its element at",
          text (before.replace (param, "<PARAM id=arp_mode value=\"0.5\"/>")), " is damaged: one of its tags is not well-formed XML." },
        { "a comment between attributes, which the parser skips",
          text (before.replace (param, "<PARAM id=\"arp_mode\" <!-- a > --> value=\"0.5\"/>")),
          " is damaged: one of its tags is not well-formed XML." },
        { "a processing instruction among the settings, text after it",
          text (before.replace (param, "<?pi?>x" + param)),
          " holds a processing instruction (<?...?>) inside its elements, and was not read.", true },
    };

    const auto routes = routesInto (processor, scratch.file ("hostile.xml"));

    for (size_t row = 0; row < std::size (cases); ++row)
    {
        if (! takes (row))
            continue;

        const auto& c = cases[row];
        if (c.hungOnce)
        {
            SCOPED_TRACE (juce::String (c.shape) + " in a child given a bound");
            const auto run = vxmtest::runInChild ([&]
            {
                for (const auto& route : routes)
                    if (c.reachesStrings || ! route.takesStrings)
                        route.load (c.bytes);
                return true;
            }, 0);
            ASSERT_TRUE (run.succeeded);
        }

        for (const auto& route : routes)
        {
            if (route.takesStrings && ! c.reachesStrings)
                continue;

            SCOPED_TRACE (juce::String (c.shape) + " as " + route.name);
            EXPECT_FALSE (route.load (c.bytes));
            EXPECT_TRUE (processor.getLastLoadProblem().contains (c.reason)) << processor.getLastLoadProblem();
            EXPECT_EQ (processor.getStateAsText(), before);
        }
    }

    // At the limits, documents still load, and the reason goes with the refusal.
    if (! takes (std::size (cases)))
        return;

    const auto full = withRows (withRows (before, "PitchList", "Row", vxm::ListStateBase::maxRows - 1), "Modulation",
                                "Destination", vxm::ModulationState::maxRows - 1);
    EXPECT_TRUE (processor.loadPresetText (full, true));
    EXPECT_EQ (processor.getLastLoadProblem(), juce::String());
    EXPECT_EQ (processor.getController().getPitchListState().getNumRows(), vxm::ListStateBase::maxRows);
    EXPECT_EQ (processor.getController().getModulationState().getNumDestinations(), vxm::ModulationState::maxRows);
}

TEST_F (HostileDocumentsTest, OnlyRegularFilesAreReadAsPresetsAndNoFurtherThanTheLimit)
{
    VexmoreAudioProcessor processor;
    processor.setMacroName (0, "Kept");
    const auto before = processor.getStateAsText();
    const auto folder = scratch.getFolder();

    const auto fifo = folder.getChildFile ("pipe.xml");
    ASSERT_EQ (0, ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600));

    const auto socketFile = folder.getChildFile ("socket.xml");
    const auto listening = ::socket (AF_UNIX, SOCK_STREAM, 0);
    const juce::ScopeGuard closeSocket { [listening] { ::close (listening); } };
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socketFile.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    ASSERT_EQ (0, ::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)));

    const auto link = [&folder] (const char* target, const char* name)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_EQ (0, ::symlink (target, file.getFullPathName().toRawUTF8()));
        return file;
    };

    // A file whose size says nothing of what it holds: the kernel's symbol list reads as megabytes.
    const auto growing = link ("/proc/kallsyms", "growing.xml");
    const auto growingHoldsMore = []
    {
        const auto fd = ::open ("/proc/kallsyms", O_RDONLY);
        std::vector<char> buffer (1 << 16);
        size_t total = 0;
        for (ssize_t got = 0; fd >= 0 && (got = ::read (fd, buffer.data(), buffer.size())) > 0;)
            total += (size_t) got;
        if (fd >= 0)
            ::close (fd);
        return total > vxm::DocumentLimits::bytes;
    }();

    const auto huge = folder.getChildFile ("huge.xml");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.write (before.toRawUTF8(), before.getNumBytesAsUTF8());
    }
    ASSERT_EQ (0, ::truncate (huge.getFullPathName().toRawUTF8(), 300 << 20)); // sparse: no disk is filled

    folder.getChildFile ("folder.xml").createDirectory();

    // A readable preset whose path a file chooser hands over as the system's
    // bytes: its name, or its folder's, is not UTF-8 text. juce::File read the
    // folder of ".../Caf\xe9/Caf\xe9.xml" as ".../Caf\xe9/C", and its tidying
    // of such a path can loop for good.
    const vxmtest::FolderOfNames named (folder.getChildFile ("named"));
    const auto preset = vxm::PresetCatalogue::getInitPresetText().toStdString();
    const std::string latin1 = "Caf\xe9";
    ASSERT_TRUE (vxmtest::makeFileNamed (named.folder, latin1 + ".xml", preset));
    ASSERT_TRUE (vxmtest::makeFolderNamed (named.folder, latin1));
    ASSERT_TRUE (vxmtest::makeFileNamed (vxmtest::fileWithName (named.folder, latin1), latin1 + ".xml", preset));
    const auto overlongZero = vxmtest::namesNotText().front().bytes;
    ASSERT_TRUE (vxmtest::makeFolderNamed (named.folder, overlongZero));
    ASSERT_TRUE (vxmtest::makeFileNamed (vxmtest::fileWithName (named.folder, overlongZero), "Pad.xml", preset));
    const juce::String notText ("The preset file's path is not UTF-8 text, so it cannot be opened.");

    const juce::String notRegular ("The preset file is not a regular file.");
    const struct
    {
        const char* shape;
        juce::File file;
        juce::String reason;
        bool hungOnce = false;
    } cases[] {
        { "a FIFO", fifo, notRegular, true },
        { "a device", link ("/dev/zero", "zero.xml"), notRegular, true },
        { "an endless device", link ("/dev/urandom", "random.xml"), notRegular, true },
        { "a folder", folder.getChildFile ("folder.xml"), notRegular },
        { "a socket", socketFile, notRegular },
        { "a link to itself", link ("loop.xml", "loop.xml"), "The preset file could not be opened: too many levels of symbolic links." },
        { "a missing file", folder.getChildFile ("missing.xml"), "The preset file could not be found." },
        { "a 300 MB file", huge, "The preset holds 300.0 MB of text; at most 4.0 MB can be loaded." },
        { "a Latin-1 name", vxmtest::fileWithName (named.folder, latin1 + ".xml"), notText },
        { "a Latin-1 name in a Latin-1 folder", vxmtest::fileWithName (vxmtest::fileWithName (named.folder, latin1), latin1 + ".xml"), notText },
        { "a folder named with an overlong zero", vxmtest::fileWithName (vxmtest::fileWithName (named.folder, overlongZero), "Pad.xml"), notText },
    };

    const std::pair<const char*, std::function<bool (const juce::File&)>> routes[] {
        { "preset file", [&] (const juce::File& file) { return processor.loadPresetFile (file); } },
        { "user presets menu", [&] (const juce::File& file) { return processor.loadListedPreset (file); } },
    };

    for (const auto& c : cases)
    {
        if (c.hungOnce)
        {
            SCOPED_TRACE (juce::String (c.shape) + " in a child given a bound");
            ASSERT_TRUE (vxmtest::runInChild ([&] { return ! processor.loadPresetFile (c.file) && ! processor.loadListedPreset (c.file); }, 0)
                             .succeeded);
        }

        for (const auto& [route, load] : routes)
        {
            SCOPED_TRACE (juce::String (c.shape) + " as " + route);
            EXPECT_FALSE (load (c.file));
            EXPECT_EQ (processor.getLastLoadProblem(), c.reason);
            EXPECT_EQ (processor.getStateAsText(), before);
        }
    }

    if (! growingHoldsMore)
        GTEST_SKIP() << "/proc/kallsyms holds no more than the limit here";

    for (const auto& [route, load] : routes)
    {
        SCOPED_TRACE (juce::String ("a file that holds more than its size says as ") + route);
        EXPECT_FALSE (load (growing));
        EXPECT_EQ (processor.getLastLoadProblem(), "The preset holds more than 4.0 MB of text; at most 4.0 MB can be loaded.");
        EXPECT_EQ (processor.getStateAsText(), before);
    }
}

TEST_F (HostileDocumentsTest, TheSizeLimitIsOneCountOnEveryRoute)
{
    VexmoreAudioProcessor processor;
    // Padded with a comment after the root, which the parser skips unread.
    const auto document = processor.getStateAsText().toStdString() + "<!--";
    const auto ofSize = [&document] (size_t size) { return document + std::string (size - document.size() - 3, ' ') + "-->"; };
    const auto atTheLimit = ofSize (vxm::DocumentLimits::bytes);
    const auto overIt = ofSize (vxm::DocumentLimits::bytes + 1);
    for (const auto& route : routesInto (processor, scratch.file ("sized.xml")))
    {
        SCOPED_TRACE (route.name);
        EXPECT_TRUE (route.load (atTheLimit)) << processor.getLastLoadProblem();
        EXPECT_FALSE (route.load (overIt));
        EXPECT_TRUE (processor.getLastLoadProblem().endsWith (" holds 4227073 bytes of text; at most 4227072 bytes can be loaded."))
            << processor.getLastLoadProblem();
    }
}

TEST_F (HostileDocumentsTest, WhatTheInstrumentWritesItLoadsAgain)
{
    // A sample the musician keeps under 14 folders named with 250 ampersands
    // each: 3,533 bytes of path, 17 kB once every & is written as "&amp;".
    auto folder = scratch.getFolder();
    for (int i = 0; i < 14; ++i)
        folder = folder.getChildFile (juce::String::repeatedString ("&", 250));
    ASSERT_TRUE (folder.createDirectory());
    const auto sample = folder.getChildFile ("kick.wav");
    ASSERT_TRUE (vxmtest::writeSampleFile (sample, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 441), 44100.0));

    VexmoreAudioProcessor source;
    source.getController().getSampleListState().addFiles ({ sample });
    source.setMacroName (0, juce::String::repeatedString ("m", 256));
    EXPECT_EQ (source.getMacroName (0), juce::String::repeatedString ("m", vxm::EditorHost::macroNameCharacters));

    // Names a host or the bar may set, one character past what a document
    // may carry: cut where they are set, as the macro names are.
    source.setPresetName (juce::String::repeatedString (emoji, 256));
    source.setPresetCategory (juce::String::repeatedString ("c", 256));
    EXPECT_EQ (source.getPresetName(), juce::String::repeatedString (emoji, vxm::DocumentLimits::nameCharacters));
    EXPECT_EQ (source.getPresetCategory(), juce::String::repeatedString ("c", vxm::DocumentLimits::nameCharacters));

    juce::MemoryBlock state;
    source.getStateInformation (state);
    auto file = scratch.file ("ampersands.xml");
    ASSERT_TRUE (source.savePreset (file, false));

    VexmoreAudioProcessor byState, byFile;
    EXPECT_TRUE (byState.restoreHostState (state.getData(), (int) state.getSize())) << byState.getLastLoadProblem();
    EXPECT_TRUE (byFile.loadPresetFile (file)) << byFile.getLastLoadProblem();
    EXPECT_EQ (byState.getPresetName(), source.getPresetName());
    EXPECT_EQ (byState.getPresetCategory(), source.getPresetCategory());

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    for (auto* loaded : { &byState, &byFile })
    {
        auto& samples = loaded->getController().getSampleListState();
        ASSERT_EQ (samples.getNumRows(), 1);
        EXPECT_EQ (samples.getState().getChild (0)[vxm::IDs::filename].toString(), sample.getFullPathName());
        EXPECT_EQ (loaded->getMacroName (0), source.getMacroName (0));
        EXPECT_TRUE (vxmtest::waitFor ([&]
        {
            const auto data = cache->getAudioData (samples.getSampleId (0));
            return data != nullptr && data->ready.load();
        }));
    }
}

TEST_F (HostileDocumentsTest, TheLargestDocumentTheInstrumentWritesLoadsByEveryRoute)
{
    // Every list and the matrix at their limits, each sample under a long path.
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    juce::Array<juce::File> files;
    const auto folder = "/" + juce::String::repeatedString ("long folder name ", 100);
    for (int i = 0; i < vxm::ListStateBase::maxRows; ++i)
        files.add (juce::File (folder + juce::String (i) + ".wav"));
    controller.getSampleListState().addFiles (files);
    fillEveryListButTheSamples (controller);
    for (int i = 0; i < VexmoreAudioProcessor::numMacros; ++i)
        source.setMacroName (i, juce::String::repeatedString (emoji, 20));

    const auto text = source.getStateAsText();
    ASSERT_GT (text.getNumBytesAsUTF8(), (size_t) 2 << 20);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto file = scratch.file ("largest.xml");
    ASSERT_TRUE (file.replaceWithText (text));

    VexmoreAudioProcessor byText, byState, byFile;
    EXPECT_TRUE (byText.loadPresetText (text, true)) << byText.getLastLoadProblem();
    EXPECT_TRUE (byState.restoreHostState (state.getData(), (int) state.getSize())) << byState.getLastLoadProblem();
    EXPECT_TRUE (byFile.loadPresetFile (file)) << byFile.getLastLoadProblem();

    for (auto* loaded : { &byText, &byState, &byFile })
    {
        EXPECT_EQ (loaded->getController().getSampleListState().getNumRows(), vxm::ListStateBase::maxRows);
        EXPECT_EQ (loaded->getController().getModulationState().getNumDestinations(), vxm::ModulationState::maxRows);
        EXPECT_EQ (loaded->getMacroName (3), source.getMacroName (3));
    }
}

TEST_P (HostileDocumentShares, AStateNearTheLimitSavedAsAPresetLoadsByEveryRoute)
{
    // The pitch and amplitude lists full, then a thousand samples under the
    // longest paths the document takes: a host state a little under the
    // limit, which laid out as a preset file is (some 26 bytes a row) over it.
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    while (controller.getPitchListState().getNumRows() < vxm::ListStateBase::maxRows)
        controller.getPitchListState().addRow (-1);
    while (controller.getAmplitudeListState().getNumRows() < vxm::ListStateBase::maxRows)
        controller.getAmplitudeListState().addRow (-1);

    auto& samples = controller.getSampleListState();
    const auto addSamples = [&samples] (int pathBytes)
    {
        juce::Array<juce::File> files;
        const auto folder = "/" + juce::String::repeatedString ("p", pathBytes) + "/";
        for (int i = 0; i < 1000; ++i)
            files.add (juce::File (folder + juce::String (1000 + i) + ".wav"));
        return samples.addFiles (files);
    };

    // The longest that fits, found by halving; each try that fits is taken back.
    int fits = 100, passes = 4090;
    while (passes - fits > 1)
    {
        const auto pathBytes = (fits + passes) / 2;
        (addSamples (pathBytes) ? fits : passes) = pathBytes;
        while (samples.getNumRows() > 0)
            samples.removeRow (samples.getNumRows() - 1);
    }
    ASSERT_TRUE (addSamples (fits));

    juce::MemoryBlock state;
    source.getStateInformation (state);
    ASSERT_LT (state.getSize(), vxm::DocumentLimits::bytes);
    ASSERT_GT (state.getSize(), vxm::DocumentLimits::bytes - 60000);
    ASSERT_GT (source.createStateXml (false)->toString().getNumBytesAsUTF8(), vxm::DocumentLimits::bytes)
        << "laid out, the document must be past the limit for this to show anything";

    VexmoreAudioProcessor loaded;
    ASSERT_TRUE (loaded.restoreHostState (state.getData(), (int) state.getSize())) << loaded.getLastLoadProblem();
    auto file = scratch.file ("near the limit.xml");
    ASSERT_TRUE (loaded.savePreset (file, false)) << loaded.getLastSaveProblem();
    EXPECT_LE (file.getSize(), (juce::int64) vxm::DocumentLimits::bytes);

    // The preset file's bytes by every route a document arrives by.
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    const auto expected = samplePathsOf (source);
    VexmoreAudioProcessor reader;
    size_t row = 0;
    for (const auto& route : routesInto (reader, scratch.file ("by route.xml")))
    {
        if (! takes (row++))
            continue;

        SCOPED_TRACE (route.name);
        EXPECT_TRUE (route.load (bytes)) << reader.getLastLoadProblem();
        EXPECT_EQ (samplePathsOf (reader), expected);
    }

    // And what the instrument hands the host, the undo history and preset text.
    juce::MemoryBlock written;
    loaded.getStateInformation (written);
    const std::pair<const char*, std::function<bool()>> ownTexts[] {
        { "host state", [&] { return reader.restoreHostState (written.getData(), (int) written.getSize()); } },
        { "preset text", [&] { return reader.loadPresetText (loaded.getStateAsText(), true); } },
        { "undo step", [&]
          {
              reader.restoreStateText (loaded.getStateTextWithoutParameters());
              return reader.getLastLoadProblem().isEmpty();
          } },
    };
    for (const auto& [name, load] : ownTexts)
    {
        if (! takes (row++))
            continue;

        SCOPED_TRACE (name);
        reader.loadPresetText (VexmoreAudioProcessor().getStateAsText(), true);
        EXPECT_TRUE (load()) << reader.getLastLoadProblem();
        EXPECT_EQ (samplePathsOf (reader), expected);
    }
}

TEST_F (HostileDocumentsTest, ADocumentNearTheLimitIsSavedByEveryRouteAsOneThatLoadsUnchanged)
{
    // A document is counted as the instrument would save it (a load mark on
    // every sample row, each character as the writer spells it) when it is
    // loaded and at every edit, and refused, with the reason, where that
    // count passes the limit: then every save loads again, marks and all.
    const auto blank = VexmoreAudioProcessor().getStateAsText();
    const auto oneLine = juce::parseXML (blank)->toString (juce::XmlElement::TextFormat().singleLine());
    const auto oldLimit = size_t (4) << 20;
    const auto asWritten = [] (const char* subject)
    {
        return juce::String (subject) + " would hold ";
    };
    // The count is quoted in bytes or megabytes, whichever tells it from the limit.
    const auto overTheLimit = [] (const juce::String& reason)
    {
        return reason.contains (" of text as the instrument saves it; at most ") && reason.endsWith (" can be loaded.");
    };

    // The musician's own: every other list filled to its row limit, then
    // samples under long paths added a batch at a time, until the batch that
    // would take the document past what a save may hold is refused whole,
    // with the reason.
    const auto addedByTheMusician = [&overTheLimit]
    {
        VexmoreAudioProcessor source;
        auto& controller = source.getController();
        fillEveryListButTheSamples (controller);

        auto& samples = controller.getSampleListState();
        const auto folder = "/" + juce::String::repeatedString ("long folder ", 330);
        for (int batch = 0; batch < 16; ++batch)
        {
            juce::Array<juce::File> files;
            for (int i = 0; i < 64; ++i)
                files.add (juce::File (folder + juce::String (1000 + batch * 64 + i) + ".wav"));

            const auto rows = samples.getNumRows();
            if (! samples.addFiles (files))
            {
                EXPECT_EQ (samples.getNumRows(), rows) << "a refused batch adds none of its rows";
                break;
            }
        }

        EXPECT_GT (samples.getNumRows(), 512);
        EXPECT_LT (samples.getNumRows(), vxm::ListStateBase::maxRows);
        const auto& refusal = controller.getDocumentBudget().getLastRefusal();
        EXPECT_TRUE (refusal.startsWith ("The project would hold ") && overTheLimit (refusal)) << refusal;

        for (int i = 0; i < 200; ++i)
            samples.setTune (i, i / 3.0);
        EXPECT_GE (controller.getDocumentBudget().getCount().bytes, source.countOfTheDocument().bytes);

        juce::MemoryBlock state;
        source.getStateInformation (state);
        size_t length = 0;
        const auto* text = qlw::XmlDocumentGuard::textOfBinaryState (state.getData(), (int) state.getSize(), length);
        return std::string (text, length);
    };

    struct Case
    {
        const char* shape;
        std::function<std::string()> text; // the host state's text
        juce::String refusal;              // the start of its reason, or empty where it loads
    };

    const auto missingRows = [&oneLine] (size_t bytes, const std::string& marks = {})
    {
        return [&oneLine, bytes, marks] { return missingRowsOfSize (oneLine, bytes, marks); };
    };
    const auto arrowsAndTabs = std::string (25, '>') + std::string (25, '\t');

    const Case cases[] {
        { "1,024 missing samples, saved by an earlier version just under its limit", missingRows (oldLimit - 100), {} },
        { "1,024 missing samples within a load mark each of the limit", missingRows (vxm::DocumentLimits::bytes - 15 * 1024 - 20000), {} },
        { "1,024 missing samples, the limit passed once each is marked", missingRows (vxm::DocumentLimits::bytes - 5000),
          asWritten ("The saved state") },
        { "paths of 25 raw > and 25 tabs each, within the limit once spelt as entities", missingRows (oldLimit - 200000, arrowsAndTabs), {} },
        { "paths of 25 raw > and 25 tabs each, near the limit", missingRows (oldLimit - 10000, arrowsAndTabs), asWritten ("The saved state") },
        { "paths of 50 raw > each, near the limit", missingRows (oldLimit - 10000, std::string (50, '>')), asWritten ("The saved state") },
        { "rows the musician adds up to the limits", addedByTheMusician, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto text = c.text();
        ASSERT_LE (text.size(), vxm::DocumentLimits::bytes) << "within the limit as it comes";

        VexmoreAudioProcessor loaded;
        const auto before = documentOf (loaded);
        const auto state = hostStateOfBytes (text);
        const auto loads = loaded.restoreHostState (state.getData(), (int) state.getSize());

        if (c.refusal.isNotEmpty())
        {
            EXPECT_FALSE (loads);
            EXPECT_TRUE (loaded.getLastLoadProblem().startsWith (c.refusal) && overTheLimit (loaded.getLastLoadProblem()))
                << loaded.getLastLoadProblem();
            EXPECT_EQ (documentOf (loaded), before);
            continue;
        }

        ASSERT_TRUE (loads) << loaded.getLastLoadProblem();
        ASSERT_TRUE (vxmtest::settleSampleLoads());
        const auto& samples = loaded.getController().getSampleListState();
        EXPECT_TRUE (samples.getLoadError (samples.getNumRows() - 1));
        EXPECT_GE (loaded.getController().getDocumentBudget().getCount().bytes, loaded.countOfTheDocument().bytes);
        const auto expected = documentOf (loaded);

        // Every route the instrument writes the document by, read back.
        const auto file = scratch.file ("near the limit.xml");
        const std::pair<const char*, std::function<bool (VexmoreAudioProcessor&)>> routes[] {
            { "host state", [&] (VexmoreAudioProcessor& reader)
              {
                  juce::MemoryBlock saved;
                  loaded.getStateInformation (saved);
                  EXPECT_LE (saved.getSize(), vxm::DocumentLimits::bytes + 9);
                  return reader.restoreHostState (saved.getData(), (int) saved.getSize());
              } },
            { "preset file", [&] (VexmoreAudioProcessor& reader)
              {
                  auto saved = file;
                  EXPECT_TRUE (loaded.savePreset (saved, false)) << loaded.getLastSaveProblem();
                  return reader.loadPresetFile (saved);
              } },
            { "preset text", [&] (VexmoreAudioProcessor& reader) { return reader.loadPresetText (loaded.getStateAsText(), true); } },
            { "undo step", [&] (VexmoreAudioProcessor& reader)
              {
                  reader.restoreStateText (loaded.getStateTextWithoutParameters());
                  return reader.getLastLoadProblem().isEmpty();
              } },
        };

        for (const auto& [route, load] : routes)
        {
            SCOPED_TRACE (route);
            VexmoreAudioProcessor reader;
            EXPECT_TRUE (load (reader)) << reader.getLastLoadProblem();
            ASSERT_TRUE (vxmtest::settleSampleLoads());
            EXPECT_EQ (documentOf (reader), expected);
        }
    }
}

TEST_F (HostileDocumentsTest, AnExportNoFileCouldHoldIsRefusedBeforeAnythingIsWritten)
{
    // An export names each sample "{{preset_location}}/<its name>", longer
    // than a short path: a document within the limit may not be within it
    // exported. The export is refused whole, with the reason; a save is not.
    VexmoreAudioProcessor blank;
    const auto oneLine = juce::parseXML (blank.getStateAsText())->toString (juce::XmlElement::TextFormat().singleLine());
    const auto shortPaths = [] (int row) { return "/" + std::to_string (1000 + row) + ".wav"; };
    const auto withPadding = [&] (size_t padding)
    {
        auto text = withSampleRows (oneLine, vxm::ListStateBase::maxRows, shortPaths);
        std::string rows;
        for (; padding > 16014; padding -= 16014)
            rows += "<Row note=\"" + std::string (16000, 'n') + "\"/>";
        rows += "<Row note=\"" + std::string (padding, 'n') + "\"/>";
        const auto pitch = text.find ("/>", text.find ("<PitchList"));
        return text.replace (pitch, 2, ">" + rows + "</PitchList>");
    };

    // Padded to a few kilobytes short of the limit once its samples are marked missing.
    VexmoreAudioProcessor loaded;
    const auto unpadded = hostStateOfBytes (withPadding (0));
    ASSERT_TRUE (loaded.restoreHostState (unpadded.getData(), (int) unpadded.getSize())) << loaded.getLastLoadProblem();
    const auto room = (juce::int64) vxm::DocumentLimits::bytes - loaded.getController().getDocumentBudget().getCount().bytes;
    const auto padded = hostStateOfBytes (withPadding ((size_t) room - 5000));
    ASSERT_TRUE (loaded.restoreHostState (padded.getData(), (int) padded.getSize())) << loaded.getLastLoadProblem();
    ASSERT_TRUE (vxmtest::settleSampleLoads());

    const auto folder = scratch.file ("presets");
    ASSERT_TRUE (folder.createDirectory());
    auto file = folder.getChildFile ("Full.xml");
    EXPECT_FALSE (loaded.savePreset (file, true));

    EXPECT_TRUE (loaded.getLastSaveProblem().startsWith ("The preset was not saved, as it could not be loaded again: it holds "))
        << loaded.getLastSaveProblem();
    EXPECT_TRUE (loaded.getLastSaveProblem().endsWith (" bytes of text; at most 4227072 bytes can be loaded.")) << loaded.getLastSaveProblem();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0) << "no temporary left behind";

    // Saved as it is held, it loads.
    file = folder.getChildFile ("Full.xml");
    ASSERT_TRUE (loaded.savePreset (file, false)) << loaded.getLastSaveProblem();
    EXPECT_EQ (loaded.getLastSaveProblem(), juce::String());
    VexmoreAudioProcessor reader;
    EXPECT_TRUE (reader.loadPresetFile (file)) << reader.getLastLoadProblem();
}

TEST_F (HostileDocumentsTest, ABundlePresetLoadsTheSameRowsByEveryRouteThatReadsAFile)
{
    // An exported bundle, its samples folder beside each file a route reads.
    const auto sample = scratch.file ("kit/kick.wav");
    ASSERT_TRUE (sample.getParentDirectory().createDirectory());
    ASSERT_TRUE (vxmtest::writeSampleFile (sample, vxmtest::SampleFormat::wav16, vxmtest::makeNoise (1, 441), 44100.0));
    VexmoreAudioProcessor source;
    auto& controller = source.getController();
    controller.getSampleListState().addFiles ({ sample });
    controller.requestSamples (controller.getSampleListState().getState());
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (vxmtest::waitFor ([&]
    {
        const auto data = cache->getAudioData (vxm::SampleCache::getSampleId (sample.getFullPathName()));
        return data != nullptr && data->ready.load();
    }));

    auto chosen = scratch.file ("export/Bundle.xml");
    ASSERT_TRUE (chosen.getParentDirectory().createDirectory());
    ASSERT_TRUE (source.savePreset (chosen, true));
    const auto bundleSamples = chosen.getParentDirectory().getChildFile ("samples");

    // One row as exported, one that would climb out of the samples folder.
    const auto text = withSampleRow (chosen.loadFileAsString(), "filename", "{{preset_location}}/../../../kick.wav");
    const auto bytes = text.toStdString();

    VexmoreAudioProcessor reader;
    int routesWithAFile = 0;
    for (const auto& route : routesInto (reader, scratch.file ("opened/Bundle.xml")))
    {
        if (route.file == juce::File())
            continue;

        SCOPED_TRACE (route.name);
        ++routesWithAFile;
        const auto samples = route.file.getParentDirectory().getChildFile ("samples");
        ASSERT_TRUE (bundleSamples.copyDirectoryTo (samples));
        ASSERT_TRUE (route.load (bytes)) << reader.getLastLoadProblem();

        const auto beside = samples.getChildFile ("kick.wav").getFullPathName();
        EXPECT_EQ (samplePathsOf (reader), juce::StringArray (beside, beside));
        EXPECT_TRUE (vxmtest::waitFor ([&]
        {
            const auto data = cache->getAudioData (vxm::SampleCache::getSampleId (beside));
            return data != nullptr && data->ready.load();
        }));
        ASSERT_TRUE (samples.deleteRecursively());
    }
    EXPECT_EQ (routesWithAFile, 3);
}

TEST_F (HostileDocumentsTest, WhatALoadedDocumentHoldsIsWrittenSoThatItLoadsAgain)
{
    // Texts outside ASCII near the limits: a value of 16 kB of emoji in each
    // of 240 rows (unknown settings are kept), and sample paths in another
    // script, the paths spelt as entities as an earlier version wrote them. Spelt as entities they would come to more than twice
    // the size limit, and to far more entities than a document may hold.
    VexmoreAudioProcessor blank;
    const auto value = juce::String::repeatedString (emoji, 4095);
    const auto folder = "/" + juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\xb6"), 1000) + "/";
    auto document = juce::parseXML (blank.getStateAsText());
    for (int i = 0; i < 240; ++i)
        document->getChildByName ("PitchList")->createNewChildElement ("Row")->setAttribute ("note", "@value@");
    for (int i = 0; i < 16; ++i)
        document->getChildByName ("SampleList")->createNewChildElement ("Row")->setAttribute ("filename", folder + juce::String (i) + ".wav");
    // A binary setting of 12,000 bytes stated in six: written again, its 16,000 characters.
    document->getChildByName ("PitchList")->createNewChildElement ("Row")->setAttribute ("base64:blob", "12000.");
    const auto text = withEach (document->toString(), "@value@", value);

    VexmoreAudioProcessor loaded;
    const auto state = hostStateOfText (text);
    ASSERT_TRUE (loaded.restoreHostState (state.getData(), (int) state.getSize())) << loaded.getLastLoadProblem();

    juce::MemoryBlock written;
    loaded.getStateInformation (written);
    auto file = scratch.file ("written.xml");
    ASSERT_TRUE (loaded.savePreset (file, false));
    EXPECT_LE (written.getSize(), state.getSize());

    VexmoreAudioProcessor byState, byFile, byText;
    EXPECT_TRUE (byState.restoreHostState (written.getData(), (int) written.getSize())) << byState.getLastLoadProblem();
    EXPECT_TRUE (byFile.loadPresetFile (file)) << byFile.getLastLoadProblem();
    EXPECT_TRUE (byText.loadPresetText (loaded.getStateAsText(), true)) << byText.getLastLoadProblem();

    for (auto* reloaded : { &byState, &byFile, &byText })
    {
        EXPECT_EQ (reloaded->getController().getPitchListState().getState().getChild (239)["note"].toString(), value);
        const auto* blob = reloaded->getController().getPitchListState().getState().getChild (240)["blob"].getBinaryData();
        ASSERT_NE (blob, nullptr);
        EXPECT_EQ (blob->getSize(), (size_t) 12000);
        EXPECT_EQ (reloaded->getController().getSampleListState().getState().getChild (15)["filename"].toString(), folder + "15.wav");
    }
}

TEST_F (HostileDocumentsTest, EditsStopAtTheRowLimits)
{
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& pitch = controller.getPitchListState();
    auto& samples = controller.getSampleListState();
    auto& modulation = controller.getModulationState();

    juce::Array<juce::File> files;
    for (int i = 0; i < vxm::ListStateBase::maxRows + 5; ++i)
        files.add (juce::File ("/nowhere/" + juce::String (i) + ".wav"));

    samples.addFiles (files);
    EXPECT_EQ (samples.getNumRows(), vxm::ListStateBase::maxRows);

    // A path longer than the file system takes is no row of a document.
    samples.removeRow (0);
    EXPECT_FALSE (samples.addFiles ({ juce::File ("/" + juce::String::repeatedString ("p", 5000) + ".wav") }));
    EXPECT_EQ (samples.getNumRows(), vxm::ListStateBase::maxRows - 1);
    EXPECT_EQ (controller.getDocumentBudget().getLastRefusal(),
               "The project would hold a sample path of 5005 bytes; at most 4095 can be loaded.");

    while (pitch.getNumRows() < vxm::ListStateBase::maxRows)
        pitch.addRow (-1);
    pitch.addRow (-1);
    pitch.duplicateRow (0, -1);
    EXPECT_EQ (pitch.getNumRows(), vxm::ListStateBase::maxRows);

    for (int i = 0; i <= vxm::ModulationState::maxRows; ++i)
        modulation.addDestination();
    EXPECT_EQ (modulation.getNumDestinations(), vxm::ModulationState::maxRows);
}

} // namespace
