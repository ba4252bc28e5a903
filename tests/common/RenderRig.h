#pragma once

// The audio loop heard from outside: a Player on a real Controller and
// parameter layout, playing rows and modulation routes written by the test,
// with samples from files the sample cache loads, MIDI at absolute sample
// positions and a host tempo; the rendered output comes back whole.

#include "engine/Player.h"
#include "engine/SampleCache.h"
#include "model/Controller.h"
#include "model/ModulationState.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/HostedParameters.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/PlayerRig.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace vxmtest
{
struct RenderedAudio
{
    std::vector<float> left, right;

    /** Sample indices where the left channel first exceeds the threshold after
        having been at or below it (a click's onset each). */
    std::vector<int> onsets (float threshold = 0.25f) const
    {
        std::vector<int> found;
        bool above = false;

        for (size_t i = 0; i < left.size(); ++i)
        {
            const bool now = std::abs (left[i]) > threshold;

            if (now && ! above)
                found.push_back ((int) i);

            above = now;
        }

        return found;
    }

    /** The first sample of either channel that is not a number or infinite; -1 when none is. */
    long firstNonFinite() const
    {
        for (const auto* channel : { &left, &right })
            for (size_t i = 0; i < channel->size(); ++i)
                if (! std::isfinite ((*channel)[i]))
                    return (long) i;

        return -1;
    }

    bool allFinite() const { return firstNonFinite() < 0; }

    /** Root mean square of both channels over [from, to). */
    double rms (size_t from, size_t to) const
    {
        double sum = 0.0;
        size_t count = 0;

        for (const auto* channel : { &left, &right })
            for (size_t i = from; i < to && i < channel->size(); ++i, ++count)
                sum += (double) (*channel)[i] * (*channel)[i];

        return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
    }
};

/** MIDI at absolute sample positions of the render. */
struct MidiEvents
{
    std::multimap<juce::int64, juce::MidiMessage> at;

    MidiEvents& noteOn (juce::int64 when, int note, float velocity = 1.0f)
    {
        at.emplace (when, juce::MidiMessage::noteOn (1, note, velocity));
        return *this;
    }

    MidiEvents& noteOff (juce::int64 when, int note)
    {
        at.emplace (when, juce::MidiMessage::noteOff (1, note));
        return *this;
    }

    MidiEvents& message (juce::int64 when, const juce::MidiMessage& m)
    {
        at.emplace (when, m);
        return *this;
    }
};

/** Needs nothing around it: it brings its own message manager. */
class RenderRig
{
public:
    /** The host's rate unless a test sets `hostRate`, and the rate of the sample files written here. */
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    RenderRig()
    {
        // The Player registers with the model from a posted call.
        vxmtest::runPendingMessages();
        setBool ("safety_limit", false);
    }

    //==============================================================================
    // The document

    /** A mono sample file of `frames` frames of value (frame); its path. */
    juce::String writeSample (const juce::String& name, int frames, const std::function<float (int)>& value,
                              double fileRate = rate)
    {
        juce::AudioBuffer<float> audio (1, frames);

        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, value (i));

        const auto file = folder.file (name + ".wav");
        EXPECT_TRUE (writeSampleFile (file, SampleFormat::wavFloat, audio, fileRate));
        return file.getFullPathName();
    }

    /** The id the next row appended to the list gets. */
    static int nextRowId (vxm::ListStateBase& list) { return 50 + 51 * list.getState().getNumChildren(); }

    /** Appends a row with exactly these properties (and a fresh row id). */
    juce::ValueTree addRow (vxm::ListStateBase& list, const juce::NamedValueSet& properties)
    {
        juce::ValueTree row (vxm::IDs::Row);
        row.setProperty (vxm::IDs::row_id, nextRowId (list), nullptr);

        for (const auto& property : properties)
            row.setProperty (property.name, property.value, nullptr);

        list.getState().appendChild (row, nullptr);
        list.rebuildRowIndex();
        return row;
    }

    juce::ValueTree addSampleRow (const juce::String& path, juce::NamedValueSet properties = {})
    {
        properties.set (vxm::IDs::filename, path);
        cache->loadFile (path);
        return addRow (controller.getSampleListState(), properties);
    }

    /** Appends a matrix row with exactly these properties ("type", "dest_id", ...). */
    juce::ValueTree addRoute (const juce::NamedValueSet& properties)
    {
        juce::ValueTree row (vxm::IDs::Destination);

        for (const auto& property : properties)
            row.setProperty (property.name, property.value, nullptr);

        controller.getModulationState().getState().appendChild (row, nullptr);
        return row;
    }

    /** One plain row in each of the four other lists, unless the test wrote its own. */
    void fillOtherLists()
    {
        for (auto* list : { (vxm::ListStateBase*) &controller.getAmplitudeListState(),
                            (vxm::ListStateBase*) &controller.getEffectListState(),
                            (vxm::ListStateBase*) &controller.getFilterListState(),
                            (vxm::ListStateBase*) &controller.getPitchListState() })
            if (list->getState().getNumChildren() == 0)
                addRow (*list, {});
    }

    /** Waits for the cache, then prepares the Player (which reads every list and the matrix). */
    void prepare()
    {
        fillOtherLists();

        if (! vxmtest::waitFor ([this] { return ! cache->isLoading(); }))
            ADD_FAILURE() << "the sample cache never finished loading";

        player.prepare (preparedBlockSize, hostRate);
    }

    //==============================================================================
    // Parameters

    juce::RangedAudioParameter& parameter (const juce::String& id) { return parameters.parameter (id); }

    void setValue (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    void setBool (const juce::String& id, bool on) { setValue (id, on ? 1.0f : 0.0f); }

    //==============================================================================
    // Playing

    /** Renders `numSamples` from the current position in host-sized blocks. */
    RenderedAudio render (int numSamples, const MidiEvents& events = {}, bool playing = true)
    {
        RenderedAudio out;
        out.left.reserve ((size_t) numSamples);
        out.right.reserve ((size_t) numSamples);
        juce::AudioBuffer<float> buffer (2, hostBlockSize);

        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (hostBlockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();

            juce::MidiBuffer midi;

            for (auto it = events.at.lower_bound (position); it != events.at.end() && it->first < position + n; ++it)
                midi.addEvent (it->second, (int) (it->first - position));

            player.setBpm (bpm);
            player.setPpqPosition (ppq + (double) position / hostRate * bpm / 60.0);
            player.process (buffer, midi, position, playing);

            for (int i = 0; i < n; ++i)
            {
                out.left.push_back (buffer.getSample (0, i));
                out.right.push_back (buffer.getSample (1, i));
            }

            position += n;
            done += n;
        }

        return out;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    ScratchFolder folder;
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    StubControllerHost host;
    vxm::Controller controller { &host };
    vxm::Player player { &controller };
    HostedParameters parameters { player.getParameters().createParameterLayout() };

    double bpm = 120.0;
    double hostRate = rate; // what prepare announces and the host's time counts in
    double ppq = 0.0; // host position at sample 0, in quarter notes
    int preparedBlockSize = blockSize; // what prepare announces
    int hostBlockSize = blockSize;     // what render hands over, which hosts may make longer
    juce::int64 position = 0;
};

} // namespace vxmtest
