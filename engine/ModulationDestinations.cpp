/*
 * Translates the numbers a matrix row stores into what the routing table works with. One
 * compile-time table, indexed by destination id, gives each destination its slot, step list,
 * scope, range and label, and findDestination hands out pointers into it. getSourceId turns a
 * row's type and number into a source id. ModulationRouting::rebuild calls both for each row,
 * skips the row when the lookup gives null, and otherwise files the route under the entry's slot.
 * Nothing here changes at run time, so the calls need no order.
 */
#include "engine/ModulationDestinations.h"

#include "plugin/VexmoreShared.h"

#include <array>

namespace vxm::Modulation
{

namespace
{
// The list decides where rebuild looks up a row's dest_step. With noList it skips the lookup and
// the route's stepIndex stays -1, so a noList entry must be global: a step route needs a position
// to match.
constexpr auto noList = StepList::none;
constexpr auto sampleRows = StepList::sample;
// Pan belongs to this list as well as the amplitude envelope, so the dest_step of a "Step pan" row
// is an id among the amplitude rows.
constexpr auto ampRows = StepList::amplitude;
constexpr auto effectRows = StepList::effect;
constexpr auto filterRows = StepList::filter;
constexpr auto pitchRows = StepList::pitch;

// Values for an entry's third field, which rebuild copies into Route::allSteps. With step, a route
// whose dest_step resolved to position 3 adds to the sum only when row index 3 is asked for; with
// global the index is ignored.
constexpr bool global = true, step = false;

/** Indexed by destination id. Entry 0 ("None") feeds nothing. The pitch
    entries' range is only the new row's default: the row's own range counts. */
constexpr std::array<DestinationInfo, lastDestination + 1> destinations { {
    { -1, noList, true, 0.0f, 0.0f, "None" },
    { Slot::pitch, pitchRows, global, -12.0f, 12.0f, "Global pitch" },
    { Slot::pitch, pitchRows, step, -12.0f, 12.0f, "Step pitch" },
    { Slot::pan, ampRows, global, -1.0f, 1.0f, "Global pan" },
    { Slot::pan, ampRows, step, -1.0f, 1.0f, "Step pan" },
    { Slot::cutoff, filterRows, global, -70.0f, 70.0f, "Lane cutoff" },
    { Slot::cutoff, filterRows, step, -70.0f, 70.0f, "Step cutoff" },
    { Slot::resonance, filterRows, global, -1.0f, 1.0f, "Lane res." },
    { Slot::resonance, filterRows, step, -1.0f, 1.0f, "Step res." },
    { Slot::delaySend, effectRows, global, -1.0f, 1.0f, "Global delay" },
    { Slot::delaySend, effectRows, step, -1.0f, 1.0f, "Step delay" },
    { Slot::delayTime, noList, global, -5000.0f, 5000.0f, "Delay time" },
    { Slot::delayFeedback, noList, global, -0.55f, 0.55f, "Delay feed." },
    { Slot::reverbSend, effectRows, global, -1.0f, 1.0f, "Global reverb" },
    { Slot::reverbSend, effectRows, step, -1.0f, 1.0f, "Step reverb" },
    { Slot::reverbSize, noList, global, -1.0f, 1.0f, "Reverb size" },
    { Slot::reverbDamping, noList, global, -1.0f, 1.0f, "Reverb damp." },
    { Slot::reverbWidth, noList, global, -1.0f, 1.0f, "Reverb width" },
    { Slot::reverbFreeze, noList, global, -1.0f, 1.0f, "Reverb freeze" },

    { Slot::ampAttack + 0, ampRows, global, -1.0f, 1.0f, "Amp.Att. Global" },
    { Slot::ampAttack + 1, ampRows, global, -1.0f, 1.0f, "Amp.Hld. Global" },
    { Slot::ampAttack + 2, ampRows, global, -1.0f, 1.0f, "Amp.Dcy. Global" },
    { Slot::ampAttack + 3, ampRows, global, -1.0f, 1.0f, "Amp.Sus. Global" },
    { Slot::ampAttack + 4, ampRows, global, -1.0f, 1.0f, "Amp.Rel. Global" },
    { Slot::ampAttack + 0, ampRows, step, -1.0f, 1.0f, "Amp.Att. Step" },
    { Slot::ampAttack + 1, ampRows, step, -1.0f, 1.0f, "Amp.Hld. Step" },
    { Slot::ampAttack + 2, ampRows, step, -1.0f, 1.0f, "Amp.Dcy. Step" },
    { Slot::ampAttack + 3, ampRows, step, -1.0f, 1.0f, "Amp.Sus. Step" },
    { Slot::ampAttack + 4, ampRows, step, -1.0f, 1.0f, "Amp.Rel. Step" },

    { Slot::pitchAttack + 0, pitchRows, global, -1.0f, 1.0f, "Pitch.Att. Global" },
    { Slot::pitchAttack + 1, pitchRows, global, -1.0f, 1.0f, "Pitch.Hld Global" },
    { Slot::pitchAttack + 2, pitchRows, global, -1.0f, 1.0f, "Pitch.Dcy Global" },
    { Slot::pitchAttack + 3, pitchRows, global, -1.0f, 1.0f, "Pitch.Sus Global" },
    { Slot::pitchAttack + 4, pitchRows, global, -1.0f, 1.0f, "Pitch.Rel Global" },
    { Slot::pitchAttack + 0, pitchRows, step, -1.0f, 1.0f, "Pitch.Att Step" },
    { Slot::pitchAttack + 1, pitchRows, step, -1.0f, 1.0f, "Pitch.Hld Step" },
    { Slot::pitchAttack + 2, pitchRows, step, -1.0f, 1.0f, "Pitch.Dcy Step" },
    { Slot::pitchAttack + 3, pitchRows, step, -1.0f, 1.0f, "Pitch.Sus Step" },
    { Slot::pitchAttack + 4, pitchRows, step, -1.0f, 1.0f, "Pitch.Rel Step" },

    { Slot::filterAttack + 0, filterRows, global, -1.0f, 1.0f, "Filt.Att Global" },
    { Slot::filterAttack + 1, filterRows, global, -1.0f, 1.0f, "Filt.Hld Global" },
    { Slot::filterAttack + 2, filterRows, global, -1.0f, 1.0f, "Filt.Dcy Global" },
    { Slot::filterAttack + 3, filterRows, global, -1.0f, 1.0f, "Filt.Sus Global" },
    { Slot::filterAttack + 4, filterRows, global, -1.0f, 1.0f, "Filt.Rel Global" },
    { Slot::filterAttack + 0, filterRows, step, -1.0f, 1.0f, "Filt.Att Step" },
    { Slot::filterAttack + 1, filterRows, step, -1.0f, 1.0f, "Filt.Hld Step" },
    { Slot::filterAttack + 2, filterRows, step, -1.0f, 1.0f, "Filt.Dcy Step" },
    { Slot::filterAttack + 3, filterRows, step, -1.0f, 1.0f, "Filt.Sus Step" },
    { Slot::filterAttack + 4, filterRows, step, -1.0f, 1.0f, "Filt.Rel Step" },

    { Slot::speed, sampleRows, global, -1.0f, 1.0f, "Speed Global" },
    { Slot::loopLength, sampleRows, global, -1500.0f, 1500.0f, "Loop Len. Global" },
    { Slot::loopFade, sampleRows, global, -0.5f, 0.5f, "Crossfade Global" },
    { Slot::flux, sampleRows, global, -100.0f, 100.0f, "Flux Global" },
    { Slot::speed, sampleRows, step, -1.0f, 1.0f, "Speed Step" },
    { Slot::loopLength, sampleRows, step, -1500.0f, 1500.0f, "Loop Len. Step" },
    { Slot::loopFade, sampleRows, step, -0.5f, 0.5f, "Crossfade Step" },
    { Slot::flux, sampleRows, step, -100.0f, 100.0f, "Flux Step" },

    // Speed in hertz (each LFO's range is half its top speed), amount in percent, slew in samples.
    { Slot::ofLfoSpeed (1), noList, global, -7.5f, 7.5f, "LFO 1 Speed" },
    { Slot::ofLfoAmount (1), noList, global, -100.0f, 100.0f, "LFO 1 Amount" },
    { Slot::ofLfoSlew (1), noList, global, -25000.0f, 25000.0f, "LFO 1 Slew" },
    { Slot::ofLfoSpeed (2), noList, global, -15.0f, 15.0f, "LFO 2 Speed" },
    { Slot::ofLfoAmount (2), noList, global, -100.0f, 100.0f, "LFO 2 Amount" },
    { Slot::ofLfoSlew (2), noList, global, -25000.0f, 25000.0f, "LFO 2 Slew" },
    { Slot::ofLfoSpeed (3), noList, global, -60.0f, 60.0f, "LFO 3 Speed" },
    { Slot::ofLfoAmount (3), noList, global, -100.0f, 100.0f, "LFO 3 Amount" },
    { Slot::ofLfoSlew (3), noList, global, -25000.0f, 25000.0f, "LFO 3 Slew" },
    { Slot::ofLfoSpeed (4), noList, global, -150.0f, 150.0f, "LFO 4 Speed" },
    { Slot::ofLfoAmount (4), noList, global, -100.0f, 100.0f, "LFO 4 Amount" },
    { Slot::ofLfoSlew (4), noList, global, -25000.0f, 25000.0f, "LFO 4 Slew" },
    { Slot::ofLfoSpeed (5), noList, global, -450.0f, 450.0f, "LFO 5 Speed" },
    { Slot::ofLfoAmount (5), noList, global, -100.0f, 100.0f, "LFO 5 Amount" },
    { Slot::ofLfoSlew (5), noList, global, -25000.0f, 25000.0f, "LFO 5 Slew" },

    // The start offset is a fraction of the region, so it only ever moves forward.
    { Slot::startOffset, sampleRows, global, 0.0f, 1.0f, "Start Off. Global" },
    { Slot::startOffset, sampleRows, step, 0.0f, 1.0f, "Start Offset Step" },

    { Slot::globalCutoff, noList, global, -70.0f, 70.0f, "Global Filter" },
    { Slot::globalResonance, noList, global, -1.0f, 1.0f, "Global Res." },
    { Slot::globalDrive, noList, global, -5.5f, 5.5f, "Global Drive" },
    { Slot::globalEnvAmount, noList, global, -1.0f, 1.0f, "Global Env. Amt." },

    // The ids of the reverb and delay inserts run the other way round from their slots.
    { Slot::filterInsert, sampleRows, step, -1.0f, 1.0f, "Filter Ins. Freq." },
    { Slot::phaserInsert, sampleRows, step, -1.0f, 1.0f, "Phase Ins. Pos." },
    { Slot::reverbInsert, sampleRows, step, -1.0f, 1.0f, "Reverb Ins. Size" },
    { Slot::delayInsert, sampleRows, step, -1.0f, 1.0f, "Delay Ins. Time" },
    { Slot::filterInsert, sampleRows, global, -1.0f, 1.0f, "GlblFltr Ins. Fr." },
    { Slot::phaserInsert, sampleRows, global, -1.0f, 1.0f, "GlblPhs Ins. Pos." },
    { Slot::reverbInsert, sampleRows, global, -1.0f, 1.0f, "GlblRev Ins. Sz." },
    { Slot::delayInsert, sampleRows, global, -1.0f, 1.0f, "GlblDel Ins. Tm." },
    { Slot::crushInsert, sampleRows, step, -1.0f, 1.0f, "Crush Freq" },
    { Slot::crushInsert, sampleRows, global, -1.0f, 1.0f, "GblbCrush Freq" },

    { Slot::freeTime, sampleRows, step, -1.0f, 1.0f, "Free Time Step" },
    { Slot::freeTime, sampleRows, global, -1.0f, 1.0f, "Free Time Global" },
    { Slot::plateSend, effectRows, step, -1.0f, 1.0f, "Plate Send Step" },
    { Slot::plateSend, effectRows, global, -1.0f, 1.0f, "Plate Send Glbl" },
} };

// Spot checks that each entry sits at its id.
static_assert (destinations[ampAttackGlobal].slot == Slot::ampAttack && destinations[ampAttackGlobal].global);
// Entry 28 must feed slot 13 + 4 = 17, the release stage. A check at the end of a block notices a
// line added or dropped before it, since that shifts every later entry by one.
static_assert (destinations[ampReleaseStep].slot == Slot::ampAttack + 4 && ! destinations[ampReleaseStep].global);
// Ids 52 and 56 both feed slot 31, so the slot alone could not tell them apart; the scope has to
// be checked too.
static_assert (destinations[fluxStep].slot == Slot::flux && ! destinations[fluxStep].global);
// Ids 57 to 71 hold speed, amount and slew for each LFO in turn. The last must reach slot 36 + 3 *
// 4 = 48, just below globalCutoff at 49.
static_assert (destinations[lfo5Slew].slot == Slot::ofLfoSlew (5));
// Id 73 follows the LFO entries although its slot, 32, comes before theirs. Ids and slots run in
// different orders, so neither can be computed from the other.
static_assert (destinations[startOffsetStep].slot == Slot::startOffset && ! destinations[startOffsetStep].global);
static_assert (destinations[globalFilterEnvAmount].slot == Slot::globalEnvAmount);
// From id 78 on, the step entry of a quantity comes before its global one, the reverse of the
// earlier blocks; the scope test notices if this pair is turned round.
static_assert (destinations[crushFreqGlobal].slot == Slot::crushInsert && destinations[crushFreqGlobal].global);
// This is the last id, 91. With too few lines the array would still compile and fill its end with
// zeroed entries, which read as slot 0, the pitch; this check then fails.
static_assert (destinations[plateSendGlobal].slot == Slot::plateSend && destinations[plateSendGlobal].global);
} // namespace

// The pointer refers to static storage, so it stays valid and nobody frees it. The range it
// carries sets the size of a route: -70 ... 70 has middle 0 and half 70, so a source at 0.5 with
// depth 1 adds 35.
const DestinationInfo* findDestination (int destination) noexcept
{
    // The id comes straight from a document, so both ends are tested before indexing. Turning away
    // 0 also keeps entry 0's slot of -1 from ever being used as an index into the routing table's
    // slots.
    if (destination <= none || destination > lastDestination)
        return nullptr;

    return &destinations[(size_t) destination];
}

// The stored numbers are not range-checked here. An lfo_num of 7 comes back as 7, which readSource
// does not recognise, so the route is kept but adds nothing.
int getSourceId (const juce::ValueTree& row)
{
    // A row without a type reads as 0 and takes the default branch.
    switch ((int) row.getProperty (IDs::type, 0))
    {
        // The LFO ids are 1 ... 5, so the stored number already is the source id, and a missing
        // one gives 0, the same as Source::none.
        case 1:  return (int) row.getProperty (IDs::lfo_num, 0);
        // Macro 2 becomes 1002, clear of the LFO ids. A missing number gives 1000, just below
        // macro1, which readSource refuses.
        case 2:  return (int) row.getProperty (IDs::macro_num, 0) + 1000;
        case 3:  return Source::velocity;
        case 4:  return Source::modWheel;
        case 5:  return Source::pitchBend;
        // Such a route adds not even the middle of its range, because the sums skip it before
        // working that out.
        default: return Source::none;
    }
}

} // namespace vxm::Modulation
