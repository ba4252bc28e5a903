// Modulation heard through the audio loop: matrix rows, step rows and sample
// files written here, the Player rendering them, and each route's effect
// measured in the output against the same render without the route.

#include "engine/ModulationDestinations.h"
#include "qlw/lfo/LegacyLFO.h"
#include "tests/common/GeneratedVoiceData.h"
#include "tests/common/RenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace vxmtest;
namespace Dest = vxm::Modulation;

constexpr double rate = RenderRig::rate;
constexpr double pi = juce::MathConstants<double>::pi;

// "type" of a matrix row.
constexpr int lfoSource = 1, macroSource = 2, velocitySource = 3, modWheelSource = 4, pitchBendSource = 5;

float sine (int frame, double hertz, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (2.0 * pi * hertz * frame / rate);
}

/** Amplitude of one frequency over [from, from + count) (a single DFT bin). */
double amplitudeAt (const std::vector<float>& samples, size_t from, size_t count, double hertz)
{
    double re = 0.0, im = 0.0;

    for (size_t n = 0; n < count; ++n)
    {
        const auto w = 2.0 * pi * hertz * (double) n / rate;
        re += samples[from + n] * std::cos (w);
        im -= samples[from + n] * std::sin (w);
    }

    return 2.0 * std::sqrt (re * re + im * im) / (double) count;
}

/** The pan a centred 0.5 signal was given, from the two channels' levels:
    the far side falls by the pan, the near side stays. */
double panAt (const RenderedAudio& out, size_t at)
{
    return (out.right[at] - out.left[at]) / 0.5;
}

std::vector<float> balanceOf (const RenderedAudio& out)
{
    std::vector<float> balance (out.left.size());

    for (size_t i = 0; i < balance.size(); ++i)
        balance[i] = out.right[i] - out.left[i];

    return balance;
}

//==============================================================================
// An LFO on pan swings the stereo balance as a sine at the LFO's own speed,
// from the song start on, at whatever rate the host runs.
TEST (ModulationRender, AnLfoOnPanMovesTheBalanceAtItsRate)
{
    struct Case
    {
        double hertz, hostRate;
    };

    for (const auto [hertz, hostRate] : { Case { 2.0, rate }, Case { 5.0, rate }, Case { 11.5, rate }, Case { 5.0, 44100.0 },
                                          Case { 11.5, 96000.0 } })
    {
        SCOPED_TRACE (std::to_string (hertz) + " Hz at " + std::to_string (hostRate));

        const auto renderWith = [hertz = hertz, hostRate = hostRate] (bool routed)
        {
            RenderRig rig;
            rig.hostRate = hostRate;
            rig.setBool ("auto_vexmore", false);
            rig.setValue ("lfo1_shape", 0.0f); // Sine
            rig.setValue ("lfo1_speed", (float) hertz);
            rig.setValue ("lfo1_amount", 100.0f);
            rig.addSampleRow (rig.writeSample ("dc", 100000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 64 } });
            rig.addRow (rig.controller.getAmplitudeListState(), { { vxm::IDs::fixed_length, false } });

            if (routed)
                rig.addRoute ({ { vxm::IDs::type, lfoSource }, { vxm::IDs::lfo_num, 1 }, { vxm::IDs::dest_id, Dest::globalPan },
                                { vxm::IDs::depth, 1.0 } });

            rig.prepare();
            return rig.render (72000, MidiEvents().noteOn (0, 60));
        };

        const auto balance = balanceOf (renderWith (true));

        // The balance is half the pan, and the pan is the LFO: a sine from 0 at the song start.
        for (size_t i = 0; i < balance.size(); ++i)
            ASSERT_NEAR (balance[i], 0.5 * std::sin (2.0 * pi * hertz * (double) i / hostRate), 1.0e-3) << "at " << i;

        EXPECT_NEAR (frequencyOf (balance, hostRate), hertz, hertz * 1.0e-3);
        EXPECT_NEAR (*std::max_element (balance.begin(), balance.end()), 0.5f, 1.0e-3f);
        EXPECT_NEAR (*std::min_element (balance.begin(), balance.end()), -0.5f, 1.0e-3f);

        for (auto b : balanceOf (renderWith (false)))
            ASSERT_EQ (b, 0.0f) << "without the route the note stays centred";
    }
}

