// What decoded samples the instruments of one host keep: the audio their
// current documents and sounding voices use, and nothing else. Real
// instances, real sample files and preset documents, the process-wide cache
// with its memory cap shrunk to a few small files.

#include "engine/samplefiles/OggVorbisSampleReader.h"
#include "engine/SampleCache.h"
#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/BusyDocument.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using vxmtest::AllocationCount;
using vxmtest::waitFor;

[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int framesPerFile = 24000; // half a second
constexpr juce::int64 bytesPerFile = framesPerFile * 2 * (juce::int64) sizeof (float);

/** An instance as a host runs it: prepared, its transport playing, its blocks
    rendered on the calling thread. */
class Instance
{
public:
    Instance()
    {
        vxmtest::runPendingMessages(); // the Player registers with the model
        processor.prepareToPlay (rate, blockSize);
        processor.setPlayHead (&timeline);
        buffer.setSize (2, blockSize);
    }

    ~Instance() { processor.setPlayHead (nullptr); }

    bool load (const juce::String& text, bool resetUndo = false) { return processor.loadPresetText (text, resetUndo); }

    /** One block, as the host renders between two looks at the message queue:
        the audio side takes the lists rebuilt since the last. */
    void renderBlock (juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
        timeline.advance (blockSize);
    }

    void renderBlock()
    {
        noMidi.clear();
        renderBlock (noMidi);
    }

    /** A key pressed and held for ten blocks: a voice sounds the kit. */
    void holdAKey()
    {
        juce::MidiBuffer key;
        key.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        renderBlock (key);

        for (int block = 0; block < 10; ++block)
            renderBlock();
    }

    /** A key held for `blocks` blocks, then let go and the voices left to end:
        the level of what was heard while it was held. */
    double play (int blocks = 40)
    {
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        double sum = 0.0;

        for (int block = 0; block < blocks; ++block)
        {
            if (block == 0)
                renderBlock (on);
            else
                renderBlock();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
        }

        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        renderBlock (off);

        for (int block = 0; block < 20; ++block)
            renderBlock();

        return std::sqrt (sum / (2.0 * blocks * blockSize));
    }

    bool anyRowFailed()
    {
        auto& samples = processor.getController().getSampleListState();

        for (int row = 0; row < samples.getNumRows(); ++row)
            if (samples.getLoadError (row))
                return true;

        return false;
    }

    /** Each failed row's file and why the cache refused it, for a failure's message. */
    juce::String whyRowsFailed()
    {
        auto& samples = processor.getController().getSampleListState();
        juce::SharedResourcePointer<vxm::SampleCache> cache;
        juce::String why;

        for (int row = 0; row < samples.getNumRows(); ++row)
            if (samples.getLoadError (row))
                why << juce::File (samples.getFilePath (row)).getFileName() << ": "
                    << cache->getFailureMessage (samples.getSampleId (row)) << "\n";

        return why;
    }

    /** A row whose file the cache neither holds, loads nor reports as
        failed: it stays silent, and nothing will ever tell why. */
    bool anyRowForgotten()
    {
        auto& samples = processor.getController().getSampleListState();
        juce::SharedResourcePointer<vxm::SampleCache> cache;

        for (int row = 0; row < samples.getNumRows(); ++row)
            if (! cache->contains (samples.getSampleId (row)))
                return true;

        return false;
    }

    VexmoreAudioProcessor processor;

private:
    vxmtest::busy::HostTimeline timeline;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer noMidi;
};

class SampleMemory : public ::testing::Test
{
protected:
    void TearDown() override { cache->setMemoryLimit (vxm::SampleCache::maxBytesHeld); }

    /** `count` mono WAV files of noise, each decoding to bytesPerFile. */
    juce::Array<juce::File> writeKit (const juce::String& name, int count)
    {
        juce::Array<juce::File> files;

        for (int i = 0; i < count; ++i)
        {
            const auto file = folder.file (name + juce::String (i) + ".wav");
            EXPECT_TRUE (vxmtest::writeSampleFile (file, vxmtest::SampleFormat::wav16,
                                                   vxmtest::makeNoise (1, framesPerFile, (juce::uint32) (1000 * count + i)), rate));
            files.add (file);
        }

        return files;
    }

    /** The preset text of a document whose sample rows play these files, as
        the instrument writes it after they were dropped on it (and `edit`
        changed it). The files it loaded on the way are let go again, so each
        test starts from an empty cache. */
    juce::String documentPlaying (const juce::Array<juce::File>& files,
                                  const std::function<void (vxm::Controller&)>& edit = {})
    {
        juce::String text;

        {
            VexmoreAudioProcessor builder;
            builder.getController().addSamples (files);

            if (edit != nullptr)
                edit (builder.getController());

            text = builder.getStateAsText();
        }

        EXPECT_TRUE (cacheComesToRest());
        return text;
    }

    /** Waits until the cache holds nothing and sweeps no more. */
    bool cacheComesToRest()
    {
        return waitFor ([this] { return ! cache->isLoading() && cache->getBytesHeld() == 0 && ! cache->isSweeping(); });
    }

    std::shared_ptr<vxm::AudioData> dataOf (const juce::File& file)
    {
        return cache->getAudioData (vxm::SampleCache::getSampleId (file.getFullPathName()));
    }

    std::vector<std::weak_ptr<vxm::AudioData>> watch (const juce::Array<juce::File>& files)
    {
        std::vector<std::weak_ptr<vxm::AudioData>> watched;

        for (const auto& file : files)
            watched.push_back (dataOf (file));

        return watched;
    }

    static bool allGone (const std::vector<std::weak_ptr<vxm::AudioData>>& watched)
    {
        return std::all_of (watched.begin(), watched.end(), [] (const auto& data) { return data.expired(); });
    }

    static int stillHeld (const std::vector<std::weak_ptr<vxm::AudioData>>& watched)
    {
        return (int) std::count_if (watched.begin(), watched.end(), [] (const auto& data) { return ! data.expired(); });
    }

    /** Waits with the message loop standing still, as it does while the
        broadcasts of a load are queued behind a message still running. */
    static bool waitWithoutMessages (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 120000; ++waited)
        {
            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return false;
    }

    bool allReady (const juce::Array<juce::File>& files)
    {
        return std::all_of (files.begin(), files.end(), [this] (const auto& file)
        {
            const auto data = dataOf (file);
            return data != nullptr && data->ready.load();
        });
    }

    /** Renders the instances a block at a time while the message loop runs,
        until nothing loads and the cache holds exactly `bytes` (or a row has
        failed or been forgotten, which no wait mends); whether it came to hold them. */
    bool settlesAt (juce::int64 bytes, std::initializer_list<Instance*> instances)
    {
        const auto anyFailed = [&]
        {
            return std::any_of (instances.begin(), instances.end(),
                                [] (auto* instance) { return instance->anyRowFailed() || instance->anyRowForgotten(); });
        };

        waitFor ([&]
        {
            for (auto* instance : instances)
                instance->renderBlock();

            return ! cache->isLoading() && (cache->getBytesHeld() == bytes || anyFailed());
        });

        // A loader that finished before the first look leaves the load's own
        // messages queued, among them the lists' rebuilds that hand the rows'
        // audio to the Player.
        vxmtest::runPendingMessages();
        return cache->getBytesHeld() == bytes;
    }

    /** Two presets of six files each, under a cap with room for eight files:
        either fits alone, both together do not. */
    struct TwoPresets
    {
        juce::Array<juce::File> kitA, kitB;
        juce::String documentA, documentB;
    };

    TwoPresets twoPresetsAtTheCap (const std::function<void (vxm::Controller&)>& edit = {})
    {
        TwoPresets presets;
        presets.kitA = writeKit ("a", 6);
        presets.kitB = writeKit ("b", 6);
        presets.documentA = documentPlaying (presets.kitA, edit);
        presets.documentB = documentPlaying (presets.kitB, edit);
        cache->setMemoryLimit (8 * bytesPerFile);
        return presets;
    }

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    vxmtest::ScratchFolder folder;
};

//==============================================================================
TEST_F (SampleMemory, ALaterDocumentGetsTheRoomTheEarlierOneLetGo)
{
    // A timer thread whose message was not taken in time posts it again, so
    // two sweeps can run before the broadcasts that read B's rows; the files
    // that finished loading by then are still the rows' to play.
    struct Case
    {
        const char* name;
        bool twoSweepsAheadOfTheRows;
    };

    const Case cases[] = { { "sweeps as the timer comes", false }, { "two sweeps ahead of the rows' reads", true } };
    // Names, not a structured binding: the lambdas below capture them, which C++17 does not allow a binding.
    const auto presets = twoPresetsAtTheCap();
    const auto &kitA = presets.kitA, &kitB = presets.kitB;
    const auto &documentA = presets.documentA, &documentB = presets.documentB;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (cacheComesToRest()) << "the instance of the case before is gone";
        Instance instance;
        ASSERT_TRUE (instance.load (documentA));
        ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
        EXPECT_TRUE (allReady (kitA));
        EXPECT_GT (instance.play(), 0.05);
        const auto audioOfA = watch (kitA);

        // B's files are requested while A is still the document; they wait for A
        // to be let go rather than failing for want of room.
        ASSERT_TRUE (instance.load (documentB));

        if (c.twoSweepsAheadOfTheRows)
        {
            ASSERT_TRUE (waitWithoutMessages ([&]
            {
                return std::any_of (kitB.begin(), kitB.end(), [&] (const auto& file)
                {
                    const auto data = dataOf (file);
                    return data != nullptr && data->ready.load();
                });
            }));
            cache->sweep();
            cache->sweep();
        }

        ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
        EXPECT_TRUE (allReady (kitB));
        EXPECT_FALSE (instance.anyRowFailed());
        EXPECT_FALSE (cache->hasLoadError());
        EXPECT_TRUE (allGone (audioOfA));
        EXPECT_GT (instance.play(), 0.05);
    }
}

