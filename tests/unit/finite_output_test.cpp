// Whatever the document and the parameters hold, the host gets numbers, and
// once the extreme setting is gone the instrument sounds again. A busy
// document (every play mode and insert, every list, a route to every
// destination, every send and the global filter) is played while one thing at
// a time is pushed to the ends of its range or past them (each parameter,
// each row property, the routes' depths and ranges), and then all together;
// every rendered sample is checked.

#include "engine/ModulationDestinations.h"
#include "tests/common/NoteSequence.h"
#include "tests/common/RenderRig.h"
#include "tests/common/RowShares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace vxmtest;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int renderLength = 4800;

/** A busy document in the rig: sample rows of every play mode with the five
    inserts in turn and short steps, envelope rows of both kinds, sends, a
    resonant global filter following the filter envelope, the arpeggiator,
    the LFOs moving, and a route from every source to every destination. */
void buildBusyDocument (RenderRig& rig)
{
    const auto path = rig.writeSample ("tone", 20000, [] (int i) { return 0.5f * (float) std::sin (i * 0.0628) * (1.0f - (float) i / 20000.0f); });

    for (int mode = 0; mode < 12; ++mode)
        rig.addSampleRow (path, { { vxm::IDs::play_mode, mode }, { vxm::IDs::insert_type, mode % 6 },
                                  { vxm::IDs::length, 1 + mode % 3 }, { vxm::IDs::loop_enable, mode % 2 == 0 } });

    rig.addSampleRow (path, { { vxm::IDs::length, 0 }, { vxm::IDs::free_time, 30.0 } });

    auto& amplitude = rig.controller.getAmplitudeListState();
    rig.addRow (amplitude, { { vxm::IDs::pan, -0.5 } });
    rig.addRow (amplitude, { { vxm::IDs::fixed_length, false }, { vxm::IDs::amp_release, 0.2 } });

    auto& effects = rig.controller.getEffectListState();
    rig.addRow (effects, { { vxm::IDs::delay_send, 60.0 }, { vxm::IDs::reverb_send, 40.0 }, { vxm::IDs::plate_send, 40.0 } });
    rig.addRow (effects, {});

    auto& filters = rig.controller.getFilterListState();

    for (int type = 1; type <= 3; ++type)
        rig.addRow (filters, { { vxm::IDs::filter_type, type }, { vxm::IDs::filter_res, 0.7 }, { vxm::IDs::filter_env_amount, 0.5 } });

    auto& pitches = rig.controller.getPitchListState();
    rig.addRow (pitches, { { vxm::IDs::pitch, 48.0 }, { vxm::IDs::pitch_env_amount, 0.3 } });
    rig.addRow (pitches, { { vxm::IDs::pitch, 72.0 } });

    // Every destination, from each source kind in turn; per-step ones name the first row.
    for (int destination = 1; destination <= vxm::Modulation::lastDestination; ++destination)
    {
        const int type = 1 + destination % 5;
        rig.addRoute ({ { vxm::IDs::type, type }, { vxm::IDs::lfo_num, 1 + destination % 5 },
                        { vxm::IDs::macro_num, 1 + destination % 4 }, { vxm::IDs::dest_id, destination },
                        { vxm::IDs::dest_step, 50 }, { vxm::IDs::depth, 0.5 }, { vxm::IDs::range_min, -12.0 },
                        { vxm::IDs::range_max, 12.0 } });
    }

    rig.setBool ("safety_limit", true);
    rig.setValue ("delay_send", 30.0f);
    rig.setValue ("delay_time", 90.0f);
    rig.setValue ("delay_feedback", 0.4f); // the route from velocity adds up to 0.28: the tail still dies away
    rig.setValue ("reverb_send", 30.0f);
    rig.setValue ("plate_send", 30.0f);
    rig.setValue ("filter_type", 5.0f);
    rig.setValue ("filter_res", 0.8f);
    rig.setValue ("filter_env_source", 3.0f);
    rig.setValue ("filter_env_amount", 0.5f);
    rig.setValue ("arp_mode", 3.0f);
    rig.setValue ("arp_oct", 1.0f);
    rig.setValue ("macro_1", 0.7f);
    rig.setValue ("macro_2", -0.4f);

    for (int lfo = 1; lfo <= 5; ++lfo)
    {
        const auto prefix = "lfo" + juce::String (lfo);
        rig.setValue (prefix + "_amount", 80.0f);
        rig.setValue (prefix + "_shape", (float) (lfo - 1));
        rig.setValue (prefix + "_speed", 3.0f * (float) lfo);
    }
}

