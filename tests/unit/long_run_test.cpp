// A long session: ten minutes of a busy document at 48 kHz, played from the
// keys, with an editor reading the playheads on the message thread meanwhile.
// Every output sample stays finite, every minute still sounds, each all-notes-off
// gives every voice back to its pool, the audio thread allocates and frees
// nothing, and the process's heap does not grow from the first minute to the last.
//
// VXM_LONG_RUN_MINUTES sets another length (a soak of hours, say). Under a
// sanitizer the run is two minutes: there its worth is the two threads racing
// on one instance, not the length.

#include "tests/common/AllocationCounter.h"
#include "tests/common/BusyDocument.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace vxmtest;
namespace busy = vxmtest::busy;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int defaultMinutes = 2;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int defaultMinutes = 2;
 #else
constexpr int defaultMinutes = 10;
 #endif
#else
constexpr int defaultMinutes = 10;
#endif

int minutesToRun()
{
    if (const auto* text = std::getenv ("VXM_LONG_RUN_MINUTES"))
        if (const auto minutes = std::atoi (text); minutes > 0)
            return minutes;

    return defaultMinutes;
}

constexpr int blockSize = 480; // 10 ms
constexpr int blocksPerSecond = (int) busy::sampleRate / blockSize;

/** Each minute: 57 seconds at the keys, then all notes off and three seconds of tail. */
constexpr int playingSeconds = 57, tailSeconds = 3;

/** What the audio thread found in each minute, read by the test at the minute's end. */
struct Minute
{
    long blocks = 0, brokenBlocks = 0, audibleBlocks = 0;
    float peak = 0.0f;
    int mostVoices = 0; // of both pools, at a block end
};

/** Hands the audio thread's minutes to the message thread: after each minute
    the audio thread waits until the test has looked at the instance at rest. */
struct Checkpoints
{
    std::atomic<int> reached { 0 }; // minutes the audio thread has finished
    std::atomic<int> released { 0 }; // minutes the test has finished looking at
};

// The heap figure must follow the heap, or a level one proves nothing.
TEST (LongRunHeap, FigureFollowsAnAllocationAndItsFree)
{
    if (liveHeapBytes() < 0)
        GTEST_SKIP() << "this build cannot tell the heap's size";

    // Called through volatile pointers so the compiler cannot drop the pair.
    void* (*volatile allocate) (size_t) = std::malloc;
    void (*volatile release) (void*) = std::free;
    constexpr long long size = 1 << 20;

    const auto before = liveHeapBytes();
    auto* block = allocate ((size_t) size);
    const auto holding = liveHeapBytes();
    release (block);
    const auto after = liveHeapBytes();

    EXPECT_GE (holding - before, size);
    EXPECT_LT (std::abs (after - before), 1024);
}

class LongRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

