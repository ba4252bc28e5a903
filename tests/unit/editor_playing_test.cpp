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

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runPendingMessages;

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
    runPendingMessages();
    auto& controller = processor.getController();
    controller.addSamples (files);
    while (controller.getAmplitudeListState().getNumRows() < 3)
        controller.getAmplitudeListState().addRow (-1);
    ASSERT_TRUE (vxmtest::waitFor ([&] { return ! juce::SharedResourcePointer<vxm::SampleCache>()->isLoading(); }));

    std::unique_ptr<VexmoreEditor> editor (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    runPendingMessages();
    processor.prepareToPlay (rate, blockSize);

    // A held key on a running transport at 120 BPM: a row every 6000 samples.
    // The audio thread renders only as far as the test lets it, so every row
    // is reached and seen however slowly a busy machine runs either thread.
    constexpr juce::int64 samplesPerRow = 6000;
    std::mutex pacing;
    std::condition_variable paced;
    juce::int64 allowedEnd = 0;  // render blocks until this sample position
    juce::int64 renderedEnd = 0; // where the last rendered block ended
    bool stop = false;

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

        for (juce::int64 position = 0;; position += blockSize)
        {
            {
                std::unique_lock<std::mutex> guard (pacing);
                paced.wait (guard, [&] { return stop || position < allowedEnd; });
                if (stop)
                    break;
            }

            playHead.info.setTimeInSamples (position);
            playHead.info.setPpqPosition ((double) position / rate * 2.0);
            juce::MidiBuffer midi;
            if (position == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 10);

            processor.processBlock (buffer, midi);

            const std::lock_guard<std::mutex> guard (pacing);
            renderedEnd = position + blockSize;
            paced.notify_all();
        }

        processor.setPlayHead (nullptr);
    });

    const auto renderUntil = [&] (juce::int64 end)
    {
        {
            const std::lock_guard<std::mutex> guard (pacing);
            allowedEnd = end;
        }
        paced.notify_all();
        // The message loop keeps running while the block renders: the window's
        // timer reads what the audio thread writes at the same time.
        return vxmtest::waitFor ([&]
        {
            const std::lock_guard<std::mutex> guard (pacing);
            return renderedEnd >= end;
        });
    };

    // The window's timer runs here, on the message thread. Each row is played
    // into its middle and held there until both indicators stand on it. What
    // is waited for is the row an indicator stands on, which holds while the
    // Player does: its flash fades after a dozen ticks of its own timer, and a
    // busy machine may run those before the render returns, so a flash the
    // window showed could be gone before any look here.
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE ("row " + std::to_string (row));
        EXPECT_TRUE (renderUntil (row * samplesPerRow + samplesPerRow / 2));
        EXPECT_TRUE (vxmtest::waitFor ([&]
        {
            return editor->getIndicator (0).getCurrentRow() == row && editor->getIndicator (1).getCurrentRow() == row;
        }));

        // The tick after a step lights the row the Player stands on; read at
        // once, before any tick of the fade.
        processor.getPlayer().stepTriggered = true;
        editor->timerCallback();
        EXPECT_GE (editor->getIndicator (0).getLevel (row), 1.0f) << "the sample rows' indicator";
        EXPECT_GE (editor->getIndicator (1).getLevel (row), 1.0f) << "the amplitude rows' indicator";
    }

    {
        const std::lock_guard<std::mutex> guard (pacing);
        stop = true;
    }
    paced.notify_all();
    audio.join();

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    runPendingMessages();
}
} // namespace