// A macro on a cutoff moves the rendered spectrum: a 200 Hz and a 6.1 kHz tone
// through a low-pass filter at about 540 Hz; the macro opens the filter by up
// to 70 steps of the cutoff scale or closes it, for the voice filter ("Lane
// cutoff") and for the global ladder ("Global Filter") alike. (The high tone
// is no harmonic of the low one, so the ladder's saturation adds nothing there.)
TEST (ModulationRender, AMacroOnCutoffChangesTheSpectrum)
{
    struct Case
    {
        const char* what;
        int destination;
        bool voiceFilter;
    };

    const Case cases[] { { "voice filter, Lane cutoff", Dest::laneCutoff, true },
                         { "global ladder, Global Filter", Dest::globalFilterCutoff, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The 6.1 kHz tone's level against the 200 Hz tone's, after the filter.
        const auto highOverLow = [&c] (bool routed, float macro)
        {
            RenderRig rig;
            rig.setBool ("auto_vexmore", false);
            rig.setValue ("macro_1", macro);
            rig.addSampleRow (rig.writeSample ("tones", 48000, [] (int i) { return sine (i, 200.0, 0.25f) + sine (i, 6100.0, 0.25f); }),
                              { { vxm::IDs::length, 16 } });

            if (c.voiceFilter)
            {
                rig.addRow (rig.controller.getFilterListState(), { { vxm::IDs::filter_type, 1 }, { vxm::IDs::filter_cutoff, 66.0 } });
            }
            else
            {
                rig.setValue ("filter_type", 4.0f); // 24dB Low Pass
                rig.setValue ("filter_cutoff", 66.0f);
            }

            if (routed)
                rig.addRoute ({ { vxm::IDs::type, macroSource }, { vxm::IDs::macro_num, 1 }, { vxm::IDs::dest_id, c.destination },
                                { vxm::IDs::depth, 1.0 } });

            rig.prepare();
            const auto out = rig.render (20000, MidiEvents().noteOn (0, 60));

            // 9600 samples hold whole cycles of both tones.
            const auto low = amplitudeAt (out.left, 4800, 9600, 200.0);
            const auto high = amplitudeAt (out.left, 4800, 9600, 6100.0);
            EXPECT_GT (low, 0.01) << "the low tone always sounds (macro " << macro << ")";
            return high / low;
        };

        const auto unrouted = highOverLow (false, 1.0f);
        EXPECT_LT (unrouted, 0.02) << "the filter alone keeps the high tone down";
        EXPECT_NEAR (highOverLow (true, 0.0f), unrouted, 1.0e-9) << "a macro at 0 adds nothing";

        std::vector<double> ratios;

        // From about 230 Hz up to 18 kHz.
        for (const float macro : { -0.25f, 0.25f, 0.5f, 1.0f })
            ratios.push_back (highOverLow (true, macro));

        EXPECT_LT (ratios.front(), unrouted) << "closing the filter takes more of the high tone away";
        EXPECT_GT (ratios.back(), 0.5) << "fully open, the high tone passes";

        for (size_t i = 1; i < ratios.size(); ++i)
            EXPECT_GT (ratios[i], ratios[i - 1]) << "the higher the macro, the brighter";
    }
}

// A "Step pan" route names one amplitude row by its id: only the steps that
// play that row are panned, sample for sample the others sound as without the
// route; when the rows move, the route goes with its row.
TEST (ModulationRender, APerStepRouteTouchesOnlyItsStep)
{
    constexpr int stepSamples = 6000; // 4 ticks at 120 BPM

    struct Render
    {
        RenderedAudio before, after;
    };

    const auto renderWith = [] (bool routed)
    {
        RenderRig rig;
        rig.setValue ("macro_1", 1.0f);
        rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 4 } });

        // Three amplitude rows, ids 50, 101 and 152, played in turn.
        for (int row = 0; row < 3; ++row)
            rig.addRow (rig.controller.getAmplitudeListState(), {});

        if (routed)
            rig.addRoute ({ { vxm::IDs::type, macroSource }, { vxm::IDs::macro_num, 1 }, { vxm::IDs::dest_id, Dest::stepPan },
                            { vxm::IDs::dest_step, 101 }, { vxm::IDs::depth, 1.0 } });

        rig.prepare();

        Render result;
        result.before = rig.render (6 * stepSamples, MidiEvents().noteOn (0, 60).noteOff (6 * stepSamples - 100, 60));
        rig.render (12000);

        // Row 101 moves to the top; the next note starts the list there.
        rig.controller.getAmplitudeListState().moveRow (1, 0);
        vxmtest::runPendingMessages();
        rig.player.resetPlayback();
        result.after = rig.render (6 * stepSamples, MidiEvents().noteOn (rig.position, 60));
        return result;
    };

    const auto plain = renderWith (false);
    const auto routed = renderWith (true);

    const auto checkSteps = [&] (const RenderedAudio& with, const RenderedAudio& without, int routedRowPosition)
    {
        for (int step = 0; step < 6; ++step)
        {
            const bool onTheRow = step % 3 == routedRowPosition;
            const auto from = (size_t) (step * stepSamples);
            SCOPED_TRACE ("step " + std::to_string (step));

            // The right side is never lowered by a pan to the right.
            for (size_t i = from; i < from + stepSamples - 200; ++i)
                ASSERT_EQ (with.right[i], without.right[i]) << "at " << i;

            if (onTheRow)
            {
                EXPECT_NEAR (without.left[from + 3000], 0.5f, 1.0e-4f);
                EXPECT_NEAR (with.left[from + 3000], 0.0f, 1.0e-6f) << "the named row's step is panned hard right";
            }
            else
            {
                for (size_t i = from + 100; i < from + stepSamples - 200; ++i)
                    ASSERT_EQ (with.left[i], without.left[i]) << "another row's step is untouched, at " << i;
            }
        }
    };

    {
        SCOPED_TRACE ("rows in their first order: the route's row plays second");
        checkSteps (routed.before, plain.before, 1);
    }
    {
        SCOPED_TRACE ("after the move: the route's row plays first");
        checkSteps (routed.after, plain.after, 0);
    }
}

