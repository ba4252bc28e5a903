// What a VST3 host sees of the built vexmore.vst3 bundle.

#include "tests/common/MessageLoop.h"
#include "tests/common/NoteSequence.h"
#include "tests/common/ParameterTable.h"
#include "tests/common/SequenceTests.h"
#include "tests/common/ThreadWakeUps.h"
#include "tests/host/Vst3Host.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vxmtest
{
juce::File& bundlePath()
{
    static juce::File path;
    return path;
}
} // namespace vxmtest

namespace
{
using namespace vxmtest;

class Vst3HostTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    Vst3Host host;
};

TEST_F (Vst3HostTest, DescribesTheInstrument)
{
    auto description = host.describe();
    ASSERT_NE (description, nullptr) << "no plug-in found in " << bundlePath().getFullPathName();

    EXPECT_EQ (description->name, "vexmore");
    EXPECT_EQ (description->manufacturerName, "Quorlane Works");
    EXPECT_EQ (description->version, "1.4.1");
    EXPECT_EQ (description->category, "Instrument");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_EQ (description->pluginFormatName, "VST3");
}

TEST_F (Vst3HostTest, ReportsBusesMidiTailAndPrograms)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "vexmore");
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (instance->hasEditor());

    // JUCE's VST3 client lists programs to the host only when there are
    // several; selecting the only one must still work.
    instance->setCurrentProgram (0);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

/** The instrument's own parameters, without what JUCE's VST3 client adds: a
    bypass switch, and the hidden controller parameters through which VST3
    hosts deliver mod wheel and pitch bend. */
std::vector<juce::AudioProcessorParameter*> instrumentParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* parameter : instance.getParameters())
    {
        const auto name = parameter->getName (64);
        if (name != "Bypass" && ! name.startsWith ("MIDI CC "))
            result.push_back (parameter);
    }
    return result;
}

TEST_F (Vst3HostTest, SeesEveryParameterInOrderWithItsTexts)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);

    const auto parameters = instrumentParameters (*instance);
    const auto& table = parameterTable();
    ASSERT_EQ (parameters.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& expected = table[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (parameter->getName (128), juce::String (expected.name));
        EXPECT_NEAR (parameter->getDefaultValue(), toNormalised (expected, expected.defaultValue), 1.0e-6);
        EXPECT_NEAR (parameter->getValue(), toNormalised (expected, expected.defaultValue), 1.0e-6);

        // JUCE's VST3 client gives switches and choices a step count; integers
        // travel as continuous values.
        if (expected.kind == ParameterKind::boolValue || expected.kind == ParameterKind::choice)
            EXPECT_EQ (parameter->getNumSteps(), juce::roundToInt (expected.max - expected.min) + 1);

        for (const auto& sample : expected.texts)
            EXPECT_EQ (parameter->getText (toNormalised (expected, sample.value), 128), juce::String (sample.text))
                << "at " << sample.value;
    }
}

TEST_F (Vst3HostTest, ParameterSetByTheHostReadsBackThroughItsText)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);

    const auto parameters = instrumentParameters (*instance);
    const auto& table = parameterTable();
    ASSERT_EQ (parameters.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (table[i].id);
        for (const auto& sample : table[i].texts)
        {
            parameters[i]->setValueNotifyingHost (toNormalised (table[i], sample.value));
            EXPECT_EQ (parameters[i]->getCurrentValueAsText(), juce::String (sample.text));
        }
        parameters[i]->setValueNotifyingHost (parameters[i]->getDefaultValue());
    }

    // Texts that follow a switch: the synced delay time and LFO speeds.
    const auto indexOf = [&table] (const std::string& id)
    {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].id == id)
                return i;
        return table.size();
    };

    for (const auto& sample : switchedTextTable())
    {
        SCOPED_TRACE (sample.id + " " + sample.text);
        const auto switchIndex = indexOf (sample.switchId);
        const auto index = indexOf (sample.id);
        ASSERT_LT (index, table.size());
        parameters[switchIndex]->setValueNotifyingHost (1.0f);
        parameters[index]->setValueNotifyingHost (toNormalised (table[index], sample.value));
        EXPECT_EQ (parameters[index]->getCurrentValueAsText(), juce::String (sample.text));
        parameters[switchIndex]->setValueNotifyingHost (0.0f);
    }
}

