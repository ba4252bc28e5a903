// A musician's project saved by a CLAP host and opened again: the whole
// document travels through the state extension unchanged, and opening it
// tells the host of no change.

#include "tests/clap_host/ClapHost.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace vxmclap;

namespace
{
/** The plug-in's state bytes for a document: the framework's binary wrapper
    (a four-byte tag, the text's length, the text and its terminator). */
std::vector<uint8_t> wrapDocument (const std::string& xml)
{
    std::vector<uint8_t> bytes { 'V', 'C', '2', '!' };
    const auto length = (uint32_t) xml.size() + 1;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((uint8_t) (length >> shift));
    bytes.insert (bytes.end(), xml.begin(), xml.end());
    bytes.push_back (0);
    return bytes;
}

std::string unwrapDocument (const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 9 || std::memcmp (bytes.data(), "VC2!", 4) != 0)
        return {};
    return std::string (reinterpret_cast<const char*> (bytes.data()) + 8);
}

/** A short 16-bit mono WAV file holding one click, written byte by byte. */
std::string writeClickFile (const std::string& name)
{
    const char* home = std::getenv ("HOME");
    const auto path = std::string (home != nullptr ? home : "/tmp") + "/" + name;
    const uint32_t frames = 32, rate = 44100, dataBytes = frames * 2;

    std::vector<uint8_t> bytes;
    const auto text = [&bytes] (const char* t) { bytes.insert (bytes.end(), t, t + 4); };
    const auto number = [&bytes] (uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back ((uint8_t) (value >> (8 * i)));
    };
    text ("RIFF"); number (36 + dataBytes, 4); text ("WAVE");
    text ("fmt "); number (16, 4); number (1, 2); number (1, 2); number (rate, 4); number (rate * 2, 4); number (2, 2); number (16, 2);
    text ("data"); number (dataBytes, 4);
    number (0x7fff, 2);
    for (uint32_t i = 1; i < frames; ++i)
        number (0, 2);

    std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return path;
}

bool loadState (Plugin& plugin, const std::vector<uint8_t>& bytes)
{
    auto* state = plugin.extension<clap_plugin_state> (CLAP_EXT_STATE);
    MemoryIn in (bytes, 64);
    return state->load (plugin.plugin, &in.stream);
}

struct Instance
{
    Instance() : plugin (host) { ok = plugin.plugin != nullptr && plugin.init(); }

    Host host;
    Plugin plugin;
    bool ok = false;
};

const std::string refusedState = "the state is not one this plug-in can read";

/** The error the plug-in logged for the last state it refused, or empty: a
    host that never opens the editor has only this to say why its project did
    not open. */
std::string refusalLogged (const Host& host)
{
    std::string last;
    for (const auto& line : host.logLines())
        if (line.severity == CLAP_LOG_ERROR && line.text.find (refusedState) != std::string::npos)
            last = line.text;
    return last;
}
} // namespace

TEST (ClapProject, AFullDocumentComesBackIdentical)
{
    Instance first, second;
    ASSERT_TRUE (first.ok && second.ok);

    // Samples that load: a missing file would be marked by the sample loader
    // whenever it gets to it, and the saved texts would differ by timing.
    const auto kick = writeClickFile ("kick.wav");
    const auto snare = writeClickFile ("snare.wav");

    const std::string project =
        "<vexmore macro1_name=\"Grit\" macro4_name=\"Space\" edit_plate=\"1\" preset_name=\"Late Set\""
        " preset_category=\"User\" state_dirty=\"1\">"
        "<PARAM id=\"gain\" value=\"-6.5\"/><PARAM id=\"arp_oct\" value=\"2.0\"/>"
        "<SampleList follow_rule=\"0\">"
        "<Row row_id=\"50\" filename=\"" + kick + "\" length=\"8\" play_mode=\"3\" follow_rule=\"2\" step_choice=\"101\"/>"
        "<Row row_id=\"101\" filename=\"" + snare + "\" length=\"0\" free_time=\"250.0\"/>"
        "</SampleList>"
        "<Modulation><Destination type=\"1\" lfo_num=\"2\" dest_id=\"4\" depth=\"0.5\"/></Modulation>"
        "<PitchList><Row row_id=\"50\" pitch=\"67\"/></PitchList>"
        "<FilterList><Row row_id=\"50\" filter_type=\"2\" filter_cutoff=\"80.0\"/></FilterList>"
        "<EffectList><Row row_id=\"50\" delay_send=\"40.0\"/></EffectList>"
        "<AmplitudeList><Row row_id=\"50\" amp_attack=\"0.1\" pan=\"-0.5\"/></AmplitudeList>"
        "</vexmore>";

    ASSERT_TRUE (loadState (first.plugin, wrapDocument (project)));
    const auto saved = saveState (first.plugin);
    const auto savedText = unwrapDocument (saved);
    ASSERT_FALSE (savedText.empty());

    EXPECT_NE (savedText.find (kick), std::string::npos);
    for (const auto* expected : { "step_choice=\"101\"", "free_time=\"250.0\"", "lfo_num=\"2\"",
                                  "pitch=\"67\"", "filter_cutoff=\"80.0\"", "delay_send=\"40.0\"", "pan=\"-0.5\"",
                                  "macro4_name=\"Space\"", "edit_plate=\"1\"", "preset_name=\"Late Set\"", "value=\"-6.5\"" })
        EXPECT_NE (savedText.find (expected), std::string::npos) << expected;

    ASSERT_TRUE (loadState (second.plugin, saved));
    EXPECT_EQ (unwrapDocument (saveState (second.plugin)), savedText);
}

