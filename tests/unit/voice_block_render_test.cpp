// A voice rendered a run at a time (as the audio loop renders it) must sound
// exactly like the same voice rendered one sample at a time: every play mode,
// loops with and without fades, envelope stages passing inside a run, a moving
// pitch envelope, the filter, saturation after an overshoot, modulation that
// changes within a run, and releases and run lengths that fall anywhere.

#include "engine/StretchNote.h"
#include "tests/common/GeneratedVoiceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vxmtest;

/** Per-sample modulation for a whole render, one list per destination. */
struct ModulationLists
{
    // Every list starts at zero, so a case that fills in nothing renders without modulation.
    explicit ModulationLists (int numSamples)
        : pitch ((size_t) numSamples), pan ((size_t) numSamples), filterOffset ((size_t) numSamples),
          cutoff ((size_t) numSamples), resonance ((size_t) numSamples)
    {
    }

    // Hands out pointers into the lists, moved on to `sample`. The lists must outlive the render
    // call and hold at least as many samples from there as the run is long.
    vxm::NoteBase::ModulationRun from (int sample) const
    {
        const auto at = (size_t) sample;
        return { pitch.data() + at, pan.data() + at, filterOffset.data() + at, cutoff.data() + at, resonance.data() + at };
    }

    std::vector<double> pitch, pan, filterOffset, cutoff, resonance;
};

/** Renders `numSamples` either sample by sample or in runs of `runLength`,
    releasing the voice before sample `releaseAt` (never when negative). */
std::vector<Frame> renderVoice (vxm::NoteBase& voice, const ModulationLists& modulation, int numSamples,
                                int runLength, int releaseAt)
{
    std::vector<Frame> frames ((size_t) numSamples);

    // The path that gives the reference: one render() call per sample, with the modulation read at
    // the same index the runs use.
    if (runLength <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The release comes before the sample is rendered, so sample `releaseAt` is the first
            // one rendered after note-off. The run path below has to keep the same order.
            if (i == releaseAt)
                voice.noteOff();

            auto& frame = frames[(size_t) i];
            voice.render (frame.left, frame.right, modulation.pitch[(size_t) i], modulation.pan[(size_t) i],
                          modulation.filterOffset[(size_t) i], modulation.cutoff[(size_t) i],
                          modulation.resonance[(size_t) i]);
        }

        return frames;
    }

    // Room for one full run. The last run and one cut short by a release fill only the front of
    // it.
    std::vector<float> left ((size_t) runLength), right ((size_t) runLength);

    for (int start = 0; start < numSamples;)
    {
        // A release splits the run, as a note event does in the audio loop.
        auto end = std::min (numSamples, start + runLength);

        // With runs of 256 and a release at 1234, the run from 1024 would end at 1280 and is cut
        // to end at 1234. The next one starts there and ends at 1490, so the later runs are
        // shifted too. A release that falls on a run's start needs no cut, and a negative one
        // matches neither test.
        if (start < releaseAt && releaseAt < end)
            end = releaseAt;

        if (start == releaseAt)
            voice.noteOff();

        // The voice writes from index 0 of the scratch buffers, while the modulation pointers
        // start at the run's place in the whole render.
        voice.renderBlock (left.data(), right.data(), end - start, modulation.from (start));

        for (int i = start; i < end; ++i)
            frames[(size_t) i] = { left[(size_t) (i - start)], right[(size_t) (i - start)] };

        // The loop header has no step of its own. `end` is always past `start`, also after a cut,
        // so the loop moves on.
        start = end;
    }

    return frames;
}

/** One voice set up as note setup leaves it; modes 6 to 11 make a stretch
    voice (speed 0.7, twelve grains per window unless the case changes them). */
struct Case
{
    std::string name;
    // Below 6 the case is played by a StandardNote, from 6 on by a StretchNote.
    int playMode;
    // Called once for every voice built for the case, after the common setup and before start().
    // It must give the same settings each time, or the renders could not be compared.
    std::function<void (vxm::NoteBase&)> adjust;
    std::function<void (ModulationLists&)> modulate;
    // Sample before which the voice is released; -1 lets it play on.
    int releaseAt = -1;
    bool brokenData = false; // NaN and infinity scattered through the sample data
};

// Switches amplitude, filter and pitch to their fixed-length envelopes and gives all three the
// same shape. With 3000 samples in a render of 6000, the stages and the end of the note all fall
// inside the render.
void fixedEnvelopes (vxm::NoteBase& voice, int totalSamples, double attack, double decay, double sustain,
                     double release)
{
    voice.amplitudeFixed = voice.filterFixed = voice.pitchFixed = true;

    for (auto* envelope : { &voice.fixedAmplitudeEnvelope, &voice.fixedFilterEnvelope, &voice.fixedPitchEnvelope })
        envelope->setLengthParameters (totalSamples, attack, 0.05, decay, sustain, release);
}

// Gives access to `flux`, which the cases can't reach through NoteBase. The cast throws
// std::bad_cast for any other voice, so only cases with a mode of 6 or more may use it.
vxm::StretchNote& stretch (vxm::NoteBase& voice)
{
    return dynamic_cast<vxm::StretchNote&> (voice);
}