TEST_F (Vst3HostTest, SwitchesSetInBetweenReadBackAsTheyAreRestored)
{
    auto first = host.create();
    auto second = host.create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto parameters = instrumentParameters (*first);
    const auto& table = parameterTable();
    ASSERT_EQ (parameters.size(), table.size());

    // A randomising host sets every switch somewhere between off and on.
    std::map<size_t, float> switches; // parameter position to the value it must read
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i].kind != ParameterKind::boolValue)
            continue;

        const auto value = switches.size() % 2 == 0 ? 0.79f : 0.21f;
        parameters[i]->setValue (value);
        switches[i] = value < 0.5f ? 0.0f : 1.0f;
    }
    ASSERT_EQ (switches.size(), 20u);

    // What the host reads back is what the instrument plays, and what a restored state holds.
    waitFor ([&]
    {
        return std::all_of (switches.begin(), switches.end(),
                            [&] (const auto& entry) { return parameters[entry.first]->getValue() == entry.second; });
    });
    for (const auto& [i, reads] : switches)
        EXPECT_EQ (parameters[i]->getValue(), reads) << table[i].id;

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = instrumentParameters (*second);
    for (const auto& [i, reads] : switches)
        EXPECT_EQ (restored[i]->getValue(), reads) << table[i].id;
}

TEST_F (Vst3HostTest, RendersSilenceWithAndWithoutAPosition)
{
    constexpr int blockSize = 256;
    auto instance = host.create (48000.0, blockSize);
    ASSERT_NE (instance, nullptr);

    TestPlayHead playHead;
    playHead.info.setBpm (133.0);
    playHead.info.setIsPlaying (true);
    playHead.info.setTimeInSamples (0);
    playHead.info.setPpqPosition (0.0);
    instance->setPlayHead (&playHead);

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 200);

    EXPECT_EQ (renderPeak (*instance, 200, blockSize, notes), 0.0f);

    playHead.info.setIsPlaying (false);
    EXPECT_EQ (renderPeak (*instance, 50, blockSize, notes), 0.0f);

    playHead.hasPosition = false;
    EXPECT_EQ (renderPeak (*instance, 50, blockSize, notes), 0.0f);

    instance->setPlayHead (nullptr);
    EXPECT_EQ (renderPeak (*instance, 50, blockSize, notes), 0.0f);
    instance->releaseResources();
}

TEST_F (Vst3HostTest, StateTravelsIntoASecondInstance)
{
    auto first = host.create();
    auto second = host.create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto document = documentOf (saved);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("vexmore"));
    EXPECT_EQ (document->getStringAttribute ("preset_name"), "Init");
    EXPECT_EQ (document->getStringAttribute ("preset_category"), "Default");
    EXPECT_EQ (document->getStringAttribute ("macro1_name"), "-");
    EXPECT_EQ (document->getStringAttribute ("edit_plate"), "0");

    document->setAttribute ("macro2_name", "Wobble");
    document->setAttribute ("preset_name", "Night Shift");
    document->setAttribute ("state_dirty", 1);
    second->setStateInformation (hostStateWith (*document).getData(), (int) hostStateWith (*document).getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    auto restoredDocument = documentOf (restored);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_TRUE (restoredDocument->isEquivalentTo (document.get(), false))
        << restoredDocument->toString() << "\n" << document->toString();

    // A damaged project leaves the instance as it was.
    for (const auto& garbage : { juce::MemoryBlock ("not a state at all", 18),
                                 hostStateWith (juce::MemoryBlock ("\x01\x02\x03", 3)),
                                 hostStateWith (juce::XmlElement ("SomethingElse")) })
    {
        second->setStateInformation (garbage.getData(), (int) garbage.getSize());
        juce::MemoryBlock afterGarbage;
        second->getStateInformation (afterGarbage);
        EXPECT_EQ (componentState (afterGarbage), componentState (restored));
    }
}