// Browsing fast: B replaces A before A's rows were ever read into step
// records. A's files were asked for all the same, and go again.
TEST_F (SampleMemory, ADocumentReplacedBeforeItWasReadLeavesNothingBehind)
{
    const auto [kitA, kitB, documentA, documentB] = twoPresetsAtTheCap();
    cache->setMemoryLimit (vxm::SampleCache::maxBytesHeld);

    Instance instance;
    ASSERT_TRUE (instance.load (documentA));
    ASSERT_TRUE (instance.load (documentB));
    const auto audioOfA = watch (kitA);

    ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
    EXPECT_TRUE (allGone (audioOfA));
    EXPECT_TRUE (allReady (kitB));
}

// The undo history keeps documents, not their audio: going back to A asks for
// A's files again, and they are read from disk anew and heard as before.
TEST_F (SampleMemory, UndoingBackToADocumentReadsItsFilesAgainAndPlaysThem)
{
    const auto [kitA, kitB, documentA, documentB] = twoPresetsAtTheCap();

    Instance instance;
    auto& controller = instance.processor.getController();
    auto& history = controller.getUndo();
    history.stopTimer();

    ASSERT_TRUE (instance.load (documentA, true));
    ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
    history.timerCallback();
    const auto heardBefore = instance.play();
    EXPECT_GT (heardBefore, 0.05);
    const auto firstAudioOfA = watch (kitA);

    ASSERT_TRUE (instance.load (documentB));
    ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
    history.timerCallback();
    EXPECT_TRUE (allGone (firstAudioOfA));
    const auto audioOfB = watch (kitB);

    ASSERT_TRUE (controller.canUndo());
    controller.undo();
    ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
    EXPECT_TRUE (allGone (audioOfB));
    EXPECT_TRUE (allReady (kitA));
    EXPECT_FALSE (instance.anyRowFailed());

    // The same document from the same files: the same level.
    const auto heardAfter = instance.play();
    EXPECT_NEAR (heardAfter, heardBefore, 0.1 * heardBefore);
}