/** Renders a case's voice, sample by sample when `runLength` is 0. */
std::vector<Frame> renderCase (const Case& c, const std::shared_ptr<vxm::AudioData>& data,
                               const ModulationLists& modulation, int numSamples, int runLength)
{
    // Each render builds its own voice, so nothing carries over from one run length to the next.
    // The adjustment follows the setup, whose values it overrides, and comes before start().
    if (c.playMode < 6)
    {
        vxm::StandardNote voice;
        setUpVoice (voice, data, c.playMode);
        c.adjust (voice);
        voice.start();
        return renderVoice (voice, modulation, numSamples, runLength, c.releaseAt);
    }

    vxm::StretchNote voice;
    voice.playMode = c.playMode;
    writeNoteSetup (voice, data, c.playMode == 7, 0, -1, 800);
    // Set before adjust(), so that a case can replace them, as the fast ping-pong does with its
    // speed of 1.6.
    voice.speed = 0.7;
    voice.flux = 12.0;
    c.adjust (voice);
    voice.start();
    return renderVoice (voice, modulation, numSamples, runLength, c.releaseAt);
}

TEST (VoiceBlockRender, RunsSoundExactlyLikeSingleSamples)
{
    // Not a multiple of 37, 256 or 1024, so those renders end in a shorter run: 6, 112 and 880
    // samples.
    constexpr int numSamples = 6000;

    const auto noChange = [] (vxm::NoteBase&) {};
    const auto noModulation = [] (ModulationLists&) {};

    std::vector<Case> cases {
        { "forwards to the window end", 0, noChange, noModulation },
        { "forwards, a fifth up", 0, [] (vxm::NoteBase& v) { v.pitch = 67.0; }, noModulation },
        { "forwards, released early", 0, noChange, noModulation, 1234 },
        { "reverse", 1, noChange, noModulation },
        { "loop without the flag", 2, noChange, noModulation },
        { "ping-pong", 3, noChange, noModulation },
        { "loop legato", 4, [] (vxm::NoteBase& v) { v.position = 700.0; }, noModulation },
        { "ping-pong legato", 5, [] (vxm::NoteBase& v) { v.pitch = 71.5; }, noModulation },
        { "forwards looped with a fade", 0,
          [] (vxm::NoteBase& v) { v.loopEnabled = true; v.loopLength = 400; v.loopFade = 0.3; }, noModulation },
        { "reverse looped with a fade", 1,
          [] (vxm::NoteBase& v) { v.loopEnabled = true; v.loopLength = 300; v.loopFade = 0.5; }, noModulation },
        { "loop mode looped without a fade", 2,
          [] (vxm::NoteBase& v) { v.loopEnabled = true; v.loopLength = 250; }, noModulation },
        { "ping-pong looped", 3, [] (vxm::NoteBase& v) { v.loopEnabled = true; v.loopLength = 350; }, noModulation },
        { "fixed-length envelopes through every stage", 0,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 3000, 0.1, 0.2, 0.4, 0.3); }, noModulation },
        { "fixed-length envelopes, released in the decay", 2,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 5000, 0.05, 0.5, 0.3, 0.2); }, noModulation, 900 },
        { "a moving pitch envelope", 0,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 3000, 0.2, 0.2, 0.5, 0.2); v.pitchEnvelopeAmount = -0.3; },
          noModulation },
        { "a pitch envelope that holds still", 2,
          [] (vxm::NoteBase& v) { v.pitchEnvelopeAmount = 0.2; }, noModulation },
        { "the filter with its envelope", 0,
          [] (vxm::NoteBase& v)
          {
              // The note ends at about sample 4000, so the filter is also compared across the end
              // of the envelopes and in the silence after it.
              fixedEnvelopes (v, 4000, 0.1, 0.3, 0.2, 0.2);
              v.filter.setEnabled (true);
              v.filter.setMode (0);
              v.cutoff = 70.0;
              v.filterEnvelopeAmount = 0.4;
          },
          noModulation },
        { "the filter under moving cutoff and resonance", 2,
          [] (vxm::NoteBase& v)
          {
              v.filter.setEnabled (true);
              v.filter.setMode (1);
              v.cutoff = 60.0;
              v.resonance = 0.3;
          },
          [] (ModulationLists& m)
          {
              // The cutoff moves with every sample, one sweep taking about 3140 samples. The other
              // two values jump instead, so a run sees smooth and sudden changes.
              for (size_t i = 0; i < m.cutoff.size(); ++i)
              {
                  m.cutoff[i] = 40.0 * std::sin ((double) i * 0.002);
                  // The integer division makes steps: 0 for the first 1000 samples, then 0.1 more
                  // at each thousand, up to 0.5. Sample 1000 lies inside the 256-sample run that
                  // starts at 768, so the change falls within a run.
                  m.resonance[i] = (double) (i / 1000) * 0.1;
                  // The drop at 3000 is inside a run as well, the one from 2816 to 3072.
                  m.filterOffset[i] = i < 3000 ? 0.0 : -20.0;
              }
          } },
        { "an overshoot that saturates", 2,
          [] (vxm::NoteBase& v) { v.sampleGain = 3.0; v.pan = 0.4; }, noModulation },
        { "pitch and pan modulation that move", 0, noChange,
          [] (ModulationLists& m)
          {
              // Pitch holds for 700 samples at a time and then jumps, while pan differs from one
              // sample to the next. Runs must follow both.
              for (size_t i = 0; i < m.pitch.size(); ++i)
              {
                  // Goes from -1.0 up to 3.0 in steps of 0.5, as 5999 / 700 gives 8 at the end.
                  // The first step, at 700, falls inside the run from 512 to 768.
                  m.pitch[i] = (double) (i / 700) * 0.5 - 1.0;
                  m.pan[i] = std::sin ((double) i * 0.01);
              }
          } },
        { "pan modulation beyond the limits", 3, [] (vxm::NoteBase& v) { v.pan = -0.7; },
          [] (ModulationLists& m)
          {
              // Swaps sides every 250 samples between values beyond -1 and 1, so the limiting of
              // the pan has to match sample by sample too.
              for (size_t i = 0; i < m.pan.size(); ++i)
                  m.pan[i] = i % 500 < 250 ? -1.5 : 2.0;
          } },

        // The stretch voice: grain jumps, loop wraps inside a grain, fades that
        // follow both, and one-shot modes that stop reading part way.
        { "stretch forwards until the grains leave the window", 6, noChange, noModulation },
        { "stretch forwards, a fifth up, wrapping with a fade", 6,
          [] (vxm::NoteBase& v) { v.pitch = 67.0; v.loopLength = 200; v.loopFade = 0.3; }, noModulation },
        { "stretch forwards, released early", 6, noChange, noModulation, 1234 },
        { "stretch reverse with a fade", 7, [] (vxm::NoteBase& v) { v.loopLength = 300; v.loopFade = 0.2; },
          noModulation },
        { "stretch reverse, a fourth down, wrapping", 7, [] (vxm::NoteBase& v) { v.pitch = 55.0; v.loopLength = 150; },
          noModulation },
        { "stretch loop with short grains and a long fade", 8,
          [] (vxm::NoteBase& v) { stretch (v).flux = 200.0; v.loopLength = 100; v.loopFade = 0.5; }, noModulation },
        { "stretch loop with long grains that wrap", 8,
          [] (vxm::NoteBase& v) { stretch (v).flux = 2.0; v.loopLength = 350; v.loopFade = 0.1; }, noModulation },
        { "stretch ping-pong, fast", 9, [] (vxm::NoteBase& v) { v.speed = 1.6; v.loopFade = 0.25; }, noModulation },
        { "stretch loop legato", 10, [] (vxm::NoteBase& v) { v.pitch = 62.0; }, noModulation },
        { "stretch ping-pong legato", 11, [] (vxm::NoteBase& v) { v.pitch = 71.5; v.loopLength = 250; }, noModulation },
        { "stretch with fixed-length envelopes through every stage", 8,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 3000, 0.1, 0.2, 0.4, 0.3); }, noModulation },
        { "stretch with fixed-length envelopes, released in the decay", 9,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 5000, 0.05, 0.5, 0.3, 0.2); }, noModulation, 900 },
        { "stretch with a moving pitch envelope", 8,
          [] (vxm::NoteBase& v) { fixedEnvelopes (v, 3000, 0.2, 0.2, 0.5, 0.2); v.pitchEnvelopeAmount = 0.3; },
          noModulation },
        { "stretch with a pitch envelope that holds still", 8, [] (vxm::NoteBase& v) { v.pitchEnvelopeAmount = 0.2; },
          noModulation },
        { "stretch with the filter", 9,
          [] (vxm::NoteBase& v)
          {
              v.filter.setEnabled (true);
              v.filter.setMode (0);
              v.cutoff = 80.0;
          },
          noModulation },
        { "stretch with the filter under moving cutoff and resonance", 8,
          [] (vxm::NoteBase& v)
          {
              // Fade, filter and a cutoff that changes every sample act together here, so the
              // grains' crossfades pass through a filter whose coefficients keep changing.
              v.filter.setEnabled (true);
              v.filter.setMode (2);
              v.cutoff = 90.0;
              v.resonance = 0.2;
              v.loopFade = 0.2;
          },
          [] (ModulationLists& m)
          {
              // Resonance stays as the case set it; only the cutoff moves, by up to 30 either way,
              // over about 2090 samples a sweep.
              for (size_t i = 0; i < m.cutoff.size(); ++i)
                  m.cutoff[i] = 30.0 * std::sin ((double) i * 0.003);
          } },
        { "stretch with an overshoot that saturates", 8,
          [] (vxm::NoteBase& v) { v.sampleGain = 3.0; v.pan = -0.4; v.loopFade = 0.2; }, noModulation },

        // Data that never went through the loader: what is not a number must be
        // dropped alike sample by sample and in runs, filter on and off.
        { "NaN and infinity in the data, saturating until the decay", 2,
          [] (vxm::NoteBase& v)
          {
              // The raised gain drives the sound into saturation early on, and the falling
              // envelope later brings it down, so the broken samples meet both states.
              fixedEnvelopes (v, 3000, 0.1, 0.2, 0.4, 0.3);
              v.sampleGain = 2.0;
          },
          noModulation, -1, true },
        { "NaN and infinity in the data, filtered", 0,
          [] (vxm::NoteBase& v)
          {
              // No mode is chosen, so the filter keeps the response it has by default.
              v.filter.setEnabled (true);
              v.cutoff = 90.0;
          },
          noModulation, -1, true },
        { "stretch with NaN and infinity in the data", 8, [] (vxm::NoteBase& v) { v.loopFade = 0.3; }, noModulation,
          -1, true },
        { "stretch with NaN and infinity in the data, filtered", 9,
          [] (vxm::NoteBase& v)
          {
              v.filter.setEnabled (true);
              v.cutoff = 90.0;
              v.loopFade = 0.2;
          },
          noModulation, -1, true },
        { "stretch with pitch and pan modulation that move", 8, [] (vxm::NoteBase& v) { v.loopFade = 0.2; },
          [] (ModulationLists& m)
          {
              for (size_t i = 0; i < m.pitch.size(); ++i)
              {
                  m.pitch[i] = (double) (i / 700) * 0.5 - 1.0;
                  m.pan[i] = std::sin ((double) i * 0.01);
              }
          } },
    };

    // Every response of the filter over runs in which nothing moves its cutoff
    // (the envelope at its sustain), alternately under a pan that moves.
    for (int mode = VAStateVariableFilter::lowPass; mode <= VAStateVariableFilter::peak; ++mode)
        cases.push_back ({ "the filter held still, response " + std::to_string (mode), mode % 2 == 0 ? 0 : 2,
                           [mode] (vxm::NoteBase& v)
                           {
                               // `mode` is captured by value because this function runs long after
                               // the loop that made it has ended. A reference would be left
                               // dangling.
                               v.filter.setEnabled (true);
                               v.filter.setMode (mode);
                               v.filter.setShelfLevel (0.5f);
                               // The data is low: the high pass opens low enough to let it through.
                               v.cutoff = mode == VAStateVariableFilter::highPass ? 10.0 : 70.0 + 5.0 * mode;
                               // Cutoff and resonance both grow with the response's number, so the
                               // cases don't all share one setting.
                               v.resonance = 0.15 * mode;
                               v.filterEnvelopeAmount = 0.3;
                           },
                           [mode] (ModulationLists& m)
                           {
                               // Even responses leave the pan list at zero, so the filter is
                               // tested both with the pan at rest and with it changing every
                               // sample.
                               if (mode % 2 != 0)
                                   for (size_t i = 0; i < m.pan.size(); ++i)
                                       m.pan[i] = 0.8 * std::sin ((double) i * 0.004);
                           } });

    // The filtered run reads both channels side by side, crossfades included:
    // loops that fade, through a filter held still.
    for (const int playMode : { 0, 1 })
        cases.push_back ({ "the filter held still through a looped fade, mode " + std::to_string (playMode), playMode,
                           [] (vxm::NoteBase& v)
                           {
                               // The adjustment is the same for both play modes; forwards and
                               // reverse differ only in the mode given to the setup.
                               v.loopEnabled = true;
                               v.loopLength = 350;
                               v.loopFade = 0.4;
                               v.filter.setEnabled (true);
                               v.filter.setMode (VAStateVariableFilter::bandShelf);
                               v.filter.setShelfLevel (0.7f);
                               v.cutoff = 75.0;
                               v.resonance = 0.4;
                           },
                           noModulation });

    // Two channels that differ, so a swapped side shows.
    const auto data = makeData (4000, [] (int channel, int frame)
                                { return (channel == 0 ? 0.6f : -0.4f) * (float) std::sin (0.013 * frame * (channel + 1)); });

    // Same sound as `data` apart from the broken frames: 17, 317, 617 and so on are NaN in both
    // channels, and 5, 415, 825 and so on are infinite, positive on the left and negative on the
    // right. The two signs keep the channels distinct here too.
    const auto broken = makeData (4000, [&] (int channel, int frame)
                                  {
                                      if (frame % 300 == 17)
                                          return std::numeric_limits<float>::quiet_NaN();
                                      if (frame % 410 == 5)
                                          return channel == 0 ? std::numeric_limits<float>::infinity()
                                                              : -std::numeric_limits<float>::infinity();
                                      return data->buffer.getSample (channel, frame);
                                  });

    for (const auto& c : cases)
    {
        // Filled once per case and then shared by the reference and all run lengths, so they play
        // under identical modulation.
        ModulationLists modulation (numSamples);
        c.modulate (modulation);

        const auto& caseData = c.brokenData ? broken : data;
        const auto reference = renderCase (c, caseData, modulation, numSamples, 0);

        // Runs of one sample test the block code's own start and end on every sample. 37 is odd,
        // so its borders keep falling in new places, and 1024 lets several changes fall inside one
        // run.
        for (const int runLength : { 1, 37, 256, 1024 })
        {
            const auto runs = renderCase (c, caseData, modulation, numSamples, runLength);
            int mismatches = 0, first = -1;

            // The comparison is exact, with no tolerance. NaN differs even from itself, so a NaN
            // in either output counts as a mismatch and the broken data has to be dropped, not
            // merely treated alike.
            for (int i = 0; i < numSamples; ++i)
                if (runs[(size_t) i].left != reference[(size_t) i].left || runs[(size_t) i].right != reference[(size_t) i].right)
                    if (mismatches++ == 0)
                        first = i;

            EXPECT_EQ (mismatches, 0) << c.name << ", runs of " << runLength << ", first at sample " << first;
        }

        // The case must sound at all, or it shows nothing.
        float peak = 0.0f;

        // Only the reference's left channel is measured, which is enough because the runs have
        // just been compared with the reference.
        for (const auto& frame : reference)
            peak = std::max (peak, std::abs (frame.left));

        EXPECT_GT (peak, 0.05f) << c.name;
    }
}