TEST_F (Vst3HostTest, AProjectNamingHostileSamplesMarksThemAndKeepsPlaying)
{
    // Headers that once made JUCE's reader divide INT_MIN by -1 inside the
    // host: a format chunk one byte past a RIFF size of 5, and an RF64 file
    // whose ds64 RIFF size is -16.
    const auto chunk = [] (const char* id, const std::string& body)
    {
        juce::MemoryOutputStream out;
        out.write (id, 4);
        out.writeInt ((int) body.size());
        out.write (body.data(), body.size());
        return std::string ((const char*) out.getData(), out.getDataSize());
    };
    juce::MemoryOutputStream fields;
    for (const int value : { 1, 1 })
        fields.writeShort ((short) value);
    fields.writeInt ((int) 0xffffffffu);
    fields.writeInt ((int) 0x80000000u);
    fields.writeShort (2);
    fields.writeShort (100);
    const auto faulting = chunk ("fmt ", std::string ((const char*) fields.getData(), fields.getDataSize()))
                          + chunk ("data", std::string (64, '\x11'));

    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (-16);
    ds64.writeInt64 (64);
    ds64.writeInt64 (0);
    ds64.writeInt (0);

    // And streams whose later audio has another shape than their start,
    // which once crashed the host's loading thread: Ogg Vorbis of a stereo
    // stream then a mono one, joined end to end, and a FLAC whose later
    // frames are 24-bit behind a 16-bit STREAMINFO.
    const juce::File stored (VEXMORE_SOURCE_DIR "/tests/fuzz/regressions/sample_file");
    const auto storedBytes = [&stored] (const char* name)
    {
        juce::MemoryBlock block;
        stored.getChildFile (name).loadFileAsData (block);
        return std::string ((const char*) block.getData(), block.getSize());
    };

    const std::pair<const char*, std::string> files[] = {
        { ".wav", std::string ("RIFF\x05\0\0\0WAVE", 12) + faulting },
        { ".wav", std::string ("RF64\xff\xff\xff\xffWAVE", 12)
                      + chunk ("ds64", std::string ((const char*) ds64.getData(), ds64.getDataSize())) + faulting },
        { ".ogg", storedBytes ("ogg-chained-stereo-then-mono.ogg") },
        { ".flac", storedBytes ("flac-frames-turn-24-bit.flac") },
    };

    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    auto document = documentOf (saved);
    ASSERT_NE (document, nullptr);
    auto* samples = document->getChildByName ("SampleList");
    ASSERT_NE (samples, nullptr);

    int n = 0;
    for (const auto& [extension, bytes] : files)
    {
        ASSERT_FALSE (bytes.empty());
        const auto file = folder.getChildFile ("hostile" + juce::String (++n) + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        auto* row = samples->createNewChildElement ("Row");
        row->setAttribute ("row_id", 50 * n);
        row->setAttribute ("filename", file.getFullPathName());
    }

    const auto state = hostStateWith (*document);
    instance->setStateInformation (state.getData(), (int) state.getSize());

    // Every row comes back marked as failed, and the instrument still renders.
    const auto failedRows = [&]
    {
        juce::MemoryBlock now;
        instance->getStateInformation (now);
        auto restored = documentOf (now);
        int failed = 0;
        if (auto* list = restored != nullptr ? restored->getChildByName ("SampleList") : nullptr)
            for (auto* row : list->getChildIterator())
                failed += row->getBoolAttribute ("load_error") ? 1 : 0;
        return failed;
    };
    EXPECT_TRUE (waitFor ([&] { return failedRows() == (int) std::size (files); }));

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();
    folder.deleteRecursively();
}

TEST_F (Vst3HostTest, AFullProjectComesBackIdentical)
{
    auto first = host.create();
    auto second = host.create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    juce::MemoryBlock fresh;
    first->getStateInformation (fresh);
    auto document = documentOf (fresh);
    ASSERT_NE (document, nullptr);

    // A project as a musician leaves it: rows in every list, modulation,
    // parameters away from their defaults, named macros.
    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "gain" || param->getStringAttribute ("id") == "arp_oct")
            param->setAttribute ("value", param->getStringAttribute ("id") == "gain" ? -6.5 : 2.0);

    const auto addList = [&document] (const char* type, const char* properties)
    {
        auto* list = document->getChildByName (type);
        if (list == nullptr)
            list = document->createNewChildElement (type);
        for (int id : { 50, 101 })
        {
            auto row = juce::parseXML (juce::String ("<Row row_id=\"") + juce::String (id) + "\" " + properties + "/>");
            list->addChildElement (row.release());
        }
    };
    // A sample that loads: a row whose file is missing is marked by the sample
    // loader whenever it gets to it, which would make the texts differ by timing.
    const auto sample = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("kick.wav");
    {
        juce::AudioBuffer<float> click (1, 32);
        click.clear();
        click.setSample (0, 0, 1.0f);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            sample.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (click, 0, 32);
    }
    addList ("SampleList", ("filename=\"" + sample.getFullPathName() + "\" length=\"8\" play_mode=\"3\" follow_rule=\"2\" step_choice=\"50\"").toRawUTF8());
    addList ("AmplitudeList", "amp_attack=\"0.1\" pan=\"-0.5\" fixed_length=\"1\"");
    addList ("PitchList", "pitch=\"67\"");
    addList ("FilterList", "filter_type=\"2\" filter_cutoff=\"80\"");
    addList ("EffectList", "delay_send=\"40\"");
    auto* modulation = document->getChildByName ("Modulation");
    if (modulation == nullptr)
        modulation = document->createNewChildElement ("Modulation");
    modulation->addChildElement (juce::parseXML ("<Destination type=\"1\" lfo_num=\"2\" dest_id=\"4\" depth=\"0.5\"/>").release());
    document->setAttribute ("macro1_name", "Grit");
    document->setAttribute ("macro4_name", "Space");
    document->setAttribute ("preset_name", "Late Set");

    first->setStateInformation (hostStateWith (*document).getData(), (int) hostStateWith (*document).getSize());
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto savedDocument = documentOf (saved);
    ASSERT_NE (savedDocument, nullptr);
    EXPECT_EQ (savedDocument->getChildByName ("SampleList")->getNumChildElements(), 2);
    EXPECT_EQ (savedDocument->getStringAttribute ("macro4_name"), "Space");

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    auto restoredDocument = documentOf (restored);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_EQ (restoredDocument->toString(), savedDocument->toString());
}