// A host that stops asking for blocks while a new document loads (engine
// stopped, track switched off, the plug-in suspended): the old kit is let go
// once nothing holds it, whether the host plays again or not, and then
// nothing is left sweeping. A voice that sounded when the host stopped holds
// its file until it has ended, after the host resumes.
TEST_F (SampleMemory, AHostThatStopsProcessingDuringALoadStillLetsTheOldKitGo)
{
    struct Case
    {
        const char* name;
        bool voiceSounding, resumes;
    };

    const Case cases[] = {
        { "never resumes", false, false },
        { "resumes", false, true },
        { "a voice sounding, resumes", true, true },
    };

    const auto presets = twoPresetsAtTheCap();
    const auto &kitA = presets.kitA, &kitB = presets.kitB;
    const auto &documentA = presets.documentA, &documentB = presets.documentB;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (cacheComesToRest()) << "the instance of the case before is gone";
        Instance instance;
        ASSERT_TRUE (instance.load (documentA));
        ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
        const auto audioOfA = watch (kitA);

        if (c.voiceSounding)
            instance.holdAKey();

        // No block from here on: the rebuilt lists are never taken by the audio side.
        ASSERT_TRUE (instance.load (documentB));
        const int heldByVoice = c.voiceSounding ? 1 : 0;
        ASSERT_TRUE (waitFor ([&]
        {
            return ! cache->isLoading() && allReady (kitB)
                   && (stillHeld (audioOfA) <= heldByVoice || ! cache->isSweeping());
        }));
        EXPECT_EQ (stillHeld (audioOfA), heldByVoice);

        if (c.resumes)
        {
            juce::MidiBuffer off;
            off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            instance.renderBlock (off);
            EXPECT_TRUE (waitFor ([&]
            {
                instance.renderBlock();
                return allGone (audioOfA) && ! cache->isSweeping();
            }));
        }
        else
        {
            EXPECT_TRUE (waitFor ([&] { return ! cache->isSweeping(); }));
        }

        EXPECT_TRUE (allGone (audioOfA));
        EXPECT_EQ (cache->getBytesHeld(), 6 * bytesPerFile);
        EXPECT_TRUE (allReady (kitB));
        EXPECT_FALSE (instance.anyRowFailed());
        EXPECT_FALSE (cache->hasLoadError());
        EXPECT_FALSE (cache->isSweeping()) << "a timer left running at rest";

        if (c.resumes)
            EXPECT_GT (instance.play(), 0.05);
    }
}