// Two voices' filters run side by side in one register must each sound exactly
// as that filter does alone: every response, settings that differ in every
// coefficient (so a coefficient or state taken from the wrong lane shows), and a
// value that is not a number in one voice, which must leave both as they were.
TEST (VoiceBlockRender, TwoFiltersAsAPairSoundLikeEachAlone)
{
    // Length of one run. Each filter gets two in a row, 600 samples in all.
    constexpr int numSamples = 300;

    struct Settings
    {
        // `lead` scales the filter's input. One pair has opposite signs here, so the two signals
        // can't be taken for each other.
        float hz, resonance, shelfLevel, lead;
    };

    struct Case
    {
        int mode;
        Settings first, second;
        // Counted over both runs together, so 450 means sample 150 of the second run.
        int brokenAt; // a NaN in the second filter's right channel there; never when negative
    };

    std::vector<Case> cases;

    for (int mode = VAStateVariableFilter::lowPass; mode <= VAStateVariableFilter::peak; ++mode)
        cases.push_back ({ mode, { 900.0f, 0.3f, 0.4f, 0.6f }, { 2500.0f, 0.7f, 0.8f, -0.45f }, -1 });

    // The NaN sits at 450. The first run must pass as a pair and leave a good state behind, and
    // only the second may report failure.
    cases.push_back ({ VAStateVariableFilter::lowPass, { 400.0f, 0.2f, 0.0f, 0.5f }, { 3000.0f, 0.6f, 0.0f, 0.3f }, numSamples + 150 });

    const auto inputOf = [] (const Settings& s, int channel, int i)
    {
        // The right channel runs at twice the left's frequency and seven samples ahead, and the
        // frequency grows with the cutoff: 0.045 radians a sample for 900 Hz, 0.125 for 2500 Hz on
        // the left. So all four lanes carry different signals. Negative `i` is allowed and is used
        // to warm the filter up.
        return s.lead * (float) std::sin (0.05 * (i + 7 * channel) * (channel + 1) * (s.hz / 1000.0f));
    };

    for (const auto& c : cases)
    {
        // Called twice with the same settings it gives two filters in the same state, so the pair
        // and the single filters start alike.
        const auto makeFilter = [&] (const Settings& s)
        {
            VAStateVariableFilter f;
            f.setSampleRate (48000.0f);
            f.setMode (c.mode);
            f.setShelfLevel (s.shelfLevel);
            f.setCutoffFrequencyHz (s.hz);
            f.setResonance (s.resonance);

            // A state that is not zero, and differs between the channels.
            for (int i = 0; i < 40; ++i)
            {
                // Feeds samples -40 to -1, which lead straight into sample 0 of the test. The
                // outputs are dropped; only the state they leave matters.
                f.processSample (inputOf (s, 0, i - 40), 0);
                f.processSample (inputOf (s, 1, i - 40), 1);
            }

            return f;
        };

        const auto inputAt = [&] (const Settings& s, bool second, int channel, int i)
        {
            // Only the second filter's right channel gets the NaN, so an effect on the first
            // filter would show that the lanes had leaked into each other.
            return second && channel == 1 && i == c.brokenAt ? std::numeric_limits<float>::quiet_NaN()
                                                               : inputOf (s, channel, i);
        };

        // Each alone, twice over, so what the first run leaves in the state is heard.
        std::vector<float> expected[2][2];
        // Kept outside the loop over the runs, so the second run continues from the state the
        // first one left.
        VAStateVariableFilter alone[2] { makeFilter (c.first), makeFilter (c.second) };

        for (int f = 0; f < 2; ++f)
        {
            const auto& s = f == 0 ? c.first : c.second;

            for (int channel = 0; channel < 2; ++channel)
                expected[f][channel].resize (2 * numSamples);

            for (int run = 0; run < 2; ++run)
            {
                const auto from = run * numSamples;

                // A false result means the stereo path did not carry out the run. The whole run is
                // then done sample by sample, overwriting anything already stored for it.
                if (! alone[f].processStereo (
                        numSamples,
                        [&] (int i, float& left, float& right)
                        {
                            // The callbacks count within the run, so `from` is added to find the
                            // place in the whole signal.
                            left = inputAt (s, f == 1, 0, from + i);
                            right = inputAt (s, f == 1, 1, from + i);
                        },
                        [&] (int i, float left, float right)
                        {
                            expected[f][0][(size_t) (from + i)] = left;
                            expected[f][1][(size_t) (from + i)] = right;
                        }))
                {
                    for (int i = 0; i < numSamples; ++i)
                        for (int channel = 0; channel < 2; ++channel)
                            expected[f][channel][(size_t) (from + i)] =
                                alone[f].processSample (inputAt (s, f == 1, channel, from + i), channel);
                }
            }
        }

        VAStateVariableFilter first = makeFilter (c.first), second = makeFilter (c.second);
        // Must hold before the pair is run at all, hence an assertion that ends the test.
        ASSERT_TRUE (VAStateVariableFilter::canRunAsPair (first, second));
        std::vector<float> got[2][2];

        for (auto& side : got)
            for (auto& channel : side)
                channel.resize (2 * numSamples);

        for (int run = 0; run < 2; ++run)
        {
            const auto from = run * numSamples;
            const bool finite = VAStateVariableFilter::processStereoPair (
                first, second, numSamples,
                [&] (int i, VAStateVariableFilter::StereoLanes& lanes)
                {
                    // Lane order is first left, first right, second left, second right. The output
                    // callback relies on the same order.
                    lanes = VAStateVariableFilter::StereoLanes { inputAt (c.first, false, 0, from + i),
                                                                 inputAt (c.first, false, 1, from + i),
                                                                 inputAt (c.second, true, 0, from + i),
                                                                 inputAt (c.second, true, 1, from + i) };
                },
                [&] (int i, VAStateVariableFilter::StereoLanes lanes)
                {
                    // Lane 3, for example, goes to got[1][1], the second filter's right channel.
                    for (int lane = 0; lane < 4; ++lane)
                        got[lane / 2][lane % 2][(size_t) (from + i)] = lanes[lane];
                });

            // With the NaN at 450 this is false for samples 0 to 299 and true for 300 to 599. A
            // `brokenAt` of -1 is below both runs, so it is false for each.
            const bool broken = c.brokenAt >= from && c.brokenAt < from + numSamples;
            EXPECT_EQ (finite, ! broken) << "response " << c.mode << ", run " << run;

            // What a caller does with a pair that met a NaN: each filter alone,
            // from the state the pair left untouched.
            if (! finite)
                for (int f = 0; f < 2; ++f)
                    for (int i = 0; i < numSamples; ++i)
                        for (int channel = 0; channel < 2; ++channel)
                            got[f][channel][(size_t) (from + i)] = (f == 0 ? first : second)
                                .processSample (inputAt (f == 0 ? c.first : c.second, f == 1, channel, from + i), channel);
        }

        for (int f = 0; f < 2; ++f)
            for (int channel = 0; channel < 2; ++channel)
            {
                int mismatches = 0, firstAt = -1;

                for (size_t i = 0; i < got[f][channel].size(); ++i)
                {
                    const auto a = got[f][channel][i], b = expected[f][channel][i];

                    // Two NaNs in the same place count as equal, since the run that contains one
                    // may well give NaN from there on either way. Everything else must match
                    // exactly. The increment is reached only on a mismatch, so `firstAt` keeps the
                    // earliest.
                    if (! (a == b || (std::isnan (a) && std::isnan (b))) && mismatches++ == 0)
                        firstAt = (int) i;
                }

                EXPECT_EQ (mismatches, 0) << "response " << c.mode << ", filter " << f << ", channel " << channel
                                          << ", first at sample " << firstAt;
            }
    }
}