TEST_F (Vst3HostTest, ItsOwnRestoresAndAutomationLeaveTheProjectUnchanged)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);
    UnsavedWorkNotices notices;
    instance->addListener (&notices);

    // A project with rows, a named macro, a sample that loads and one that is
    // no longer there: both are read by the sample loader after the restore
    // returned, and the missing one's row is marked.
    juce::MemoryBlock fresh;
    instance->getStateInformation (fresh);
    auto document = documentOf (fresh);
    ASSERT_NE (document, nullptr);
    auto* samples = document->getChildByName ("SampleList");
    if (samples == nullptr)
        samples = document->createNewChildElement ("SampleList");
    const auto click = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("opened-click.wav");
    ASSERT_TRUE (vxmseq::writeWav (click.getFullPathName().toStdString(), vxmseq::clickFrames()));
    samples->addChildElement (juce::parseXML ("<Row row_id=\"7\" filename=\"/nowhere/gone.wav\" length=\"4\"/>").release());
    auto* loads = samples->createNewChildElement ("Row");
    loads->setAttribute ("row_id", 6);
    loads->setAttribute ("filename", click.getFullPathName());
    loads->setAttribute ("length", 8);
    document->setAttribute ("macro2_name", "Wobble");

    const auto marked = [&instance]
    {
        juce::MemoryBlock restored;
        instance->getStateInformation (restored);
        const auto restoredDocument = documentOf (restored);
        const auto* list = restoredDocument != nullptr ? restoredDocument->getChildByName ("SampleList") : nullptr;
        return list != nullptr && list->getChildElement (0) != nullptr && list->getChildElement (0)->hasAttribute ("load_error");
    };

    const auto project = hostStateWith (*document);
    instance->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (waitFor (marked)) << "the missing sample was never marked";
    instance->setStateInformation (project.getData(), (int) project.getSize());

    // Automation the host plays is no edit either: a step every 60 ms, as a lane
    // plays it. The pace is the subject: the lane spans the undo's ticks, so
    // some tick finds it halfway.
    for (int step = 0; step < 10; ++step)
    {
        instance->getParameters()[0]->setValueNotifyingHost ((float) step / 10.0f);
        runMessageLoop (60);
    }

    EXPECT_TRUE (waitFor (marked)) << "the missing sample was never marked again, so its mark was never tried";
    // The undo looks for edits twice a second: what is checked is that a tick
    // after the restores and the lane found none. The host cannot see the
    // module's ticks, so this waits out one period of them: a tick that did
    // not come yet makes the check pass without proving it, never fail.
    runMessageLoop (600);
    EXPECT_EQ (notices.count, 0);
    instance->removeListener (&notices);
}

