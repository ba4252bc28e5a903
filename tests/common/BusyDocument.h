#pragma once

// A busy document on a real processor, and a host and a player to drive it:
// every step list with every follow rule, every sample play mode, every insert
// kind, the sends, the five LFOs, a route to every modulation destination, the
// arpeggiator and the global filter. For the tests that run the engine hard
// and long (real-time safety, the long run).

#include "engine/ModulationDestinations.h"
#include "plugin/PluginProcessor.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/ModulationRoutes.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace vxmtest::busy
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;

/** Sample rows: two of every play mode (0 ... 11), each insert kind (0 ... 5) four times. */
constexpr int sampleRows = 24;
constexpr int numPlayModes = 12;
constexpr int numInsertKinds = 6;

//==============================================================================
/** Short sample files in three formats, rates and channel counts, plus one that
    is no audio at all (its rows play silence and still step on). */
inline juce::Array<juce::File> writeSamples (const ScratchFolder& folder)
{
    juce::Array<juce::File> files;

    const auto decaying = [] (int channels, int frames, double rate, double hertz)
    {
        juce::AudioBuffer<float> audio (channels, frames);

        for (int channel = 0; channel < channels; ++channel)
            for (int frame = 0; frame < frames; ++frame)
                audio.setSample (channel, frame,
                                 (float) (0.6 * std::exp (-3.0 * frame / frames)
                                          * std::sin (juce::MathConstants<double>::twoPi * hertz * (channel + 1) * frame / rate)));

        return audio;
    };

    const struct
    {
        const char* name;
        SampleFormat format;
        int channels;
        int frames;
        double rate;
    } kinds[] = {
        { "hit.wav", SampleFormat::wav16, 2, 19200, 48000.0 },
        { "tone.flac", SampleFormat::flac24, 1, 66150, 44100.0 },
        { "pad.aiff", SampleFormat::aiff16, 2, 64000, 32000.0 },
    };

    for (const auto& kind : kinds)
    {
        const auto file = folder.file (kind.name);
        writeSampleFile (file, kind.format, decaying (kind.channels, kind.frames, kind.rate, 220.0), kind.rate);
        files.add (file);
    }

    const auto broken = folder.file ("broken.wav");
    broken.replaceWithText ("RIFF, but nothing a reader could use");
    files.add (broken);
    return files;
}

/** Sets a parameter to a plain value, as a host's automation would. */
inline void setParameter (VexmoreAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    else
        ADD_FAILURE() << "no parameter " << id;
}

//==============================================================================
/** Fills the processor's document through the Controller and the list states,
    as the editor would. Message thread; the posted registration of the player
    must have run, so every edit reaches it. */
