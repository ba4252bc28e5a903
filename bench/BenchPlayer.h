#pragma once

// A Player on a real Controller and parameter state, playing rows written by the
// benchmark with sample files written for the run, as the render benchmarks
// drive it: the audio loop as a host calls it, without the plug-in around it.

#include "engine/Player.h"
#include "engine/SampleCache.h"
#include "model/Controller.h"
#include "model/ControllerHost.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/HostedParameters.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vxmbench
{
constexpr double renderRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocksPerSecond = (int) (renderRate / blockSize) + 1; // 48128 samples

/** What the Controller asks of its plug-in, with a fixed answer each. */
class BenchHost : public vxm::ControllerHost
{
public:
    juce::String getStateAsText() override { return {}; }
    void restoreStateText (const juce::String&) override {}
    bool isEditingPlate() const override { return false; }
    float getUiScale() const override { return 1.0f; }
    juce::String getSkinName() const override { return "Default"; }
    int getCurrentView() const override { return 0; }
    void setCurrentView (int) override {}
    double getHostSampleRate() const override { return renderRate; }
    double getTickLengthSamples() const override { return 1500.0; }
    juce::Colour getSkinColour (const juce::String&) const override { return {}; }
};

/** Stereo audio of a tone with some noise in each channel, so the reads are not trivial. */
inline juce::AudioBuffer<float> toneAndNoise (int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (99);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            audio.setSample (channel, i, 0.2f * (float) std::sin (0.03 * i * (channel + 1)) + 0.05f * random.nextFloat());

    return audio;
}

/** One second of bare voices (each a vxm::NoteBase behind a pointer), rendered
    the way the audio loop renders them: block by block, each output sample the
    sum of every voice's, into `buffer` (stereo, blockSize long), under the given
    modulation (blockSize values of each, the same every block). */
template <typename Voices>
void renderBareVoices (Voices& voices, juce::AudioBuffer<float>& buffer, const vxm::NoteBase::ModulationRun& modulation)
{
    // As the audio loop renders them: a block per voice, summed in start order.
    juce::AudioBuffer<float> voiceBuffer (2, blockSize);

    for (int block = 0; block < blocksPerSecond; ++block)
    {
        buffer.clear();
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto* voiceLeft = voiceBuffer.getWritePointer (0);
        auto* voiceRight = voiceBuffer.getWritePointer (1);

        for (auto& voice : voices)
        {
            voice->renderBlock (voiceLeft, voiceRight, blockSize, modulation);

            for (int i = 0; i < blockSize; ++i)
            {
                left[i] += voiceLeft[i];
                right[i] += voiceRight[i];
            }
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

/** The same without modulation. */
template <typename Voices>
void renderBareVoices (Voices& voices, juce::AudioBuffer<float>& buffer)
{
    static const std::vector<double> noModulation ((size_t) blockSize, 0.0);
    const vxm::NoteBase::ModulationRun modulation { noModulation.data(), noModulation.data(), noModulation.data(),
                                                    noModulation.data(), noModulation.data() };
    renderBareVoices (voices, buffer, modulation);
}

/** `count` bare voices of one kind, ready to render at the bench rate. */
template <typename Voice>
std::vector<std::unique_ptr<Voice>> makeBareVoices (int count)
{
    std::vector<std::unique_ptr<Voice>> voices;
    for (int v = 0; v < count; ++v)
    {
        auto voice = std::make_unique<Voice>();
        voice->setSampleRate (renderRate);
        voice->filter.setEnabled (false);
        voices.push_back (std::move (voice));
    }
    return voices;
}

/** A voice set as note setup leaves it for a plain forward row over `frames`
    of `data`; the caller sets what its kind adds, then starts it. */
inline void setUpBareNote (vxm::NoteBase& voice, int frames, const std::shared_ptr<vxm::AudioData>& data)
{
    voice.position = voice.windowStart = 0.0;
    voice.windowEnd = frames - 1;
    voice.loopStart = 0;
    voice.loopLength = 1000;
    voice.forward = true;
    voice.playMode = 0;
    voice.sourceRate = renderRate;
    voice.pitch = 60.0;
    voice.note = 60;
    voice.sampleGain = voice.amplitudeGain = 1.0;
    voice.amplitudeFixed = voice.filterFixed = voice.pitchFixed = false;
    voice.freeAmplitudeEnvelope.setTimeParameters (renderRate, 0.001, 0.0, 0.1, 0.8, 0.1);
    voice.freeFilterEnvelope.setTimeParameters (renderRate, 0.0, 0.0, 0.001, 1.0, 0.01);
    voice.freePitchEnvelope.setTimeParameters (renderRate, 0.0, 0.0, 0.001, 1.0, 0.01);
    voice.setAudioData (data);
}

/** Needs nothing around it: it brings its own message manager. */
struct BenchPlayer
{
    BenchPlayer()
    {
        // The Player registers with the model from a posted call.
        deliver (20);
    }

    ~BenchPlayer()
    {
        for (auto& file : files)
            file.deleteFile();
    }

    /** Writes the audio as a WAV file for this run; its path. */
    juce::String writeSample (const juce::AudioBuffer<float>& audio)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("vexmore-bench", ".wav", false);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::FileOutputStream (file), renderRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        files.push_back (file);
        return file.getFullPathName();
    }

    void addRow (vxm::ListStateBase& list, const juce::NamedValueSet& properties)
    {
        juce::ValueTree row (vxm::IDs::Row);
        row.setProperty (vxm::IDs::row_id, 50 + 51 * list.getState().getNumChildren(), nullptr);

        for (const auto& property : properties)
            row.setProperty (property.name, property.value, nullptr);

        list.getState().appendChild (row, nullptr);
        list.rebuildRowIndex();
    }

    void addSampleRow (const juce::String& path, juce::NamedValueSet properties)
    {
        properties.set (vxm::IDs::filename, path);
        cache->loadFile (path);
        addRow (controller.getSampleListState(), properties);
    }

    void setValue (const juce::String& id, float plainValue)
    {
        if (auto* parameter = parameters.state.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        else
            jassertfalse;
    }

    /** One plain row in each list the benchmark left empty, the samples loaded,
        and the Player prepared (which reads every list). */
    void prepare()
    {
        for (auto* list : { (vxm::ListStateBase*) &controller.getAmplitudeListState(),
                            (vxm::ListStateBase*) &controller.getEffectListState(),
                            (vxm::ListStateBase*) &controller.getFilterListState(),
                            (vxm::ListStateBase*) &controller.getPitchListState() })
            if (list->getState().getNumChildren() == 0)
                addRow (*list, {});

        for (int i = 0; i < 500 && cache->isLoading(); ++i)
            deliver (10);

        player.prepare (blockSize, renderRate);
    }

    /** Voices of both pools sounding now. */
    int voicesSounding() const
    {
        return 2 * vxm::Player::voicesPerPool - player.getNumFreeStandardVoices() - player.getNumFreeStretchVoices();
    }

    static void deliver (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    BenchHost host;
    vxm::Controller controller { &host };
    vxm::Player player { &controller };
    vxmtest::HostedParameters parameters { player.getParameters().createParameterLayout() };
    std::vector<juce::File> files;
};
} // namespace vxmbench