TEST_F (Vst3HostTest, OpensAndClosesItsEditor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    auto instance = host.create();
    ASSERT_NE (instance, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    editor.reset();
}

/** How many times the process's other threads have woken so far (voluntary
    switches only: a busy core pre-empting them says nothing of their own wake-ups). */
long wakeUpsOfOtherThreads()
{
    long total = 0;
    const auto self = (long) ::gettid();

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getFileName().getLargeIntValue() != self)
            total += vxmtest::voluntarySwitchesOf (task.getFullPathName().toStdString());

    return total;
}

// A project holds many instances that sit idle with their windows closed: while
// the host neither plays nor drives the event loop, the plug-in's threads sleep
// until a message or a timer needs them (a polling loop wakes about a thousand
// times a second). The instance's own timers and the host's timer thread wake a
// few times a second; the first windows may still hold the instance's start-up.
TEST_F (Vst3HostTest, IdleInstanceLeavesItsThreadsAsleep)
{
    auto instance = host.create();
    ASSERT_NE (instance, nullptr);

    constexpr long mostWakeUpsPerWindow = 40;
    long fewest = std::numeric_limits<long>::max();

    for (int window = 0; window < 10 && fewest > mostWakeUpsPerWindow; ++window)
    {
        const auto before = wakeUpsOfOtherThreads();
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        fewest = std::min (fewest, wakeUpsOfOtherThreads() - before);
    }

    EXPECT_LE (fewest, mostWakeUpsPerWindow) << "wake-ups of the other threads in 200 ms";

    // Still served: the state call waits for the plug-in's message thread,
    // asleep until now (how fast it answers, vexmore_module_bench's idle rows).
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    instance->releaseResources();
}

/** The window size new windows open with, as "Save current size as default" writes it. */
void setDefaultUISize (float scale)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile (".config/quorlane/vexmore/DefaultSize");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String (scale));
}

// A host reloads a project (undo, a project switch) while the editor is open: the
// project's own state, its "preset changed" mark included, is what the instance
// then holds and saves.
TEST_F (Vst3HostTest, OpensAtEachUISizeAndTakesAProjectWhileOpen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    for (const auto& [scale, side] : { std::pair { 0.5f, 500 }, std::pair { 0.666f, 666 }, std::pair { 1.0f, 1000 } })
    {
        SCOPED_TRACE (side);
        setDefaultUISize (scale);
        auto instance = host.create();
        ASSERT_NE (instance, nullptr);

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), side);
        EXPECT_EQ (editor->getHeight(), side);
        runPendingMessages(); // the editor's deferred start-up

        juce::MemoryBlock fresh;
        instance->getStateInformation (fresh);
        auto project = documentOf (fresh);
        ASSERT_NE (project, nullptr);
        project->setAttribute ("state_dirty", 1);
        project->setAttribute ("preset_name", "Half Done");
        project->setAttribute ("macro3_name", "Tilt");

        const auto hostState = hostStateWith (*project);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

        juce::MemoryBlock saved;
        std::unique_ptr<juce::XmlElement> savedProject;
        waitFor ([&]
        {
            instance->getStateInformation (saved);
            savedProject = documentOf (saved);
            return savedProject != nullptr && savedProject->isEquivalentTo (project.get(), false);
        });
        ASSERT_NE (savedProject, nullptr);
        EXPECT_TRUE (savedProject->isEquivalentTo (project.get(), false))
            << savedProject->toString() << "\n" << project->toString();

        editor.reset();
        runPendingMessages();
    }

    setDefaultUISize (0.666f);
}

