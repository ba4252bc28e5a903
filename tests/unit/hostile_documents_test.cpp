// Documents from outside shaped to get past the checks in front of JUCE's
// parser or to stall the instrument: each is refused, through every way a
// document arrives, leaving the instrument as it was and saying why.

#include "plugin/PluginProcessor.h"
#include "model/DocumentLimits.h"
#include "tests/common/DocumentRoutes.h"
#include "tests/common/KilledChild.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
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
juce::MemoryBlock hostStateOfText (const juce::String& text)
{
    return vxmtest::hostStateOfBytes (text.toStdString());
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

/** A DOCTYPE a bracket count leaves open, then elements nested `levels` deep. */
juce::String behindAnOpenDoctype (const juce::String& document, int levels)
{
    return "<!DOCTYPE vexmore [>"
           + document.fromFirstOccurrenceOf ("?>", false, false)
                 .replace ("</SampleList>", juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)
                                                + "</SampleList>");
}

class HostileDocumentsTest : public vxmtest::DocumentRoutesTest
{
};

//==============================================================================
TEST_F (HostileDocumentsTest, EveryShapeIsRefusedByEveryRouteWithItsReason)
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
    const auto millionEmoji = withRawText (before, "macro1_name", juce::String::repeatedString (vxmtest::emoji, (1 << 20) + 8000));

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
        { "a macro name of 20,000 emoji", text (withRawText (before, "macro2_name", juce::String::repeatedString (vxmtest::emoji, 20000))),
          " holds a text of 78.1 KB in macro2_name; at most 16.0 KB can be loaded." },
        { "an unknown setting of 100 kB", text (withSampleRow (before, "note", juce::String::repeatedString ("n", 100000))),
          " holds a text of 97.7 KB in note; at most 16.0 KB can be loaded." },
        { "an unknown setting of 20,000 ampersands", text (withSampleRow (before, "note", juce::String::repeatedString ("&amp;", 20000))),
          " holds a text of 19.5 KB in note; at most 16.0 KB can be loaded." },
        { "a macro name longer than the editor could show", text (withRawText (before, "macro3_name", juce::String::repeatedString (vxmtest::emoji, 300))),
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

    const auto routes = vxmtest::routesInto (processor, scratch.file ("hostile.xml"));

    for (const auto& c : cases)
    {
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
    for (const auto& route : vxmtest::routesInto (processor, scratch.file ("sized.xml")))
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
    source.setPresetName (juce::String::repeatedString (vxmtest::emoji, 256));
    source.setPresetCategory (juce::String::repeatedString ("c", 256));
    EXPECT_EQ (source.getPresetName(), juce::String::repeatedString (vxmtest::emoji, vxm::DocumentLimits::nameCharacters));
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
        auto text = vxmtest::withSampleRows (oneLine, vxm::ListStateBase::maxRows, shortPaths);
        std::string rows;
        for (; padding > 16014; padding -= 16014)
            rows += "<Row note=\"" + std::string (16000, 'n') + "\"/>";
        rows += "<Row note=\"" + std::string (padding, 'n') + "\"/>";
        const auto pitch = text.find ("/>", text.find ("<PitchList"));
        return text.replace (pitch, 2, ">" + rows + "</PitchList>");
    };

    // Padded to a few kilobytes short of the limit once its samples are marked missing.
    VexmoreAudioProcessor loaded;
    const auto unpadded = vxmtest::hostStateOfBytes (withPadding (0));
    ASSERT_TRUE (loaded.restoreHostState (unpadded.getData(), (int) unpadded.getSize())) << loaded.getLastLoadProblem();
    const auto room = (juce::int64) vxm::DocumentLimits::bytes - loaded.getController().getDocumentBudget().getCount().bytes;
    const auto padded = vxmtest::hostStateOfBytes (withPadding ((size_t) room - 5000));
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
    for (const auto& route : vxmtest::routesInto (reader, scratch.file ("opened/Bundle.xml")))
    {
        if (route.file == juce::File())
            continue;

        SCOPED_TRACE (route.name);
        ++routesWithAFile;
        const auto samples = route.file.getParentDirectory().getChildFile ("samples");
        ASSERT_TRUE (bundleSamples.copyDirectoryTo (samples));
        ASSERT_TRUE (route.load (bytes)) << reader.getLastLoadProblem();

        const auto beside = samples.getChildFile ("kick.wav").getFullPathName();
        EXPECT_EQ (vxmtest::samplePathsOf (reader), juce::StringArray (beside, beside));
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
    const auto value = juce::String::repeatedString (vxmtest::emoji, 4095);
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