// A file that finds no room waits while memory it could use is still going,
// however many sweeps pass before the other threads let it go, and is refused
// only for what stays. The audio thread is held back (the host plays no
// block) and the sweeps are made here, many more than a late block takes.
TEST_F (SampleMemory, AFileWithoutRoomWaitsWhileTheOldKitIsStillGoing)
{
    constexpr int sweepsHeldBack = 100;

    struct Case
    {
        const char* name;
        bool voiceOfTheOldKitSounding; // the host stopped with a key down: a voice holds one of A's files
        bool otherInstanceKeepsTheOldKit;
        juce::int64 cap;
        int failedRows; // 0: B loads whole once the host plays again
    };

    const Case cases[] = {
        // B fits in the cap (six files) only once the voice has let A's last file go.
        { "a voice holds a file of the old kit while the host plays no block", true, false, 6 * bytesPerFile, 0 },
        // A stays in the other instance: room for two of B's files, and nothing going.
        { "the old kit stays in another instance", false, true, 8 * bytesPerFile, 4 },
    };

    const auto presets = twoPresetsAtTheCap();
    const auto &kitA = presets.kitA, &kitB = presets.kitB;
    const auto &documentA = presets.documentA, &documentB = presets.documentB;
    const auto readyOf = [&] (const juce::Array<juce::File>& kit)
    {
        return (int) std::count_if (kit.begin(), kit.end(), [&] (const auto& file)
        {
            const auto data = dataOf (file);
            return data != nullptr && data->ready.load();
        });
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (cacheComesToRest()) << "the instances of the case before are gone";
        cache->setMemoryLimit (c.cap);
        Instance instance;
        std::unique_ptr<Instance> keeper;
        ASSERT_TRUE (instance.load (documentA));
        ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));

        if (c.otherInstanceKeepsTheOldKit)
        {
            keeper = std::make_unique<Instance>();
            ASSERT_TRUE (keeper->load (documentA));
            ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance, keeper.get() }));
        }

        const auto audioOfA = watch (kitA);

        if (c.voiceOfTheOldKitSounding)
            instance.holdAKey();

        // No block from here on until B is settled: what the audio side holds stays held.
        ASSERT_TRUE (instance.load (documentB));

        if (c.failedRows == 0)
        {
            // The list's switch delivered and A's list let go, five of B's
            // files in and the sixth waiting for the voice's file.
            ASSERT_TRUE (waitFor ([&] { return cache->isWaitingForRoom() && readyOf (kitB) == 5 && stillHeld (audioOfA) == 1; }))
                << readyOf (kitB) << " of B ready, " << stillHeld (audioOfA) << " of A held\n" << instance.whyRowsFailed();

            for (int sweep = 0; sweep < sweepsHeldBack; ++sweep)
            {
                cache->sweep();
                vxmtest::runPendingMessages (1);
            }

            EXPECT_TRUE (cache->isWaitingForRoom()) << "the file gave up while the voice still held what it needs";
            EXPECT_FALSE (instance.anyRowFailed()) << instance.whyRowsFailed();

            // The host plays again; the voice ends and lets A's last file go.
            juce::MidiBuffer off;
            off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            instance.renderBlock (off);
            ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));
            EXPECT_TRUE (allReady (kitB));
            EXPECT_TRUE (allGone (audioOfA));
            EXPECT_FALSE (instance.anyRowFailed()) << instance.whyRowsFailed();
            EXPECT_FALSE (cache->hasLoadError());
            EXPECT_GT (instance.play(), 0.05);
            continue;
        }

        // Refused as soon as nothing more is going, without a block played.
        ASSERT_TRUE (waitFor ([&] { return ! cache->isLoading() && ! cache->isWaitingForRoom(); }));
        vxmtest::runPendingMessages();
        EXPECT_EQ (readyOf (kitB), 6 - c.failedRows);
        const auto why = juce::StringArray::fromLines (instance.whyRowsFailed().trimEnd());
        EXPECT_EQ (why.size(), c.failedRows) << why.joinIntoString ("\n");

        for (const auto& row : why)
            EXPECT_TRUE (row.contains (": Not loaded: samples would take over")) << row;

        EXPECT_EQ (stillHeld (audioOfA), 6);
    }
}