/** Two keys, the wheels and the releases within one render. */
MidiEvents playing (juce::int64 start)
{
    MidiEvents events;
    events.message (start, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    events.message (start + 500, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 30));
    events.message (start + 1000, juce::MidiMessage::pitchWheel (1, 16383));
    events.message (start + 1500, juce::MidiMessage::controllerEvent (1, 1, 127));
    events.message (start + 2500, juce::MidiMessage::pitchWheel (1, 0));
    events.noteOff (start + 3000, 60).noteOff (start + 4000, 67);
    return events;
}

/** Fails at the first sample that is not a number; true when all were. */
bool checkFinite (const RenderedAudio& out, const std::string& what)
{
    const auto at = out.firstNonFinite();
    EXPECT_LT (at, 0) << what << ": sample " << at << " is not finite";
    return at < 0;
}

/** With the extreme setting gone, notes sound again: nothing stayed broken.
    Heard with the sends closed, the routes onto them included, and their
    tails faded, so a send return cannot stand in for a dry path that fell
    silent. For the fade, what decides how long the tails ring is turned down
    (delay feedback, room size and freeze, plate decay, and the routes onto
    them and onto the delay time), and it ends at the first stretch 40 dB under
    the level the notes must reach, or after the four seconds a tail fed at
    full level by routes far out needs otherwise. None of this clears a state:
    a NaN or an infinity stuck in the global filter, the delay or the limiter
    stays and silences the output (or one side of it), which the notes then
    fail to raise. */
void checkSoundsAgain (RenderRig& rig, const std::string& what)
{
    using Slot = vxm::Modulation::Slot;
    std::vector<std::pair<juce::ValueTree, juce::ValueTree>> keptRows;

    for (auto row : rig.controller.getEffectListState().getState())
    {
        keptRows.emplace_back (row, row.createCopy());

        for (const auto* send : { &vxm::IDs::delay_send, &vxm::IDs::reverb_send, &vxm::IDs::plate_send })
            row.setProperty (*send, 0.0, nullptr);
    }

    for (auto route : rig.controller.getModulationState().getState())
    {
        const auto* destination = vxm::Modulation::findDestination (route.getProperty (vxm::IDs::dest_id));

        if (destination != nullptr
            && std::set<int> { Slot::delaySend, Slot::delayTime, Slot::delayFeedback, Slot::reverbSend, Slot::reverbSize,
                               Slot::reverbFreeze, Slot::plateSend }.count (destination->slot) > 0)
        {
            keptRows.emplace_back (route, route.createCopy());
            route.setProperty (vxm::IDs::depth, 0.0, nullptr);
        }
    }

    const auto rebuild = [&rig]
    {
        rig.player.changeListenerCallback (&rig.controller.getEffectListState());
        rig.player.changeListenerCallback (&rig.controller.getModulationState());
    };

    rebuild();
    std::vector<std::pair<juce::String, float>> keptParameters;

    for (const juce::String id : { "delay_send", "reverb_send", "plate_send", "delay_feedback", "reverb_size", "reverb_freeze", "plate_decay" })
    {
        keptParameters.emplace_back (id, rig.parameter (id).getValue());
        rig.parameter (id).setValueNotifyingHost (0.0f);
    }

    // The delay line still holds what it heard before: the fade outlasts the
    // delay time (in milliseconds, the document's delay is not synced), so
    // none of that comes back with the notes.
    auto& delayTime = rig.parameter ("delay_time");
    const auto delaySamples = (int) (delayTime.convertFrom0to1 (delayTime.getValue()) / 1000.0 * RenderRig::rate);

    constexpr double soundingLevel = 1.0e-3, fadedLevel = soundingLevel / 100.0;
    auto quiet = rig.render (renderLength);

    for (int faded = renderLength; (quiet.rms (0, renderLength) >= fadedLevel || faded <= delaySamples) && faded < 4 * (int) RenderRig::rate;
         faded += renderLength)
        quiet = rig.render (renderLength);

    const auto out = rig.render (renderLength, playing (rig.position));
    checkFinite (out, what + ", afterwards");

    // Each side on its own: a NaN stuck in one channel silences only that one.
    for (const auto& [side, channel] : { std::pair { "left", &RenderedAudio::left }, std::pair { "right", &RenderedAudio::right } })
        EXPECT_GT (vxmseq::rmsOf (out.*channel, 0, (out.*channel).size()),
                   std::max (soundingLevel, 10.0 * vxmseq::rmsOf (quiet.*channel, 0, (quiet.*channel).size())))
            << what << ": the notes are silent afterwards on the " << side;

    for (auto& [row, copy] : keptRows)
        row.copyPropertiesFrom (copy, nullptr);

    rebuild();

    for (const auto& [id, value] : keptParameters)
        rig.parameter (id).setValueNotifyingHost (value);
}