TEST (ClapProject, OpeningAProjectAndLoadingItsSamplesIsNoChangeToSave)
{
    // As a host opens a session: the instance made, activated, its state
    // loaded; the samples load after the load returned, one of them missing.
    Instance instance;
    ASSERT_TRUE (instance.ok);
    ASSERT_TRUE (instance.plugin.activate (48000.0, 32, 512));
    const auto kick = writeClickFile ("opened-kick.wav");
    const auto snare = writeClickFile ("opened-snare.wav");

    const std::string project =
        "<vexmore macro2_name=\"Wobble\" preset_name=\"Set\">"
        "<PARAM id=\"gain\" value=\"-6.5\"/>"
        "<SampleList>"
        "<Row row_id=\"1\" filename=\"" + kick + "\" length=\"8\"/>"
        "<Row row_id=\"2\" filename=\"" + snare + "\" length=\"4\"/>"
        "<Row row_id=\"3\" filename=\"/nowhere/gone.wav\" length=\"4\"/>"
        "</SampleList></vexmore>";

    ASSERT_TRUE (loadState (instance.plugin, wrapDocument (project)));

    // The loader has been through every row once the missing one is marked.
    EXPECT_TRUE (instance.host.pumpUntil ([&]
    {
        return unwrapDocument (saveState (instance.plugin)).find ("load_error") != std::string::npos;
    })) << "the missing sample was never marked";

    // A host that asks for parameter changes outside processing gets none back,
    // and hears of no change to save once the plug-in's notice would have come.
    OutputEvents sent;
    instance.plugin.flushValues ({}, &sent);
    instance.host.pump (std::chrono::milliseconds (4 * 200));
    instance.plugin.flushValues ({}, &sent);
    EXPECT_EQ (sent.size(), 0u) << "the restore came back to the host as edits";
    EXPECT_EQ (instance.host.markDirtyCount, 0);
    EXPECT_EQ (instance.host.paramRescans(), std::vector<uint32_t>()) << "a host may count new values as an edit";
    EXPECT_EQ (instance.host.complaints(), std::vector<std::string>());
}

/** A project of 1,024 rows whose samples are missing, `bytes` long, each
    path holding `marks` as they are written: as an earlier version saved it,
    before the loader marked any row. */
std::string missingSamplesProject (size_t bytes, const std::string& marks = {})
{
    // Paths of `pathBytes`, one more in the first `longer` rows.
    const auto withPaths = [&marks] (size_t pathBytes, size_t longer)
    {
        std::string rows;
        for (size_t row = 0; row < 1024; ++row)
        {
            const auto name = "/" + std::to_string (1000 + row) + ".wav";
            const auto length = pathBytes + (row < longer ? 1 : 0);
            auto path = "/missing/" + marks;
            path.append (length - path.size() - name.size(), 'p');
            rows += "<Row row_id=\"" + std::to_string (51 + 51 * row) + "\" filename=\"" + path + name + "\" length=\"4\"/>";
        }
        return "<vexmore preset_name=\"Full\"><SampleList>" + rows + "</SampleList></vexmore>";
    };

    const auto shortest = withPaths (40 + marks.size(), 0).size();
    return withPaths (40 + marks.size() + (bytes - shortest) / 1024, (bytes - shortest) % 1024);
}

size_t loadMarks (const std::string& text)
{
    size_t marks = 0;
    for (auto at = text.find ("load_error"); at != std::string::npos; at = text.find ("load_error", at + 1))
        ++marks;
    return marks;
}