inline void buildDocument (VexmoreAudioProcessor& processor, const juce::Array<juce::File>& files)
{
    auto& controller = processor.getController();
    auto& samples = controller.getSampleListState();

    juce::Array<juce::File> rowFiles;

    for (int i = 0; i < sampleRows; ++i)
        rowFiles.add (files[i % files.size()]);

    controller.addSamples (rowFiles);

    constexpr int lengths[] = { 1, 2, 1, 0, 3 }; // 0 is a Free step

    for (int i = 0; i < sampleRows; ++i)
    {
        samples.setPlayMode (i, i % numPlayModes);
        samples.setInsertType (i, i % numInsertKinds);
        samples.setLength (i, lengths[i % 5]);
        samples.setFreeTime (i, 30.0 + 10.0 * (i % 4));
        samples.setGain (i, -3.0 - (i % 4));
        samples.setTune (i, (i % 7) - 3);
        samples.setLoopEnabled (i, i % 3 == 0);
        samples.setLoopLength (i, 300 + 97 * (i % 5));
        samples.setLoopFade (i, 0.25);
        samples.setSpeed (i, 0.5 + 0.25 * (i % 5));
        samples.setStretchDiv (i, 20.0 + 10.0 * (i % 6));
        samples.setBpmEnabled (i, i % 4 == 1);
        samples.setBpm (i, 90.0 + 7.0 * i);

        if (i % 5 == 2)
        {
            samples.setSampleStart (i, 1000);
            samples.setSampleEnd (i, 15000);
        }

        switch (i % numInsertKinds)
        {
            case 1: samples.setInsertFilter (i, { i % 3, 50.0f + (float) i, 0.7f, 3.0f }); break;
            case 2: samples.setInsertPhaser (i, { 8, 1.0f, 0.7f, 10.0f, 100.0f, 0.3f }); break;
            case 3: samples.setInsertReverb (i, { 0.8f, 1.0f, 0.3f, 0.5f }); break;
            case 4: samples.setInsertDelay (i, { 40.0f + (float) i, 0.8f, 0.5f, i % 2 == 0 }); break;
            case 5: samples.setInsertCrush (i, vxm::InsertCrushSettings (60.0f)); break;
            default: break;
        }
    }

    // Every follow rule, placed so that each row is still reached: 3 repeats,
    // 7 jumps over 8 to 9, 11 picks from 8 ... 13, 12 jumps to 14 and 13 goes
    // back to 12, 17 picks 18, 20 or 5.
    const auto id = [&samples] (int index) { return samples.getRowId (index); };
    samples.setFollowRule (3, 5);
    samples.setStepRepeat (3, 2);
    samples.setFollowRule (7, 2);
    samples.setStepChoice (7, id (9));
    samples.setFollowRule (11, 3);
    samples.setRandomRange (11, { id (8), id (13) });
    samples.setFollowRule (12, 2);
    samples.setStepChoice (12, id (14));
    samples.setFollowRule (13, 1);
    samples.setFollowRule (17, 4);
    samples.setRandomChoices (17, { id (18), id (20), id (5) });

    // The other lists: several rows each, their own envelopes, a list rule that
    // sends them back on a note-on, and a row rule or two.
    auto& amplitude = controller.getAmplitudeListState();
    auto& pitch = controller.getPitchListState();
    auto& filter = controller.getFilterListState();
    auto& effects = controller.getEffectListState();

    for (int i = 1; i < 7; ++i) amplitude.addRow (-1);
    for (int i = 1; i < 5; ++i) pitch.addRow (-1);
    for (int i = 1; i < 4; ++i) filter.addRow (-1);
    for (int i = 1; i < 4; ++i) effects.addRow (-1);

    for (int i = 0; i < amplitude.getNumRows(); ++i)
    {
        const bool fixed = i % 2 == 0;
        amplitude.setFixedLength (i, fixed);
        amplitude.setAttack (i, fixed ? 0.05 : 0.002);
        amplitude.setHold (i, fixed ? 0.1 : 0.01);
        amplitude.setDecay (i, fixed ? 0.3 : 0.2);
        amplitude.setSustain (i, 0.2 * (i % 5));
        amplitude.setRelease (i, fixed ? 0.3 : 0.2 + 0.4 * i); // the engine takes at most a second
        amplitude.setPan (i, -0.9 + 0.3 * i);
        amplitude.setGain (i, -2.0 * (i % 3));
    }

    for (int i = 0; i < pitch.getNumRows(); ++i)
    {
        pitch.setPitch (i, 48.0 + 5.0 * i);
        pitch.setFixedLength (i, i % 2 == 1);
        pitch.setAttack (i, 0.01);
        pitch.setDecay (i, 0.2);
        pitch.setSustain (i, 0.5);
        pitch.setRelease (i, 0.2);
        pitch.setEnvAmount (i, 0.1 * (i - 2));
    }

    for (int i = 0; i < filter.getNumRows(); ++i)
    {
        filter.setFilterType (i, i % 4);
        filter.setCutoff (i, 40.0 + 20.0 * i);
        filter.setResonance (i, 0.3 * i);
        filter.setEnvAmount (i, 0.5 - 0.25 * i);
        filter.setFixedLength (i, i % 2 == 0);
        filter.setAttack (i, 0.02);
        filter.setDecay (i, 0.3);
        filter.setSustain (i, 0.4);
        filter.setRelease (i, 0.2);
    }

    for (int i = 0; i < effects.getNumRows(); ++i)
    {
        effects.setDelaySend (i, 25.0 * i);
        effects.setReverbSend (i, 30.0 * ((i + 1) % 4));
        effects.setPlateSend (i, 30.0 * ((i + 2) % 4));
    }

    amplitude.setFollowRule (-1, 3);
    pitch.setFollowRule (-1, 2);
    pitch.setStepChoice (-1, pitch.getRowId (1));
    filter.setFollowRule (-1, 4);
    filter.setRandomChoices (-1, { filter.getRowId (0), filter.getRowId (2) });
    effects.setFollowRule (-1, 0);
    amplitude.setFollowRule (2, 5);
    amplitude.setStepRepeat (2, 3);
    pitch.setFollowRule (3, 1);
    filter.setFollowRule (1, 3);
    effects.setFollowRule (2, 4);
    effects.setRandomChoices (2, { effects.getRowId (0), effects.getRowId (3) });

    // A route to every destination, the sources taken in turn; a step
    // destination names a row of its own list.
    for (int destination = 1; destination <= vxm::Modulation::lastDestination; ++destination)
        addRoute (controller, destination, destination, destination);

    // The performance side: arpeggiator, global filter, sends, LFOs, macros.
    const std::pair<const char*, float> values[] = {
        { "arp_mode", 3.0f }, { "arp_oct", 2.0f }, { "timing", 1.0f },
        { "filter_type", 5.0f }, { "filter_env_source", 3.0f }, { "filter_env_amount", 0.4f },
        { "filter_cutoff", 90.0f }, { "filter_res", 0.4f }, { "filter_drive", 2.0f },
        { "delay_send", 30.0f }, { "delay_feedback", 0.6f }, { "delay_pingpong", 1.0f },
        { "reverb_send", 25.0f }, { "reverb_size", 0.7f }, { "plate_send", 25.0f },
        { "safety_limit", 1.0f },
        { "macro_1", 0.7f }, { "macro_2", 0.3f }, { "macro_3", 1.0f }, { "macro_4", 0.5f },
        { "lfo1_amount", 80.0f }, { "lfo1_shape", 2.0f }, { "lfo1_reset", 1.0f },
        { "lfo2_amount", 60.0f }, { "lfo2_sync", 1.0f }, { "lfo2_shape", 4.0f },
        { "lfo3_amount", 100.0f }, { "lfo3_unipolar", 1.0f }, { "lfo3_slew", 200.0f },
        { "lfo4_amount", 50.0f }, { "lfo4_sync", 1.0f }, { "lfo4_offset", 20.0f },
        { "lfo5_amount", 40.0f }, { "lfo5_shape", 1.0f },
    };

    for (const auto& [parameterId, value] : values)
        setParameter (processor, parameterId, value);
}

