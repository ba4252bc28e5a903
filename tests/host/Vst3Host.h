#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace vxmtest
{
/** The path of the built vexmore.vst3 bundle, given on the command line. */
juce::File& bundlePath();

/** A play head that reports whatever the test sets, or no position at all. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

/** Counts the times the plug-in tells the host that its project holds work to
    save (VST3's IComponentHandler2::setDirty, which JUCE's hosting hands on as
    a change of state outside the parameters). */
struct UnsavedWorkNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    std::atomic<int> count { 0 };
};

/** Loads the bundle through JUCE's VST3 hosting, as a DAW would. */
class Vst3Host
{
public:
    std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath().getFullPathName());
        if (found.isEmpty())
            return {};
        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double sampleRate = 48000.0, int blockSize = 256)
    {
        auto description = describe();
        if (description == nullptr)
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }

private:
    juce::VST3PluginFormat format;
};

/** The plug-in's own state bytes inside JUCE's VST3 host state. */
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

/** The plug-in's document inside JUCE's VST3 host state. */
inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& hostState)
{
    const auto component = componentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

/** A host state that hands the plug-in `componentBytes` as its own state. */
inline juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentBytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentBytes.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

inline juce::MemoryBlock hostStateWith (const juce::XmlElement& document)
{
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (document, bytes);
    return hostStateWith (bytes);
}

/** Renders `numBlocks` blocks and returns the peak magnitude over all channels. */
inline float renderPeak (juce::AudioPluginInstance& instance, int numBlocks, int blockSize, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), blockSize);
    float peak = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        // Fill with garbage first: the plug-in must write every output sample.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, blockSize);

        auto blockMidi = block == 0 ? midi : juce::MidiBuffer();
        instance.processBlock (buffer, blockMidi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, blockSize));
    }

    return peak;
}
} // namespace vxmtest