TEST_F (SampleMemory, TwoInstancesKeepASharedFileWhileEitherUsesIt)
{
    const auto shared = writeKit ("shared", 1)[0];
    const auto own = writeKit ("own", 2);
    const auto later = writeKit ("later", 1);
    const auto documentOne = documentPlaying ({ shared, own[0] });
    const auto documentTwo = documentPlaying ({ shared, own[1] });
    const auto documentLater = documentPlaying (later);

    Instance one, two;
    ASSERT_TRUE (one.load (documentOne));
    ASSERT_TRUE (two.load (documentTwo));
    ASSERT_TRUE (settlesAt (3 * bytesPerFile, { &one, &two }));
    const std::weak_ptr<vxm::AudioData> sharedAudio = dataOf (shared);
    const std::weak_ptr<vxm::AudioData> audioOfOne = dataOf (own[0]);

    ASSERT_TRUE (one.load (documentLater));
    ASSERT_TRUE (settlesAt (3 * bytesPerFile, { &one, &two }));
    EXPECT_TRUE (audioOfOne.expired());
    EXPECT_FALSE (sharedAudio.expired());
    EXPECT_EQ (dataOf (shared), sharedAudio.lock());
    EXPECT_GT (two.play(), 0.05); // its first row plays the shared file

    ASSERT_TRUE (two.load (documentLater));
    ASSERT_TRUE (settlesAt (bytesPerFile, { &one, &two }));
    EXPECT_TRUE (sharedAudio.expired());
}