//==============================================================================
using vxmseq::Rendered;

/** Plays the sequence's notes on a running transport at its tempo. */
Rendered play (juce::AudioPluginInstance& instance, const vxmseq::Sequence& sequence, int blockSize)
{
    TestPlayHead playHead;
    playHead.info.setBpm (sequence.bpm);
    playHead.info.setIsPlaying (true);
    instance.setPlayHead (&playHead);

    Rendered out;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (juce::int64 position = 0; position < sequence.numSamples; position += blockSize)
    {
        playHead.info.setTimeInSamples (position);
        playHead.info.setPpqPosition ((double) position / sequence.hostRate * sequence.bpm / 60.0);

        juce::MidiBuffer midi;

        for (const auto& note : sequence.notes)
            if (note.at >= position && note.at < position + blockSize)
                midi.addEvent (note.on ? juce::MidiMessage::noteOn (1, note.key, 1.0f) : juce::MidiMessage::noteOff (1, note.key),
                               (int) (note.at - position));

        buffer.clear();
        instance.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }

    instance.setPlayHead (nullptr);
    return out;
}

/** Hands the prepared instance a sequence's document as its host state, as a
    host loads a project into a running plug-in, and waits until its samples
    are in. They decode on the module's own thread, out of the host's sight,
    into the cache that all instances of the module share: a second instance
    given the same document and played sounds once the files are in, for this
    one too, which plays nothing before its render. */
void loadSequence (Vst3Host& host, juce::AudioPluginInstance& instance, const vxmseq::Sequence& sequence, int blockSize)
{
    const auto bytes = sequence.document.stateBytes();
    const auto hostState = hostStateWith (juce::MemoryBlock (bytes.data(), bytes.size()));
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());

    auto probe = host.create (sequence.hostRate, blockSize);
    ASSERT_NE (probe, nullptr);
    probe->setStateInformation (hostState.getData(), (int) hostState.getSize());
    EXPECT_TRUE (waitFor ([&]
    {
        const auto heard = play (*probe, sequence, blockSize).left;
        return std::any_of (heard.begin(), heard.end(), [] (float sample) { return sample != 0.0f; });
    })) << "the probe never sounded: the samples never loaded";
    probe->releaseResources();
}

class Vst3SequenceTest : public Vst3HostTest
{
protected:
    juce::File folder { juce::File::createTempFile ("vexmore-vst3-sequence") };

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    std::string file (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }
};

/** The sequence tests both harnesses share, each on fresh instances of the
    module. A document loaded before activation reaches a released instance,
    which the host prepares again once it is in. */
class Vst3SharedSequenceTest : public Vst3HostTest,
                               public ::testing::WithParamInterface<vxmseq::SequenceTest>,
                               public vxmseq::SequenceHost
{
protected:
    Rendered play (const vxmseq::Sequence& sequence, int blockSize, vxmseq::Loading loading) override
    {
        auto instance = host.create (sequence.hostRate, blockSize);
        EXPECT_NE (instance, nullptr);

        if (instance == nullptr)
            return {};

        if (loading == vxmseq::Loading::beforeActivation)
            instance->releaseResources();

        loadSequence (host, *instance, sequence, blockSize);

        if (loading == vxmseq::Loading::beforeActivation)
            instance->prepareToPlay (sequence.hostRate, blockSize);

        return ::play (*instance, sequence, blockSize);
    }

    vxmseq::SampleFolder folder;
};

TEST_P (Vst3SharedSequenceTest, Plays)
{
    GetParam().run (*this, folder);
}

INSTANTIATE_TEST_SUITE_P (Sequences, Vst3SharedSequenceTest, ::testing::ValuesIn (vxmseq::sequenceTests()),
                          vxmseq::nameOfSequenceTest);