// Voices that park their filtered runs and are then filtered two or four at a time
// must sound exactly like each rendered alone: runs whose coefficients change at
// different places in each, runs the per-sample path breaks (a moving pan, the
// envelope's stage changes), data that is not a number, a voice that ends early.
TEST (VoiceBlockRender, TwoVoicesFilteredAsAPairSoundLikeEachAlone)
{
    // Eleven full blocks and a last one of 184 samples.
    constexpr int numSamples = 3000, blockLength = 256;

    // Builds the adjustment for a case. The inner function copies the three settings, because it
    // is called after this one has returned.
    const auto filtered = [] (int mode, double cutoff, double resonance)
    {
        return [=] (vxm::NoteBase& v)
        {
            v.filter.setEnabled (true);
            v.filter.setMode (mode);
            v.filter.setShelfLevel (0.6f);
            v.cutoff = cutoff;
            v.resonance = resonance;
            v.filterEnvelopeAmount = 0.25;
            // The envelopes span the whole render, so they move the cutoff and pass through their
            // stages while the voices run together.
            fixedEnvelopes (v, numSamples, 0.1, 0.2, 0.6, 0.2);
        };
    };

    const auto noModulation = [] (ModulationLists&) {};
    // Every third block, so some blocks hold runs and others break them.
    const auto movingPan = [] (ModulationLists& m)
    {
        // Blocks 0 and 1 hold the pan at 0.2, block 2 moves it, and the pattern repeats. So this
        // voice can have runs to park in some blocks and not in others.
        for (size_t i = 0; i < m.pan.size(); ++i)
            m.pan[i] = (i / blockLength) % 3 != 2 ? 0.2 : 0.5 * std::sin ((double) i * 0.01);
    };

    const auto panLeft = [] (ModulationLists& m) { std::fill (m.pan.begin(), m.pan.end(), -0.3); };

    // Groups of two, and one of four (two pairs whose chains run alongside).
    const std::vector<std::vector<Case>> cases {
        { { "standard low pass", 2, filtered (VAStateVariableFilter::lowPass, 72.0, 0.3), noModulation },
          { "stretch low pass", 8, filtered (VAStateVariableFilter::lowPass, 88.0, 0.6), noModulation },
          { "low pass on broken data, panned left", 2, filtered (VAStateVariableFilter::lowPass, 80.0, 0.5), panLeft,
            -1, true },
          { "low pass, released early", 0, filtered (VAStateVariableFilter::lowPass, 65.0, 0.2), noModulation,
            8 * blockLength } },
        { { "standard low pass", 2, filtered (VAStateVariableFilter::lowPass, 72.0, 0.3), noModulation },
          { "stretch low pass", 8, filtered (VAStateVariableFilter::lowPass, 88.0, 0.6), noModulation } },
        { { "standard notch panned left", 2, filtered (VAStateVariableFilter::notch, 70.0, 0.3), panLeft },
          { "standard notch panned right", 0, filtered (VAStateVariableFilter::notch, 80.0, 0.5),
            [] (ModulationLists& m) { std::fill (m.pan.begin(), m.pan.end(), 0.4); } } },
        { { "band shelf, looped with a fade", 0,
            [&] (vxm::NoteBase& v)
            {
                // Applies the common filter settings first and then adds the loop on top of them.
                filtered (VAStateVariableFilter::bandShelf, 75.0, 0.4) (v);
                v.loopEnabled = true;
                v.loopLength = 350;
                v.loopFade = 0.4;
            },
            noModulation },
          { "band shelf under a moving pan", 2, filtered (VAStateVariableFilter::bandShelf, 90.0, 0.7), movingPan } },
        { { "peak on broken data", 2, filtered (VAStateVariableFilter::peak, 80.0, 0.5), noModulation, -1, true },
          { "peak, released early", 0, filtered (VAStateVariableFilter::peak, 65.0, 0.2), noModulation, 8 * blockLength } },
    };

    // Two channels that differ, so a swapped side shows.
    const auto data = makeData (4000, [] (int channel, int frame)
                                { return (channel == 0 ? 0.6f : -0.4f) * (float) std::sin (0.013 * frame * (channel + 1)); });
    // Only NaN this time, at frames 17, 317, 617 and so on, in both channels.
    const auto broken = makeData (4000, [&] (int channel, int frame)
                                  {
                                      if (frame % 300 == 17)
                                          return std::numeric_limits<float>::quiet_NaN();
                                      return data->buffer.getSample (channel, frame);
                                  });

    // Gives a started voice. It is called twice per case, once for the voice that plays alone and
    // once for its twin in the group, so it must not depend on anything that changes between the
    // calls. A pointer to the base lets one group mix both kinds of voice.
    const auto makeVoice = [&] (const Case& c) -> std::unique_ptr<vxm::NoteBase>
    {
        const auto& caseData = c.brokenData ? broken : data;

        if (c.playMode < 6)
        {
            auto voice = std::make_unique<vxm::StandardNote>();
            setUpVoice (*voice, caseData, c.playMode);
            c.adjust (*voice);
            voice->start();
            return voice;
        }

        auto voice = std::make_unique<vxm::StretchNote>();
        voice->playMode = c.playMode;
        // The stretch cases here all use mode 8, so the argument that mode 7 turns on in the test
        // above is simply false.
        writeNoteSetup (*voice, caseData, false, 0, -1, 800);
        voice->speed = 0.7;
        voice->flux = 12.0;
        c.adjust (*voice);
        voice->start();
        return voice;
    };

    // One slot for each voice of the largest group. Voice `v` uses slot `v`, and the groups reuse
    // the slots one after another.
    auto held = std::make_unique<vxm::NoteBase::HeldFilterRuns[]> (4);

    for (const auto& group : cases)
    {
        const auto numVoices = group.size();
        std::vector<ModulationLists> modulation;
        std::vector<std::vector<Frame>> alone, together;
        std::vector<std::unique_ptr<vxm::NoteBase>> voices;

        for (const auto& c : group)
        {
            modulation.emplace_back (numSamples);
            c.modulate (modulation.back());
            // Rendered in blocks of the same length as the group below. The early release, at 8 ·
            // 256 = 2048, lies on a block border and so splits nothing: both voices see the same
            // runs, and only the shared filtering differs.
            alone.push_back (renderVoice (*makeVoice (c), modulation.back(), numSamples, blockLength, c.releaseAt));
            together.emplace_back ((size_t) numSamples);
            voices.push_back (makeVoice (c));
        }

        int blocksTogether = 0;
        // `rights` starts as a copy of `lefts`, so every voice has two buffers of its own.
        std::vector<std::vector<float>> lefts (numVoices, std::vector<float> (blockLength)), rights = lefts;

        for (int start = 0; start < numSamples; start += blockLength)
        {
            const auto length = std::min (blockLength, numSamples - start);
            bool allHold = true;

            for (size_t v = 0; v < numVoices; ++v)
            {
                // Compared for equality, so a release that is not a multiple of the block length
                // would never happen in this loop, although renderVoice would carry it out.
                if (group[v].releaseAt == start)
                    voices[v]->noteOff(); // the early release falls on a block boundary

                // The slot must be in place before renderBlock, which may then park its filtered
                // runs there. Until those are finished, the block's output is incomplete.
                voices[v]->holdFilterRunsIn (&held[v]);
                voices[v]->renderBlock (lefts[v].data(), rights[v].data(), length, modulation[v].from (start));
                // One voice with nothing parked is enough to keep the whole group apart for this
                // block.
                allHold = allHold && voices[v]->hasHeldFilterRuns();
            }

            if (allHold)
            {
                std::vector<vxm::NoteBase*> all;

                for (auto& voice : voices)
                    all.push_back (voice.get());

                // The pair call takes just the first two voices, so a group must hold either two
                // or four.
                if (numVoices == 4)
                    vxm::NoteBase::finishHeldFilterRunsInQuad (all.data());
                else
                    vxm::NoteBase::finishHeldFilterRunsInPair (*all[0], *all[1]);

                ++blocksTogether;
            }

            for (size_t v = 0; v < numVoices; ++v)
            {
                // Catches what the shared call did not take, as in a block where only some of the
                // voices parked runs. It must come before the copy below, since the buffers are
                // not final until then.
                if (voices[v]->hasHeldFilterRuns())
                    voices[v]->finishHeldFilterRuns();

                // Takes the slot away again, so each block begins by handing it over anew.
                voices[v]->holdFilterRunsIn (nullptr);

                for (int i = 0; i < length; ++i)
                    together[v][(size_t) (start + i)] = { lefts[v][(size_t) i], rights[v][(size_t) i] };
            }
        }

        // Without this the test could pass with every voice finished alone. Three of the twelve
        // blocks are enough, because pans and releases may keep others apart.
        EXPECT_GE (blocksTogether, 3) << group[0].name;

        for (size_t v = 0; v < numVoices; ++v)
        {
            int mismatches = 0, first = -1;
            float peak = 0.0f;

            for (size_t i = 0; i < (size_t) numSamples; ++i)
            {
                // Taken from the voice that played alone, so a silent case is noticed even when
                // both renders agree.
                peak = std::max (peak, std::abs (alone[v][i].left));

                // Written with == inside the negation, so a NaN on either side counts as a
                // mismatch.
                if (! (together[v][i].left == alone[v][i].left && together[v][i].right == alone[v][i].right)
                    && mismatches++ == 0)
                    first = (int) i;
            }

            // Names the next voice in the group as the neighbour, the last one wrapping round to
            // the first.
            EXPECT_EQ (mismatches, 0) << group[v].name << " beside " << group[(v + 1) % numVoices].name
                                      << ", first at sample " << first;
            EXPECT_GT (peak, 0.05f) << group[v].name;
        }
    }
}

