// The engine's sound, held still: a busy document (every play mode, insert
// kind, send, the ladder filter, routes on every destination kind, the
// arpeggiator) played from the keys and left to ring out, rendered through a
// real processor and compared sample for sample with a render kept in the tree.
// Any change to the audio path that is meant to be faster, not different, must
// leave this agreeing within 1e-6.
//
// To record a new reference after a change that is meant to sound different:
//   VXM_WRITE_REFERENCE_RENDER=1 reference_render_test

#include "tests/common/BusyDocument.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace vxmtest;
namespace busy = vxmtest::busy;

namespace
{
constexpr int blockSize = 256;
constexpr int playingBlocks = 750;  // four seconds at the keys
constexpr int ringingBlocks = 375;  // then two of tails
constexpr int totalBlocks = playingBlocks + ringingBlocks;
constexpr float tolerance = 1.0e-6f;

const juce::File referenceFile { VEXMORE_SOURCE_DIR "/tests/data/reference_render.f32.gz" };

/** Both channels interleaved block by block: left block, right block, ... */
std::vector<float> renderBusyDocument()
{
    ScratchFolder folder;
    const auto files = busy::writeSamples (folder);

    VexmoreAudioProcessor processor;
    runPendingMessages(); // the player registers with the model

    processor.prepareToPlay (busy::sampleRate, blockSize);
    busy::buildDocument (processor, files);
    // The Random LFO shape draws from a clock-seeded generator; a ramp keeps the
    // render repeatable and still moves every route it feeds.
    busy::setParameter (processor, "lfo2_shape", 3.0f);

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    EXPECT_TRUE (waitFor ([&cache] { return ! cache->isLoading(); }));
    runPendingMessages();

    auto& player = processor.getPlayer();
    player.setArpeggiatorSeed (11);
    player.setFollowSeed (13);

    busy::HostTimeline timeline;
    timeline.setTempo (140.0);
    processor.setPlayHead (&timeline);

    busy::Performer performer (7);
    juce::Random sizes (17);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    out.reserve ((size_t) (2 * totalBlocks * blockSize));

    for (int block = 0; block < totalBlocks; ++block)
    {
        // Some shorter blocks, as hosts hand them at loop points.
        const auto n = sizes.nextInt (20) == 0 ? 1 + sizes.nextInt (blockSize) : blockSize;
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();

        if (block < playingBlocks)
            performer.fill (midi, timeline.getSamples(), n);
        else if (block == playingBlocks)
            performer.allNotesOff (midi);

        processor.processBlock (buffer, midi);
        timeline.advance (n);

        for (int channel = 0; channel < 2; ++channel)
            out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + n);
    }

    processor.setPlayHead (nullptr);
    return out;
}

void writeReference (const std::vector<float>& samples)
{
    referenceFile.deleteFile();
    juce::FileOutputStream file (referenceFile);
    ASSERT_TRUE (file.openedOk());
    juce::GZIPCompressorOutputStream zipped (file, 9);
    zipped.write (samples.data(), samples.size() * sizeof (float));
}

std::vector<float> readReference()
{
    juce::MemoryBlock bytes;
    juce::FileInputStream file (referenceFile);

    if (! file.openedOk())
        return {};

    juce::GZIPDecompressorInputStream unzipped (file);
    unzipped.readIntoMemoryBlock (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

class ReferenceRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

TEST_F (ReferenceRender, BusyDocumentSoundsAsRecorded)
{
    const auto rendered = renderBusyDocument();

    if (std::getenv ("VXM_WRITE_REFERENCE_RENDER") != nullptr)
    {
        writeReference (rendered);
        GTEST_SKIP() << "wrote " << referenceFile.getFullPathName();
    }

    const auto reference = readReference();
    ASSERT_EQ (reference.size(), rendered.size()) << "no usable reference at " << referenceFile.getFullPathName();

    // The render must be worth comparing: it sounds, and it rings out.
    float peak = 0.0f;
    for (const auto sample : reference)
        peak = std::max (peak, std::abs (sample));
    EXPECT_GT (peak, 0.1f);

    size_t firstDifference = rendered.size();
    float largest = 0.0f;

    for (size_t i = 0; i < rendered.size(); ++i)
    {
        const auto difference = std::abs (rendered[i] - reference[i]);

        if (! (difference <= tolerance) && firstDifference == rendered.size())
            firstDifference = i;

        largest = std::max (largest, difference);
    }

    EXPECT_EQ (firstDifference, rendered.size()) << "first differs at value " << firstDifference
                                                 << ", largest difference " << largest;
}

// Two renders of one document agree exactly, or the comparison above would
// blame the engine for the test's own noise.
TEST_F (ReferenceRender, RendersAreRepeatable)
{
    const auto first = renderBusyDocument();
    const auto second = renderBusyDocument();
    ASSERT_EQ (first.size(), second.size());
    size_t at = 0;
    while (at < first.size() && first[at] == second[at])
        ++at;
    EXPECT_EQ (at, first.size());
}

} // namespace