// A project keeps its rhythm and its note lengths whatever buffer size the
// audio interface uses (VST3 hosts never pass more than they prepared for).
// Two rows of 1/16 and 1/8 in turn play a click on a low plateau, so both a
// step's start and its end can be seen; two amplitude rows in turn release over
// a share of the step and over 50 ms.
//
// The first second: keys that land between the ticks of the grid. After each
// key the grid waits two thirds of a tick (999 samples), so the tick 403
// samples after the first key and the one 775 after the second do not count.
// Then a part as a musician plays it at 120 BPM: notes 0.2 beats (100 ms)
// long whose note-offs fall inside blocks, 16ths, eighth triplets and a chord
// whose keys let go one after the other, several notes inside one 1/8 step.
TEST_F (Vst3SequenceTest, TheRhythmIsTheSameAtEveryHostBufferSize)
{
    auto clickOnPlateau = vxmseq::constantFrames (24000, 0.1f);
    clickOnPlateau[0] = 0.5f;
    ASSERT_TRUE (vxmseq::writeWav (file ("click.wav"), clickOnPlateau));

    vxmseq::Sequence sequence;
    sequence.document.sampleRows = { { { "filename", file ("click.wav") }, { "length", "4" } },
                                     { { "filename", file ("click.wav") }, { "length", "8" } } };
    sequence.document.amplitudeRows = { {}, { { "fixed_length", "0" }, { "amp_release", "0.05" } } };
    sequence.document.pitchRows = { {} };
    sequence.document.filterRows = { {} };
    sequence.document.effectRows = { {} };
    sequence.notes = { { 2597, true, 60 }, { 25000, false, 60 }, { 30725, true, 60 }, { 45000, false, 60 } };

    // 0.2 beats is 4800 samples; a 16th is 6000, an eighth triplet 8000.
    for (const auto& [at, length, key] : std::initializer_list<std::tuple<int, int, int>> {
             { 52000, 4800, 60 }, { 60000, 4800, 62 }, { 68000, 4800, 64 }, { 76000, 4800, 65 },
             { 84000, 4800, 67 }, { 84000, 7200, 60 }, { 96000, 4800, 60 }, { 102000, 4800, 62 }, { 108000, 4800, 64 } })
    {
        sequence.notes.push_back ({ at, true, key });
        sequence.notes.push_back ({ at + length, false, key });
    }

    std::sort (sequence.notes.begin(), sequence.notes.end(), [] (const auto& a, const auto& b) { return a.at < b.at; });
    sequence.numSamples = 120000;

    // Where the sound falls silent after each key of the second part has let go.
    const auto silentFrom = [] (const std::vector<float>& out, int from, int to)
    {
        int last = from;

        for (int i = from; i < to; ++i)
            if (out[(size_t) i] != 0.0f)
                last = i + 1;

        return last;
    };

    std::vector<float> first;

    for (const int blockSize : { 64, 256, 1024, 1280 })
    {
        SCOPED_TRACE (blockSize);
        auto instance = host.create (vxmseq::rate, blockSize);
        ASSERT_NE (instance, nullptr);
        loadSequence (host, *instance, sequence, blockSize);

        auto out = play (*instance, sequence, blockSize).left;
        out.resize ((size_t) sequence.numSamples);
        EXPECT_EQ (vxmseq::onsets (out), (std::vector<int> { 2597, 9000, 21000, 30725, 43500, 52000, 60000, 68000,
                                                             76000, 84000, 96000, 102000, 108000 }));

        // The 1/16 steps release over 1 % of their 6000 samples from the key's
        // release on; the 1/8 steps over 50 ms. A key let go before its step
        // ends cuts it short there; the step's own end comes first otherwise.
        EXPECT_EQ (silentFrom (out, 56800, 60000), 56800 + 2400);
        EXPECT_EQ (silentFrom (out, 64800, 68000), 64800 + 60);
        EXPECT_EQ (silentFrom (out, 91200, 96000), 91200 + 2400);
        EXPECT_EQ (silentFrom (out, 112800, 120000), 112800 + 60);

        if (first.empty())
            first = out;
        else
            EXPECT_TRUE (out == first) << "the audio differs from that of 64-frame blocks";
    }
}

//==============================================================================
/** Stands where an X server would, at a TCP display address no server uses,
    and counts who connects; each caller is turned away at once. */