// Each case walks a table of renders (parameters, seeds, row properties,
// depths), shared out among the test's ctest entries.
class FiniteOutput : public ::testing::Test, public vxmtest::RowShares
{
protected:
    void SetUp() override
    {
        buildBusyDocument (rig);
        rig.prepare();

        // It sounds to begin with.
        const auto out = rig.render (renderLength, playing (0));
        ASSERT_TRUE (out.allFinite());
        ASSERT_GT (out.rms (0, out.left.size()), 1.0e-3);
    }

    /** Rebuilds a list as its broadcast would (this test is the message thread). */
    void rebuild (vxm::ListStateBase& list) { rig.player.changeListenerCallback (&list); }

    void rebuildRoutes() { rig.player.changeListenerCallback (&rig.controller.getModulationState()); }

    RenderRig rig;
};

INSTANTIATE_TEST_SUITE_P (Shares, FiniteOutput, vxmtest::rowShares());

//==============================================================================
TEST_P (FiniteOutput, EveryParameterAtEitherEndOfItsRange)
{
    const auto parameters = rig.parameters.processor.getParameters();

    for (int row = 0; row < parameters.size(); ++row)
    {
        if (! takes ((size_t) row))
            continue;

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[row]);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID().toStdString();
        const auto before = ranged->getValue();

        for (const float end : { 0.0f, 1.0f })
        {
            ranged->setValueNotifyingHost (end);
            checkFinite (rig.render (renderLength, playing (rig.position)), id + " at " + std::to_string (end));
        }

        ranged->setValueNotifyingHost (before);
    }

    checkSoundsAgain (rig, "every parameter");
}

TEST_P (FiniteOutput, EveryContinuousParameterAutomatedToNaN)
{
    // A host can send NaN as a parameter value. The engine reads a fallback
    // in its place; nothing converts it to an integer.
    const auto parameters = rig.parameters.processor.getParameters();

    for (int row = 0; row < parameters.size(); ++row)
    {
        auto* parameter = parameters[row];
        auto* continuous = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        if (continuous == nullptr || ! takes ((size_t) row))
            continue;

        const auto id = continuous->getParameterID().toStdString();
        const auto before = parameter->getValue();
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        checkFinite (rig.render (renderLength, playing (rig.position)), id + " at NaN");
        parameter->setValueNotifyingHost (before);
    }

    checkSoundsAgain (rig, "every parameter at NaN");
}