TEST_F (LongRun, MinutesOfABusyDocumentStayFiniteGiveEveryVoiceBackAndHoldTheHeapLevel)
{
    const int minutes = minutesToRun();

    ScratchFolder folder;
    const auto files = busy::writeSamples (folder);

    VexmoreAudioProcessor processor;
    vxmtest::runPendingMessages(); // the player registers with the model

    processor.prepareToPlay (busy::sampleRate, blockSize);
    busy::buildDocument (processor, files);

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    ASSERT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
    processor.getController().getUndo().timerCallback(); // the undo keeps its first snapshot

    busy::HostTimeline timeline;
    timeline.setTempo (160.0);
    processor.setPlayHead (&timeline);
    auto& player = processor.getPlayer();

    std::vector<Minute> results ((size_t) minutes);
    Checkpoints checkpoints;
    long audioAllocations = 0, audioFrees = 0;

    std::thread audio ([&]
    {
        AllocationCount allocations;

        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        juce::Random sizes (3);
        busy::Performer performer (5);

        {
            const AllocationCount::Pause notCounted;
            buffer.setSize (2, blockSize);
            midi.ensureSize (8192);
        }

        for (int minute = 0; minute < minutes; ++minute)
        {
            auto& result = results[(size_t) minute];

            for (int block = 0; block < 60 * blocksPerSecond; ++block)
            {
                const bool playing = block < playingSeconds * blocksPerSecond;

                {
                    const AllocationCount::Pause notCounted;

                    // Now and then a host hands a shorter block.
                    const auto n = sizes.nextInt (50) == 0 ? 1 + sizes.nextInt (blockSize) : blockSize;
                    buffer.setSize (2, n, false, false, true);
                    midi.clear();

                    if (playing)
                        performer.fill (midi, timeline.getSamples(), n);
                    else if (block == playingSeconds * blocksPerSecond)
                        performer.allNotesOff (midi);
                }

                processor.processBlock (buffer, midi);

                const AllocationCount::Pause notCounted;
                const auto n = buffer.getNumSamples();
                timeline.advance (n);
                ++result.blocks;

                if (! busy::allFinite (buffer, n))
                {
                    ++result.brokenBlocks;
                    continue;
                }

                // Between blocks the pools are the audio thread's own to count.
                result.mostVoices = juce::jmax (result.mostVoices, 2 * vxm::Player::voicesPerPool
                                                                       - player.getNumFreeStandardVoices()
                                                                       - player.getNumFreeStretchVoices());

                const auto peak = buffer.getMagnitude (0, n);
                result.peak = juce::jmax (result.peak, peak);
                result.audibleBlocks += playing && peak > 1.0e-3f ? 1 : 0;
            }

            checkpoints.reached.store (minute + 1);

            while (checkpoints.released.load() <= minute)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        audioAllocations = allocations.seen();
        audioFrees = allocations.freed();
    });

    std::vector<long long> heapAtMinuteEnd;
    heapAtMinuteEnd.reserve ((size_t) minutes); // its own growth would count
    int looked = 0;
    const auto started = std::chrono::steady_clock::now();

    while (looked < minutes)
    {
        if (checkpoints.reached.load() > looked)
        {
            // The instance at rest: no block runs until it is released.
            EXPECT_EQ (player.getNumFreeStandardVoices(), vxm::Player::voicesPerPool) << "after minute " << looked + 1;
            EXPECT_EQ (player.getNumFreeStretchVoices(), vxm::Player::voicesPerPool) << "after minute " << looked + 1;
            EXPECT_FALSE (player.isPlaying()) << "after minute " << looked + 1;
            EXPECT_TRUE (player.getNotePositions().empty()) << "after minute " << looked + 1;

            vxmtest::runPendingMessages();
            heapAtMinuteEnd.push_back (liveHeapBytes());

            const auto& result = results[(size_t) looked];
            EXPECT_EQ (result.brokenBlocks, 0) << "blocks holding a sample that is not a number in minute " << looked + 1;
            EXPECT_GT (result.audibleBlocks, result.blocks / 2) << "minute " << looked + 1 << " fell silent";

            checkpoints.released.store (++looked);
            continue;
        }

        // What an open editor does while the host plays: the playheads, the
        // step flash, the limiter light and the step length, 30 times a second.
        const auto notes = player.getNotePositions();
        EXPECT_LE (notes.size(), (size_t) (2 * vxm::Player::voicesPerPool));
        player.stepTriggered.exchange (false);
        player.getAndClearLimiting();
        player.getCurrentSampleIndex();
        player.getTickLengthSamples();
        processor.getController().getSelectedSampleRow();
        runMessageLoop (33); // the pace of the editor's reads is what is played here
    }

    audio.join();
    processor.setPlayHead (nullptr);

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::cout << "[ long run ] " << minutes << " min of audio in " << seconds << " s; most voices at once in each minute:";
    for (const auto& result : results)
        std::cout << " " << result.mostVoices;
    std::cout << "; audible blocks:";
    for (const auto& result : results)
        std::cout << " " << juce::roundToInt (100.0 * (double) result.audibleBlocks / (double) juce::jmax (1L, result.blocks)) << "%";
    std::cout << "; heap at each minute's end:";
    for (const auto bytes : heapAtMinuteEnd)
        std::cout << " " << bytes;
    std::cout << std::endl;

    if (AllocationCount::available)
    {
        EXPECT_EQ (audioAllocations, 0);
        EXPECT_EQ (audioFrees, 0);
    }

    // From the first minute's end (everything made once by then) the heap holds
    // level. A leak per step or per note would be thousands of blocks a minute.
    constexpr long long slack = 16 * 1024;

    if (minutes >= 2 && heapAtMinuteEnd.front() >= 0)
        for (size_t i = 1; i < heapAtMinuteEnd.size(); ++i)
            EXPECT_LE (heapAtMinuteEnd[i], heapAtMinuteEnd.front() + slack) << "the heap grew by minute " << i + 1;
}
} // namespace