class XServerWatch
{
public:
    XServerWatch()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (listener < 0 || ::bind (listener, (sockaddr*) &address, length) != 0 || ::listen (listener, 8) != 0
            || ::getsockname (listener, (sockaddr*) &address, &length) != 0)
            return;

        // Display n listens on port 6000 + n.
        display = "127.0.0.1:" + std::to_string ((int) ntohs (address.sin_port) - 6000);
        watcher = std::thread ([this]
        {
            while (! stop)
            {
                pollfd waiting { listener, POLLIN, 0 };

                if (::poll (&waiting, 1, 20) > 0)
                    if (const auto caller = ::accept (listener, nullptr, nullptr); caller >= 0)
                    {
                        ++connections;
                        ::close (caller);
                    }
            }
        });
    }

    ~XServerWatch()
    {
        stop = true;

        if (watcher.joinable())
            watcher.join();

        if (listener >= 0)
            ::close (listener);
    }

    std::string display;
    std::atomic<int> connections { 0 };

private:
    int listener = -1;
    std::atomic<bool> stop { false };
    std::thread watcher;
};

// A host exporting a project on a machine without a display: it never makes
// an editor, runs no event loop for the plug-in, renders offline and calls the
// plug-in from its own threads. The module must play the part all the same,
// keep away from any X server (this test names one that nobody serves and
// watches it), and go away cleanly. It runs in a process of its own: the
// module's message thread starts with the first instance of the process.
TEST_F (Vst3SequenceTest, HeadlessExportRendersWithoutTouchingADisplay)
{
    XServerWatch xServer;
    ASSERT_FALSE (xServer.display.empty());
    ::setenv ("DISPLAY", xServer.display.c_str(), 1);

    constexpr int blockSize = 1024;
    ASSERT_TRUE (vxmseq::writeWav (file ("click.wav"), vxmseq::clickFrames()));
    const auto sequence = vxmseq::gridSequence (file ("click.wav"), 120.0);

    auto instance = host.create (vxmseq::rate, blockSize);
    ASSERT_NE (instance, nullptr);

    // Offline from the start, as an export prepares it.
    instance->releaseResources();
    instance->setNonRealtime (true);
    instance->prepareToPlay (vxmseq::rate, blockSize);

    // The project is loaded and saved from the host's thread, as a headless
    // host does, while the module's own message thread goes about its work.
    const auto bytes = sequence.document.stateBytes();
    const auto hostState = hostStateWith (juce::MemoryBlock (bytes.data(), bytes.size()));

    for (int round = 0; round < 20; ++round)
    {
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        instance->releaseResources();
        instance->prepareToPlay (vxmseq::rate, blockSize);
        // Gives the module's message thread its turns between the host's calls,
        // so the two meet at changing points; no event is waited for.
        juce::Thread::sleep (5);
    }

    // The samples load and the lists are built without the host's help: a
    // key played now and then sounds once they are in.
    const auto sounds = [&]
    {
        TestPlayHead playHead;
        playHead.info.setBpm (120.0);
        instance->setPlayHead (&playHead);
        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        const auto peak = renderPeak (*instance, 2, blockSize, key);
        instance->setPlayHead (nullptr);
        return peak > 0.0f;
    };

    // The host has no loop to run here and no sign of the loading to wait on:
    // it asks again until the key sounds (the bound only ends a broken run).
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (! sounds() && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (50);

    instance->releaseResources();
    instance->prepareToPlay (vxmseq::rate, blockSize);
    const auto out = play (*instance, sequence, blockSize);
    EXPECT_EQ (vxmseq::onsets (out.left), vxmseq::expectedGridOnsets (120.0));

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 0u);

    instance->releaseResources();
    instance.reset();
    EXPECT_EQ (xServer.connections.load(), 0) << "the module connected to the X server named by DISPLAY";
    ::unsetenv ("DISPLAY");
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (juce::String arg (argv[i]); arg.startsWith ("--bundle="))
            vxmtest::bundlePath() = juce::File (arg.fromFirstOccurrenceOf ("=", false, false));

    return RUN_ALL_TESTS();
}