//==============================================================================
// Every source reaches every kind of destination. Each source is brought to
// about 0.75 (an LFO by its offset, a macro by its parameter, velocity by the
// note-on, the wheels by MIDI before the note), each destination kind is
// played through a route of depth 1, and the measured quantity is compared
// with the same render without the route.
struct SourceCase
{
    const char* name;
    int type;
    int number; // LFO or macro number
    double value;
    std::function<void (RenderRig&, MidiEvents&)> setUp;
};

struct KindCase
{
    const char* name;
    /** The document: sample, rows, parameters and any route the kind needs in both renders. */
    std::function<void (RenderRig&)> build;
    /** The route under test, completed with the source. */
    juce::NamedValueSet route;
    /** The measured quantity of a render whose note starts at noteAt. */
    std::function<double (const RenderedAudio&, size_t noteAt)> measure;
    /** The range the measure must fall in, with the route and without it. */
    std::function<std::pair<double, double> (const SourceCase&)> withRoute;
    std::pair<double, double> withoutRoute;
};

TEST (ModulationRender, EverySourceReachesEveryDestinationKind)
{
    constexpr int noteAt = 2048; // the wheels' ramps have long settled
    constexpr int velocity96 = 96;

    const std::vector<SourceCase> sources {
        { "LFO 1", lfoSource, 1, 0.75,
          [] (RenderRig& rig, MidiEvents&)
          {
              rig.setValue ("lfo1_amount", 0.0f);
              rig.setValue ("lfo1_offset", 75.0f);
          } },
        { "macro 2", macroSource, 2, 0.75, [] (RenderRig& rig, MidiEvents&) { rig.setValue ("macro_2", 0.75f); } },
        { "velocity", velocitySource, 0, velocity96 / 127.0, [] (RenderRig&, MidiEvents&) {} },
        { "mod wheel", modWheelSource, 0, 96 / 127.0,
          [] (RenderRig&, MidiEvents& events) { events.message (0, juce::MidiMessage::controllerEvent (1, 1, 96)); } },
        { "pitch bend", pitchBendSource, 0, 0.75,
          [] (RenderRig&, MidiEvents& events) { events.message (0, juce::MidiMessage::pitchWheel (1, 8192 + 6144)); } },
    };

    const auto dcSample = [] (RenderRig& rig, juce::NamedValueSet row = {})
    {
        row.set (vxm::IDs::length, 16);
        rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }), row);
    };

    const auto panAfterNote = [] (const RenderedAudio& out, size_t note) { return panAt (out, note + 6000); };
    const auto near = [] (double value, double tolerance) { return std::pair { value - tolerance, value + tolerance }; };

    const std::vector<KindCase> kinds {
        { "global: Global pan", [&] (RenderRig& rig) { dcSample (rig); },
          { { vxm::IDs::dest_id, Dest::globalPan } }, panAfterNote,
          [&] (const SourceCase& s) { return near (s.value, 1.0e-4); }, near (0.0, 0.0) },

        { "per step: Step pan of the amplitude row 101",
          [&] (RenderRig& rig)
          {
              dcSample (rig);
              rig.addRow (rig.controller.getAmplitudeListState(), {});
              rig.addRow (rig.controller.getAmplitudeListState(), {}); // id 101, moved to the top below
              rig.controller.getAmplitudeListState().moveRow (1, 0);
          },
          { { vxm::IDs::dest_id, Dest::stepPan }, { vxm::IDs::dest_step, 101 } }, panAfterNote,
          [&] (const SourceCase& s) { return near (s.value, 1.0e-4); }, near (0.0, 0.0) },

        { "pitch-ranged: Global pitch over 0 ... 12 semitones",
          [&] (RenderRig& rig)
          {
              rig.addSampleRow (rig.writeSample ("sine", 48000, [] (int i) { return sine (i, 480.0); }), { { vxm::IDs::length, 16 } });
          },
          { { vxm::IDs::dest_id, Dest::globalPitch }, { vxm::IDs::range_min, 0.0 }, { vxm::IDs::range_max, 12.0 } },
          [] (const RenderedAudio& out, size_t note)
          {
              const auto from = out.left.begin() + (long) note + 500;
              return 12.0 * std::log2 (frequencyOf (std::vector<float> (from, from + 10000), rate) / 480.0);
          },
          [&] (const SourceCase& s)
          {
              // LFOs add mid + half × value; macros and the bend scale the range's top;
              // velocity and the mod wheel spread 0 ... 1 over the whole range.
              const auto v = s.value;
              const auto semitones = s.type == lfoSource ? 6.0 + 6.0 * v
                                     : s.type == macroSource || s.type == pitchBendSource ? 12.0 * v
                                                                                          : 6.0 + 6.0 * (2.0 * v - 1.0);
              return near (semitones, 0.01);
          },
          near (0.0, 0.005) },

        { "start offset: Start Off. Global",
          [&] (RenderRig& rig)
          {
              rig.addSampleRow (rig.writeSample ("ramp", 48000, [] (int i) { return (float) i * 1.0e-5f; }),
                                { { vxm::IDs::length, 16 } });
          },
          { { vxm::IDs::dest_id, Dest::startOffsetGlobal } },
          // The first sample names the frame the note started on, as a fraction of the region.
          [] (const RenderedAudio& out, size_t note) { return out.left[note] / (48000 * 1.0e-5); },
          [&] (const SourceCase& s) { return near (0.5 + 0.5 * s.value, 1.0e-4); }, near (0.0, 0.0) },

        { "LFO parameter: LFO 2 Amount, with LFO 2 on Global pan",
          [&] (RenderRig& rig)
          {
              dcSample (rig);
              // Standing still at the start of a square wave: -1 times the amount.
              rig.setValue ("lfo2_speed", 0.0f);
              rig.setValue ("lfo2_shape", 2.0f);
              rig.setValue ("lfo2_amount", 0.0f);
              rig.addRoute ({ { vxm::IDs::type, lfoSource }, { vxm::IDs::lfo_num, 2 }, { vxm::IDs::dest_id, Dest::globalPan },
                              { vxm::IDs::depth, 1.0 } });
          },
          { { vxm::IDs::dest_id, Dest::lfo2Amount } }, panAfterNote,
          [&] (const SourceCase& s) { return near (-s.value, 1.0e-4); }, near (0.0, 0.0) },

        { "insert: GlblFltr Ins. Fr. on a 24 dB low-pass insert at 90 Hz",
          [&] (RenderRig& rig)
          {
              rig.addSampleRow (rig.writeSample ("sine", 48000, [] (int i) { return sine (i, 4000.0); }),
                                { { vxm::IDs::length, 16 }, { vxm::IDs::insert_type, 1 }, { vxm::IDs::insert_filter_type, 4 },
                                  { vxm::IDs::insert_filter_freq, 30.0 } });
          },
          { { vxm::IDs::dest_id, Dest::filterInsertFreqGlobal } },
          // The tone's level against the unfiltered sample's.
          [] (const RenderedAudio& out, size_t note) { return out.rms (note + 2000, note + 11000) / (0.5 / std::sqrt (2.0)); },
          [] (const SourceCase&) { return std::pair { 0.5, 2.0 }; }, std::pair { 0.0, 0.01 } },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& source : sources)
        {
            SCOPED_TRACE (std::string (source.name) + " -> " + kind.name);

            const auto measure = [&] (bool routed)
            {
                RenderRig rig;
                rig.setBool ("auto_vexmore", false);

                MidiEvents events;
                source.setUp (rig, events);
                events.message (noteAt, juce::MidiMessage::noteOn (1, 60, (juce::uint8) (source.type == velocitySource ? velocity96 : 127)));
                kind.build (rig);

                if (routed)
                {
                    auto route = kind.route;
                    route.set (vxm::IDs::type, source.type);

                    if (source.type == lfoSource)
                        route.set (vxm::IDs::lfo_num, source.number);
                    else if (source.type == macroSource)
                        route.set (vxm::IDs::macro_num, source.number);

                    route.set (vxm::IDs::depth, 1.0);
                    rig.addRoute (route);
                }

                rig.prepare();
                const auto out = rig.render (noteAt + 12000, events);
                EXPECT_TRUE (out.allFinite());
                return kind.measure (out, noteAt);
            };

            const auto with = measure (true);
            const auto without = measure (false);
            const auto [low, high] = kind.withRoute (source);

            EXPECT_GE (with, low);
            EXPECT_LE (with, high);
            EXPECT_GE (without, kind.withoutRoute.first);
            EXPECT_LE (without, kind.withoutRoute.second);
        }
    }
}

