// The open window while the instrument plays on an audio thread of its own, as
// in a host: the window's timer reads the Player's positions and the limiter's
// state through their lock-free hand-overs while blocks render, and its list
// indicators light the rows the Player steps through. Run under ThreadSanitizer
// in the threads stage.

#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
[[maybe_unused]] auto* const messageLoop = ::testing::AddGlobalTestEnvironment (new vxmtest::MessageLoopEnvironment);

using vxmtest::runMessageLoop;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

TEST (EditorPlayingTest, IndicatorsFollowTheRowsWhileAnotherThreadPlays)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tones");
    folder.createDirectory();
    juce::Array<juce::File> files;
    for (int i = 0; i < 3; ++i)
    {
        files.add (folder.getChildFile ("tone" + juce::String (i) + ".wav"));
        ASSERT_TRUE (vxmtest::writeSampleFile (files.getLast(), vxmtest::SampleFormat::wav16,
                                               vxmtest::makeTones (2, 24000, rate), rate));
    }

    VexmoreAudioProcessor processor;
    runMessageLoop (50);
    auto& controller = processor.getController();
    controller.addSamples (files);
    while (controller.getAmplitudeListState().getNumRows() < 3)
        controller.getAmplitudeListState().addRow (-1);
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));

    std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    runMessageLoop (50);
    processor.prepareToPlay (rate, blockSize);

    // A held key on a running transport at 120 BPM: a row every 6000 samples,
    // rendered at the pace of an audio interface.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        struct PlayHead : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override { return info; }
            PositionInfo info;
        } playHead;

        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (true);
        processor.setPlayHead (&playHead);
        juce::AudioBuffer<float> buffer (2, blockSize);
        auto next = std::chrono::steady_clock::now();

        for (juce::int64 position = 0; ! stop; position += blockSize)
        {
            playHead.info.setTimeInSamples (position);
            playHead.info.setPpqPosition ((double) position / rate * 2.0);
            juce::MidiBuffer midi;
            if (position == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 10);

            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds ((int) (blockSize * 1.0e6 / rate));
            std::this_thread::sleep_until (next);
        }

        processor.setPlayHead (nullptr);
    });

    // The window's timer runs here, on the message thread, reading what the audio thread writes.
    std::set<int> sampleRowsLit, amplitudeRowsLit;
    const auto end = juce::Time::getMillisecondCounter() + 1200;
    while (juce::Time::getMillisecondCounter() < end)
    {
        runMessageLoop (10);
        for (int row = 0; row < 3; ++row)
        {
            if (editor->getIndicator (0).getLevel (row) > 0.0f)
                sampleRowsLit.insert (row);
            if (editor->getIndicator (1).getLevel (row) > 0.0f)
                amplitudeRowsLit.insert (row);
        }
    }

    stop = true;
    audio.join();

    EXPECT_EQ (sampleRowsLit, (std::set<int> { 0, 1, 2 }));
    EXPECT_EQ (amplitudeRowsLit, (std::set<int> { 0, 1, 2 }));

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    runMessageLoop (10);
}
} // namespace