TEST (ClapProject, AProjectNearTheLimitOpensAgainOnceItsMissingSamplesAreMarked)
{
    // Saved by the host once the loader has marked every missing sample (15
    // bytes a row more), a project the plug-in took opens again, marks and
    // all. One that the marks, or characters written as they came and spelt
    // as entities when saved (">" as "&gt;", a tab as "&#9;"), would take
    // past what the plug-in reads is refused, and the host keeps its own. The
    // host's log says why.
    const auto arrowsAndTabs = std::string (25, '>') + std::string (25, '\t');
    const struct
    {
        const char* shape;
        std::string project;
        std::string refusal; // empty for a project that opens
    } cases[] {
        { "saved by an earlier version just under its limit", missingSamplesProject (4194304 - 100), {} },
        { "the limit passed once every row is marked", missingSamplesProject (4227072 - 5000),
          "The saved state would hold 4.1 MB of text as the instrument saves it; at most 4.0 MB can be loaded." },
        { "paths of 25 raw \">\" and 25 tabs each, within the limit once spelt", missingSamplesProject (4194304 - 200000, arrowsAndTabs), {} },
        { "paths of 25 raw \">\" and 25 tabs each, past it once spelt", missingSamplesProject (4194304 - 10000, arrowsAndTabs),
          "The saved state would hold 4.2 MB of text as the instrument saves it; at most 4.0 MB can be loaded." },
        { "paths of 50 raw \">\" each, past it once spelt", missingSamplesProject (4194304 - 10000, std::string (50, '>')),
          "The saved state would hold 4.2 MB of text as the instrument saves it; at most 4.0 MB can be loaded." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        Instance first, second;
        ASSERT_TRUE (first.ok && second.ok);
        const auto before = saveState (first.plugin);

        if (! c.refusal.empty())
        {
            EXPECT_FALSE (loadState (first.plugin, wrapDocument (c.project)));
            EXPECT_EQ (saveState (first.plugin), before);
            EXPECT_EQ (refusalLogged (first.host), refusedState + ": " + c.refusal);
            continue;
        }

        ASSERT_TRUE (loadState (first.plugin, wrapDocument (c.project)));
        std::string saved;
        ASSERT_TRUE (first.host.pumpUntil ([&]
        {
            saved = unwrapDocument (saveState (first.plugin));
            return loadMarks (saved) == 1024;
        })) << "the loader never marked every missing sample";
        EXPECT_GT (saved.size(), c.project.size()) << "the marks are saved";

        ASSERT_TRUE (loadState (second.plugin, wrapDocument (saved)));
        std::string again;
        EXPECT_TRUE (second.host.pumpUntil ([&]
        {
            again = unwrapDocument (saveState (second.plugin));
            return loadMarks (again) == 1024;
        }));
        EXPECT_EQ (again, saved);
    }
}

TEST (ClapProject, ADocumentOfAnotherKindChangesNothing)
{
    Instance instance;
    ASSERT_TRUE (instance.ok);
    const auto before = saveState (instance.plugin);

    // The host hears that the load failed, so it keeps the project's own state,
    // and its log says why.
    const struct
    {
        const char* document;
        const char* refusal;
    } cases[] {
        { "<vexmore><PitchList/></vexmore>", "The saved state has no readable sample list." },
        { "<other><SampleList/></other>", "The file holds XML, but no vexmore preset." },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (loadState (instance.plugin, wrapDocument (c.document))) << c.document;
        EXPECT_EQ (saveState (instance.plugin), before) << c.document;
        EXPECT_EQ (refusalLogged (instance.host), refusedState + ": " + c.refusal) << c.document;
    }
}

TEST (ClapProject, ARefusalThatNamesPartOfTheDocumentIsLoggedAtBoundedLength)
{
    // The reason names the element, whose name the document chose: a
    // megabyte of it would be a megabyte in the host's log.
    std::string settings;
    for (int i = 0; i < 257; ++i)
        settings += " s" + std::to_string (i) + "=\"1\"";
    const auto name = "Row" + std::string (1 << 20, 'w');
    const auto document = "<vexmore><SampleList/><" + name + settings + "/></vexmore>";

    Instance instance;
    ASSERT_TRUE (instance.ok);
    EXPECT_FALSE (loadState (instance.plugin, wrapDocument (document)));

    const auto logged = refusalLogged (instance.host);
    const auto shown = logged.substr (0, 1024);
    EXPECT_LE (logged.size(), 1024u) << shown;
    EXPECT_EQ (logged.rfind (refusedState + ": The saved state holds an element (Rowwww", 0), 0u) << shown;
    const std::string end = "www) with 257 settings; at most 256 can be loaded.";
    EXPECT_TRUE (logged.size() > end.size() && logged.compare (logged.size() - end.size(), end.size(), end) == 0) << shown;
}

int main (int argc, char** argv)
{
    return runAll (argc, argv);
}