TEST_F (SampleMemory, DeletingAnInstanceReleasesWhatOnlyItUsed)
{
    const auto shared = writeKit ("shared", 1)[0];
    const auto own = writeKit ("own", 2);
    const auto documentOne = documentPlaying ({ shared, own[0] });
    const auto documentTwo = documentPlaying ({ shared, own[1] });

    auto one = std::make_unique<Instance>();
    Instance two;
    ASSERT_TRUE (one->load (documentOne));
    ASSERT_TRUE (two.load (documentTwo));
    ASSERT_TRUE (settlesAt (3 * bytesPerFile, { one.get(), &two }));
    const std::weak_ptr<vxm::AudioData> sharedAudio = dataOf (shared);
    const std::weak_ptr<vxm::AudioData> audioOfOne = dataOf (own[0]);

    // Deleted while its key sounds: its voices go with it.
    juce::MidiBuffer key;
    key.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    one->renderBlock (key);
    one.reset();

    ASSERT_TRUE (settlesAt (2 * bytesPerFile, { &two }));
    EXPECT_TRUE (audioOfOne.expired());
    EXPECT_EQ (dataOf (shared), sharedAudio.lock());
    EXPECT_GT (two.play(), 0.05);
}

// What a file costs the heap while it loads, beyond its decoded audio: the
// decoder's own state, whatever the file, and nothing that grows with its
// links or with the length its header claims.
TEST_F (SampleMemory, AFileTakesItsDecodedAudioAndLittleMoreWhileItLoads)
{
    if (vxmtest::heapPeakSinceLastCall() < 0)
        GTEST_SKIP() << "this build cannot tell the heap's peak";

    using namespace vxmtest::sampleBytes;
    const auto written = [this] (const char* name, vxmtest::SampleFormat format, int channels, int frames)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (vxmtest::writeSampleFile (file, format, vxmtest::makeTones (channels, frames, rate), rate));
        return fileBytes (file);
    };

    // Links of one shape, each a stream of its own: vorbisfile once kept
    // every link's headers, some 95 kB a link, while the file was open.
    const auto link = written ("link.ogg", vxmtest::SampleFormat::oggVorbis, 2, 2000);
    Bytes chain;
    for (juce::uint32 serial = 1; serial <= (juce::uint32) vxm::OggVorbisSampleReader::maxLinks; ++serial)
        chain += withOggSerial (link, serial);

    const std::pair<const char*, Bytes> files[] = {
        { "WAV.wav", written ("plain.wav", vxmtest::SampleFormat::wav16, 2, framesPerFile) },
        { "FLAC.flac", written ("plain.flac", vxmtest::SampleFormat::flac16, 2, framesPerFile) },
        { "Ogg Vorbis.ogg", written ("plain.ogg", vxmtest::SampleFormat::oggVorbis, 2, framesPerFile) },
        { "Ogg Vorbis joining 256 streams.ogg", chain },
    };

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const auto file = folder.file (name);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        vxmtest::heapPeakSinceLastCall();
        {
            vxm::SampleCache loader;
            loader.loadFile (file.getFullPathName());
            const auto data = loader.getAudioData (vxm::SampleCache::getSampleId (file.getFullPathName()));
            ASSERT_TRUE (waitFor ([&] { return data->ready.load() || ! loader.takeFailedIds().empty(); }));
            ASSERT_TRUE (data->ready.load()) << loader.getFailureMessage (data->id);

            const auto decoded = (long long) data->buffer.getNumSamples() * 2 * (long long) sizeof (float);
            const auto beyondTheAudio = vxmtest::heapPeakSinceLastCall() - decoded;
            EXPECT_LT (beyondTheAudio, 1 << 20) << "of " << decoded << " bytes decoded";
        }
    }
}