// A matrix row whose depth is not a number (a damaged document) moves nothing:
// the render is the same, sample for sample, as without the row, also after
// the delay's time has passed, so nothing has crept into the delay's line.
// An infinite depth acts as a very large one: the quantity sits at an end of
// its range, the output stays finite, and once the row is mended the notes
// sound as they would have.
// An LFO no route reads is only seen on the LFO page, so the Player moves it on
// a block at a time; what it publishes after each block must be what stepping
// it every sample gives, re-phased by keys pressed inside blocks, and it must
// be in that phase when a route starts to read it.
TEST (ModulationRender, AnLfoNoRouteReadsKeepsThePhaseItWouldHaveStepped)
{
    for (const double slew : { 1.0, 300.0 })
    {
        SCOPED_TRACE (slew);

        RenderRig rig;
        rig.setValue ("lfo1_shape", 0.0f); // Sine
        rig.setValue ("lfo1_speed", 3.7f);
        rig.setValue ("lfo1_amount", 100.0f);
        rig.setValue ("lfo1_slew", (float) slew);
        rig.setBool ("lfo1_reset", true); // each key re-phases it
        rig.addSampleRow (rig.writeSample ("dc", 48000, [] (int) { return 0.5f; }), { { vxm::IDs::length, 16 } });
        rig.prepare();

        qlw::Legacy::LFO stepped;
        stepped.setSampleRate (rate);
        stepped.setFrequency (3.7);
        stepped.setAmount (100.0);
        stepped.setShape (qlw::Legacy::LFO::sine);
        stepped.setSlew (slew);

        const juce::int64 keys[] { 1000, 5555, 9001, 20000 };
        MidiEvents events;

        for (const auto key : keys)
            events.noteOn (key, 60).noteOff (key + 300, 60);

        juce::int64 sample = 0;

        for (int block = 0; block < 120; ++block)
        {
            rig.render (RenderRig::blockSize, events);

            for (const auto end = sample + RenderRig::blockSize; sample < end; ++sample)
            {
                if (std::find (std::begin (keys), std::end (keys), sample) != std::end (keys))
                    stepped.resetPhase();

                stepped.advance();
            }

            ASSERT_NEAR (rig.player.getLfoOutput (0), stepped.getValue(), 1.0e-9) << "after block " << block;
        }

        // From now on a route reads it every sample: the pan follows the stepped LFO.
        rig.addRoute ({ { vxm::IDs::type, lfoSource }, { vxm::IDs::lfo_num, 1 }, { vxm::IDs::dest_id, Dest::globalPan },
                        { vxm::IDs::depth, 1.0 } });
        vxmtest::runPendingMessages();
        rig.render (RenderRig::blockSize);

        for (const auto end = sample + RenderRig::blockSize; sample < end; ++sample)
            stepped.advance();

        ASSERT_NEAR (rig.player.getLfoOutput (0), stepped.getValue(), 1.0e-9) << "once a route reads it";
    }
}