TEST (VoiceBlockRender, AVoiceWithoutDataStillEndsWithItsEnvelope)
{
    vxm::StandardNote voice;
    setUpVoice (voice, nullptr);
    // 500 samples, so the envelope runs out inside the single run of 600 below.
    fixedEnvelopes (voice, 500, 0.1, 0.1, 0.5, 0.2);
    voice.start();

    ModulationLists modulation (600);
    // Filled with 1 and not 0, so that a sample the voice leaves unwritten shows up in the check
    // for silence.
    std::vector<float> left (600, 1.0f), right (600, 1.0f);
    voice.renderBlock (left.data(), right.data(), 600, modulation.from (0));

    EXPECT_TRUE (voice.isDone());

    // Covers the samples after the end of the note as well, which the voice must also write as
    // zero.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << "sample " << i;
}

// Uses longer data than the cases above and a pitch step and a release that both fall inside a
// run, for four of the stretch modes.
TEST (VoiceBlockRender, StretchVoiceRunsSoundLikeSingleSamples)
{
    constexpr int numSamples = 5000;
    const auto data = makeData (20000, [] (int channel, int frame)
                                { return 0.5f * (float) std::sin (0.02 * frame * (channel + 1)); });

    for (const int playMode : { 6, 7, 8, 9 })
    {
        ModulationLists modulation (numSamples);

        // The jump at 2000 falls inside the run from 1792 to 2048, so the grains change their
        // speed of reading part way through it.
        for (size_t i = 0; i < modulation.pitch.size(); ++i)
            modulation.pitch[i] = i < 2000 ? 0.0 : 3.0;

        const auto renderWith = [&] (int runLength)
        {
            vxm::StretchNote voice;
            voice.playMode = playMode;
            writeNoteSetup (voice, data, playMode == 7, 0, -1, 800, 0.2);
            voice.speed = 0.7;
            voice.flux = 12.0;
            voice.start();
            // The release at 3100 cuts the run that starts at 3072 down to 28 samples, and the
            // following runs count from 3100.
            return renderVoice (voice, modulation, numSamples, runLength, 3100);
        };

        // A run length of 0 picks the path that renders sample by sample.
        const auto reference = renderWith (0);
        const auto runs = renderWith (256);

        // Stops at the first difference, since later samples would mostly repeat the same fault.
        for (int i = 0; i < numSamples; ++i)
            ASSERT_TRUE (runs[(size_t) i].left == reference[(size_t) i].left
                         && runs[(size_t) i].right == reference[(size_t) i].right)
                << "mode " << playMode << ", sample " << i;
    }
}

} // namespace