TEST_P (FiniteOutput, ParametersAtRandomEndsTogether)
{
    const auto parameters = rig.parameters.processor.getParameters();
    std::vector<float> defaults;

    for (auto* parameter : parameters)
        defaults.push_back (parameter->getValue());

    for (int seed = 1; seed <= 12; ++seed)
    {
        if (! takes ((size_t) seed))
            continue;

        juce::Random random (seed);

        for (auto* parameter : parameters)
        {
            const auto pick = random.nextInt (3);
            parameter->setValueNotifyingHost (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
        }

        for (int round = 0; round < 3; ++round)
            checkFinite (rig.render (renderLength, playing (rig.position)), "seed " + std::to_string (seed));
    }

    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[(int) i]->setValueNotifyingHost (defaults[i]);

    checkSoundsAgain (rig, "random parameters");
}

// Row properties as a damaged or hand-made document may hold them: numbers far
// outside what any editor writes, not numbers at all, and texts where numbers
// belong (a loaded document holds every property as text).
TEST_P (FiniteOutput, RowValuesFarOutsideTheirRanges)
{
    const juce::var doubles[] { nan, inf, -inf, 1.0e300, -1.0e300, 1.0e9, -1.0e9, 0.0, "1e999", "-nan", "twelve" };
    const juce::var integers[] { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0, 1 << 30,
                                 "99999999999", "-99999999999", "1e30" };
    const juce::var flags[] { true, false, 7, "yes" };

    enum Kind
    {
        number,
        integer,
        flag
    };

    struct Property
    {
        vxm::ListStateBase* list;
        const juce::Identifier* id;
        Kind kind;
    };

    auto& c = rig.controller;
    auto* sampleRows = (vxm::ListStateBase*) &c.getSampleListState();
    auto* amplitudeRows = (vxm::ListStateBase*) &c.getAmplitudeListState();
    auto* effectRows = (vxm::ListStateBase*) &c.getEffectListState();
    auto* filterRows = (vxm::ListStateBase*) &c.getFilterListState();
    auto* pitchRows = (vxm::ListStateBase*) &c.getPitchListState();

    using namespace vxm::IDs;

    const std::vector<Property> properties {
        { sampleRows, &length, integer }, { sampleRows, &free_time, number }, { sampleRows, &sample_start, integer },
        { sampleRows, &sample_end, integer }, { sampleRows, &play_mode, integer }, { sampleRows, &bpm_enable, flag },
        { sampleRows, &bpm, number }, { sampleRows, &gain, number }, { sampleRows, &tune, number }, { sampleRows, &loop_enable, flag },
        { sampleRows, &loop_length, integer }, { sampleRows, &loop_fade, number }, { sampleRows, &speed, number },
        { sampleRows, &stretch_div, number }, { sampleRows, &insert_type, integer }, { sampleRows, &insert_filter_type, integer },
        { sampleRows, &insert_filter_freq, number }, { sampleRows, &insert_filter_res, number }, { sampleRows, &insert_filter_drive, number },
        { sampleRows, &insert_phaser_poles, integer }, { sampleRows, &insert_phaser_depth, number },
        { sampleRows, &insert_phaser_fback, number }, { sampleRows, &insert_phaser_freq_min, number },
        { sampleRows, &insert_phaser_freq_max, number }, { sampleRows, &insert_phaser_position, number },
        { sampleRows, &insert_reverb_size, number }, { sampleRows, &insert_reverb_width, number },
        { sampleRows, &insert_reverb_damp, number }, { sampleRows, &insert_reverb_mix, number },
        { sampleRows, &insert_delay_time, number }, { sampleRows, &insert_delay_feedback, number },
        { sampleRows, &insert_delay_mix, number }, { sampleRows, &insert_delay_pingpong, flag },
        { sampleRows, &insert_bitcrush_rate, number },
        { amplitudeRows, &pan, number }, { amplitudeRows, &gain, number }, { amplitudeRows, &amp_attack, number },
        { amplitudeRows, &amp_hold, number }, { amplitudeRows, &amp_decay, number }, { amplitudeRows, &amp_sustain, number },
        { amplitudeRows, &amp_release, number }, { amplitudeRows, &fixed_length, flag },
        { effectRows, &delay_send, number }, { effectRows, &reverb_send, number }, { effectRows, &plate_send, number },
        { filterRows, &filter_type, integer }, { filterRows, &filter_cutoff, number }, { filterRows, &filter_res, number },
        { filterRows, &filter_env_amount, number }, { filterRows, &filter_attack, number }, { filterRows, &filter_hold, number },
        { filterRows, &filter_decay, number }, { filterRows, &filter_sustain, number }, { filterRows, &filter_release, number },
        { filterRows, &fixed_length, flag },
        { pitchRows, &pitch, number }, { pitchRows, &pitch_env_amount, number }, { pitchRows, &pitch_attack, number },
        { pitchRows, &pitch_hold, number }, { pitchRows, &pitch_decay, number }, { pitchRows, &pitch_sustain, number },
        { pitchRows, &pitch_release, number }, { pitchRows, &fixed_length, flag },
    };

    for (size_t entry = 0; entry < properties.size(); ++entry)
    {
        if (! takes (entry))
            continue;

        const auto& property = properties[entry];
        auto& rows = property.list->getState();
        const auto name = rows.getType().toString().toStdString() + " " + property.id->toString().toStdString();

        std::vector<juce::var> kept;

        for (const auto& row : rows)
            kept.push_back (row.getProperty (*property.id));

        const auto* values = property.kind == number ? std::begin (doubles) : property.kind == integer ? std::begin (integers) : std::begin (flags);
        const auto* end = property.kind == number ? std::end (doubles) : property.kind == integer ? std::end (integers) : std::end (flags);

        for (; values != end; ++values)
        {
            // Every row of the list holds the value, so the step that plays reads it.
            for (auto row : rows)
                row.setProperty (*property.id, *values, nullptr);

            rebuild (*property.list);
            // JUCE's own text for a double converts it to int first, which a NaN must not meet.
            const auto value = values->isDouble() ? std::to_string ((double) *values) : values->toString().toStdString();
            checkFinite (rig.render (renderLength, playing (rig.position)), name + " = " + value);
        }

        for (int i = 0; i < rows.getNumChildren(); ++i)
        {
            auto row = rows.getChild (i);

            if (kept[(size_t) i].isVoid())
                row.removeProperty (*property.id, nullptr);
            else
                row.setProperty (*property.id, kept[(size_t) i], nullptr);
        }

        rebuild (*property.list);

        // A step of a few billion ticks legitimately holds its voice for hours:
        // the voices start afresh, and the rows must play as before.
        rig.prepare();
        checkSoundsAgain (rig, name);
    }
}

// The matrix rows' own numbers: depths and pitch ranges far out, infinite or
// not numbers, on every destination at once, from every source, with the
// sources themselves at their ends.
TEST_P (FiniteOutput, RoutesWithDepthsAndRangesFarOut)
{
    const double depths[] { 1.0e30, -1.0e30, inf, -inf, nan, 1.0e6 };
    auto modulation = rig.controller.getModulationState().getState();

    rig.setValue ("macro_1", 1.0f);
    rig.setValue ("macro_2", -1.0f);

    const auto setAll = [&] (double depth, double rangeMin, double rangeMax)
    {
        for (auto route : modulation)
        {
            route.setProperty (vxm::IDs::depth, depth, nullptr);
            route.setProperty (vxm::IDs::range_min, rangeMin, nullptr);
            route.setProperty (vxm::IDs::range_max, rangeMax, nullptr);
        }

        rebuildRoutes();
    };

    for (size_t row = 0; row < std::size (depths); ++row)
    {
        if (! takes (row))
            continue;

        const auto depth = depths[row];
        const auto what = "depth " + std::to_string (depth);
        setAll (depth, -depth, depth);

        for (int round = 0; round < 3; ++round)
            checkFinite (rig.render (renderLength, playing (rig.position)), what);

        setAll (0.5, -12.0, 12.0);
        checkSoundsAgain (rig, what);
    }
}

} // namespace