// A comment packet past what real files carry (pictures of many MB) is
// refused from its pages' sizes, before any of it is gathered: opening a file
// costs what its audio does, not what its bytes do.
TEST_F (SampleMemory, AnOggWhoseCommentsArePastWhatRealFilesCarryIsRefusedBeforeTheyAreGathered)
{
    if (vxmtest::heapPeakSinceLastCall() < 0)
        GTEST_SKIP() << "this build cannot tell the heap's peak";

    using namespace vxmtest::sampleBytes;
    const auto file = folder.file ("comments of 24 MB.ogg");
    {
        const auto bytes = oggVorbis (vxmtest::makeTones (2, 48000, rate), rate, 0.4f, 1, 24 << 20);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    vxmtest::heapPeakSinceLastCall();
    vxm::SampleCache loader;
    loader.loadFile (file.getFullPathName());
    const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());
    const auto data = loader.getAudioData (id);
    bool failed = false;
    ASSERT_TRUE (waitFor ([&] { return data->ready.load() || (failed = loader.takeFailedIds().count (id) > 0); }));
    EXPECT_TRUE (failed);
    EXPECT_EQ (loader.getFailureMessage (id),
               juce::String ("The file's tags and pictures take over 16 MB, more than can be read; re-save it with smaller "
                             "pictures to load it."));
    EXPECT_LT (vxmtest::heapPeakSinceLastCall(), 1 << 20);
}

// Voices sounding A when B arrives hold A's audio and let go of it on the
// audio thread, after the superseded list was swapped out there and emptied
// here. None of that may free the audio: the last reference goes on the
// message or loader thread.
TEST_F (SampleMemory, TheAudioThreadNeverFreesAudioItLetsGo)
{
    // A release of seconds: a voice outlives the list it started from by far.
    const auto presets = twoPresetsAtTheCap ([] (vxm::Controller& controller)
    {
        auto& amplitude = controller.getAmplitudeListState();
        amplitude.setFixedLength (0, false);
        amplitude.setRelease (0, 2.0);
    });
    const juce::String documents[] = { presets.documentA, presets.documentB };
    const juce::Array<juce::File>* kits[] = { &presets.kitA, &presets.kitB };

    Instance instance;
    ASSERT_TRUE (instance.load (documents[0]));
    ASSERT_TRUE (settlesAt (6 * bytesPerFile, { &instance }));

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    long freed = 0, allocated = 0;

    std::thread audio ([&]
    {
        const AllocationCount counting;
        juce::MidiBuffer midi;

        {
            const AllocationCount::Pause notCounted;
            midi.ensureSize (256);
        }

        for (long block = 0; ! stop.load(); ++block)
        {
            {
                // About the pace of a host, so a voice started from one list
                // still sounds when the next has been taken and the old one let go.
                const AllocationCount::Pause notCounted;
                std::this_thread::sleep_for (std::chrono::milliseconds (4));
                midi.clear();

                // The key stays down: a voice sounds across every switch.
                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            }

            instance.renderBlock (midi);
            blocks.store (block + 1);
        }

        freed = counting.freed();
        allocated = counting.seen();
    });

    int switchesSettled = 0;

    for (int round = 1; round <= 4; ++round)
    {
        const auto before = watch (*kits[(round - 1) % 2]);

        if (! instance.load (documents[round % 2]))
            break;

        // Let go of by this thread's sweeps while the audio thread plays on.
        if (! waitFor ([&] { return ! cache->isLoading() && allGone (before); }))
            break;

        EXPECT_TRUE (allReady (*kits[round % 2])) << "round " << round;
        EXPECT_FALSE (instance.anyRowFailed()) << "round " << round << "\n" << instance.whyRowsFailed();
        ++switchesSettled;
    }

    stop = true;
    audio.join();

    EXPECT_EQ (switchesSettled, 4);
    EXPECT_GT (blocks.load(), 0);

    if (AllocationCount::available)
    {
        EXPECT_EQ (freed, 0) << "frees on the audio thread (VXM_TRAP_ALLOC=1 under a debugger finds them)";
        EXPECT_EQ (allocated, 0) << "allocations on the audio thread";
    }
}

} // namespace