TEST (ModulationRender, ARouteWhoseDepthIsNotANumberMovesNothing)
{
    struct Case
    {
        const char* what;
        int destination;
    };

    const Case cases[] {
        { "Delay feed.", Dest::delayFeedback },
        { "Delay time", Dest::delayTime },
        { "Global delay", Dest::globalDelaySend },
        { "Global pan", Dest::globalPan },
        { "Global pitch", Dest::globalPitch },
        { "Global Filter", Dest::globalFilterCutoff },
        { "GlblFltr Ins. Fr.", Dest::filterInsertFreqGlobal },
        { "LFO 1 Speed", Dest::lfo1Speed },
        { "Start Off. Global", Dest::startOffsetGlobal },
    };

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        struct Result
        {
            RenderedAudio broken, mended;
        };

        const auto renderWith = [&c] (double depth)
        {
            RenderRig rig;
            rig.setBool ("auto_vexmore", false);
            rig.setBool ("safety_limit", true);
            rig.setValue ("delay_send", 50.0f);
            rig.setValue ("delay_time", 50.0f);
            rig.setValue ("delay_feedback", 0.5f);
            rig.setValue ("filter_type", 4.0f);
            rig.setValue ("filter_cutoff", 120.0f);
            rig.setValue ("lfo1_amount", 100.0f);
            rig.addSampleRow (rig.writeSample ("tone", 48000, [] (int i) { return sine (i, 480.0); }),
                              { { vxm::IDs::length, 4 }, { vxm::IDs::insert_type, 1 }, { vxm::IDs::insert_filter_type, 1 },
                                { vxm::IDs::insert_filter_freq, 130.0 } });

            auto route = rig.addRoute ({ { vxm::IDs::type, velocitySource }, { vxm::IDs::dest_id, c.destination },
                                         { vxm::IDs::depth, depth }, { vxm::IDs::range_min, -12.0 }, { vxm::IDs::range_max, 12.0 } });
            rig.prepare();

            Result result;
            result.broken = rig.render (12000, MidiEvents().noteOn (0, 60));

            route.setProperty (vxm::IDs::depth, 0.0, nullptr);
            rig.player.changeListenerCallback (&rig.controller.getModulationState());
            rig.render (96000); // whatever the broken row left in the delay has died away
            result.mended = rig.render (12000, MidiEvents().noteOn (rig.position, 60));
            return result;
        };

        const auto plain = renderWith (0.0);
        const auto notANumber = renderWith (nan);

        for (size_t i = 0; i < plain.broken.left.size(); ++i)
        {
            ASSERT_EQ (notANumber.broken.left[i], plain.broken.left[i]) << "at " << i;
            ASSERT_EQ (notANumber.broken.right[i], plain.broken.right[i]) << "at " << i;
        }

        for (const auto depth : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (depth);
            const auto infinite = renderWith (depth);
            EXPECT_TRUE (infinite.broken.allFinite());
            EXPECT_TRUE (infinite.mended.allFinite());
            EXPECT_NEAR (infinite.mended.rms (500, 6000), plain.mended.rms (500, 6000), 0.01 * plain.mended.rms (500, 6000))
                << "the mended row's notes sound as they should";
        }
    }
}

} // namespace