//==============================================================================
/** The host's transport: playing from sample 0 at a tempo, moved on by each block. */
class HostTimeline : public juce::AudioPlayHead
{
public:
    HostTimeline() { setTempo (126.0); info.setIsPlaying (true); info.setTimeInSamples (0); info.setPpqPosition (0.0); }

    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void setTempo (double bpm) { info.setBpm (bpm); }
    void setPlaying (bool playing) { info.setIsPlaying (playing); }

    void advance (int numSamples)
    {
        samples += numSamples;
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / sampleRate * *info.getBpm() / 60.0);
    }

    juce::int64 getSamples() const noexcept { return samples; }

private:
    PositionInfo info;
    juce::int64 samples = 0;
};

/** A player at the keys: chords for the arpeggiator, keys let go, both wheels,
    now and then all notes or all sound off, and the system-exclusive messages a
    controller sends at times (which the instrument ignores). One action every 1500 samples,
    drawn from a seeded generator. Allocates nothing once the buffer has room. */
class Performer
{
public:
    explicit Performer (juce::int64 seed) : random (seed) {}

    /** The events of the block [start, start + numSamples) into a cleared buffer. */
    void fill (juce::MidiBuffer& midi, juce::int64 start, int numSamples)
    {
        constexpr juce::int64 interval = 1500;

        for (auto t = (start + interval - 1) / interval * interval; t < start + numSamples; t += interval)
            act (midi, (int) (t - start));
    }

    /** Every key up and every voice told to stop, at the block's first sample. */
    void allNotesOff (juce::MidiBuffer& midi)
    {
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        numHeld = 0;
    }

private:
    void act (juce::MidiBuffer& midi, int offset)
    {
        const auto roll = random.nextInt (100);

        if (roll < 40 && numHeld < (int) held.size())
        {
            const auto note = 48 + random.nextInt (25);
            held[(size_t) numHeld++] = note;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (20 + random.nextInt (108))), offset);
        }
        else if (roll < 68 && numHeld > 0)
        {
            const auto which = random.nextInt (numHeld);
            midi.addEvent (juce::MidiMessage::noteOff (1, held[(size_t) which]), offset);
            held[(size_t) which] = held[(size_t) --numHeld];
        }
        else if (roll < 80)
        {
            midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), offset);
        }
        else if (roll < 92)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), offset);
        }
        else if (roll < 95)
        {
            midi.addEvent (juce::MidiMessage::allNotesOff (1), offset);
            numHeld = 0;
        }
        else if (roll < 96)
        {
            midi.addEvent (juce::MidiMessage::allSoundOff (1), offset);
            numHeld = 0;
        }
        else if (roll < 97)
        {
            // Longer than a MidiMessage holds without the heap.
            static constexpr juce::uint8 identityReply[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x02, 0x00, 0x20, 0x29,
                                                             0x69, 0x00, 0x00, 0x00, 0x01, 0x00, 0xf7 };
            midi.addEvent (identityReply, (int) sizeof (identityReply), offset);
        }
    }

    juce::Random random;
    std::array<int, 6> held {};
    int numHeld = 0;
};

/** True when every sample of the buffer's channels is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                return false;
    }

    return true;
}

} // namespace vxmtest::busy
