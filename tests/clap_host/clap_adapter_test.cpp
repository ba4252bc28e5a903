// The CLAP adapter's own pieces, tested directly: the play head built from the
// host's transport, and the parameter table's ids, ranges and value mapping.

#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/ClapPlayHead.h"
#include "tests/common/HostedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace vxm::clap;

namespace
{
// Positions are fixed-point in CLAP, so beats and seconds are scaled by their factors and rounded
// to the nearest unit. The seconds come from the beats at one constant tempo counted from beat 0:
// 3.5 beats at 120 BPM give 3.5 * 60 / 120 = 1.75 s, which is 84000 samples at 48 kHz. The tempo
// is a divisor here, so bpm must not be zero.
clap_event_transport transportAt (double bpm, double beats, double barStartBeats, int32_t bar, bool playing)
{
    clap_event_transport t {};
    t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
              | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0u);
    t.tempo = bpm;
    t.song_pos_beats = (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
    t.song_pos_seconds = (clap_sectime) std::llround (beats * 60.0 / bpm * (double) CLAP_SECTIME_FACTOR);
    t.bar_start = (clap_beattime) std::llround (barStartBeats * (double) CLAP_BEATTIME_FACTOR);
    t.bar_number = bar;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

// What the play head should report for a part that begins partStart samples into the block. The
// ppq and barStart values count quarter notes from the start of the song, while samples is the
// song position and not an offset into the block.
struct Expected
{
    uint32_t partStart;
    double ppq, barStart;
    juce::int64 bar, samples;
};
} // namespace

TEST (ClapPlayHead, GivesNoPositionWithoutATransportOrOutsideABlock)
{
    PlayHead head;
    head.prepare (48000.0);
    EXPECT_FALSE (head.getPosition().hasValue()) << "outside a block";

    head.beginBlock (nullptr);
    EXPECT_FALSE (head.getPosition().hasValue()) << "a free-running host";
    head.endBlock();

    const auto t = transportAt (120.0, 0.0, 0.0, 0, true);
    // The same play head that just gave nothing for a null transport must recover in the next
    // block, so a null block may not leave lasting state behind.
    head.beginBlock (&t);
    EXPECT_TRUE (head.getPosition().hasValue());
    head.endBlock();
    EXPECT_FALSE (head.getPosition().hasValue()) << "after the block";
}

TEST (ClapPlayHead, EachPartOfABlockStartsWhereItPlays)
{
    // 120 BPM at 48 kHz: 24000 samples per beat. The block starts half a beat
    // before bar 1.
    PlayHead head;
    head.prepare (48000.0);
    const auto t = transportAt (120.0, 3.5, 0.0, 0, true);

    // The offset is turned into beats and added to the block's own position: 6000 / 24000 = 0.25,
    // so 3.5 becomes 3.75 and the sample time 84000 becomes 90000. At offset 12000 the position
    // reaches 4.0, one full 4/4 bar after the bar start at 0.0, so the bar start and bar number
    // must advance although the host's transport still names bar 0.
    const Expected cases[] {
        { 0, 3.5, 0.0, 0, 84000 },
        { 6000, 3.75, 0.0, 0, 90000 },
        { 12000, 4.0, 4.0, 1, 96000 },   // on the bar line: the next bar
        { 18000, 4.25, 4.0, 1, 102000 },
    };

    head.beginBlock (&t);
    for (auto& c : cases)
    {
        // The offset counts from the start of the block, not from the previous part, so calling
        // this repeatedly must not add up.
        head.setPartStart (c.partStart);
        const auto position = head.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_TRUE (position->getIsPlaying());
        EXPECT_DOUBLE_EQ (*position->getBpm(), 120.0);
        EXPECT_NEAR (*position->getPpqPosition(), c.ppq, 1.0e-9) << c.partStart;
        EXPECT_NEAR (*position->getPpqPositionOfLastBarStart(), c.barStart, 1.0e-9) << c.partStart;
        EXPECT_EQ (*position->getBarCount(), c.bar) << c.partStart;
        EXPECT_EQ (*position->getTimeInSamples(), c.samples) << c.partStart;
        EXPECT_EQ (position->getTimeSignature()->numerator, 4);
    }
    head.endBlock();
}

TEST (ClapPlayHead, StandsStillWhileStoppedAndFollowsTransportEvents)
{
    PlayHead head;
    head.prepare (44100.0);

    const auto stopped = transportAt (90.0, 8.0, 8.0, 2, false);
    head.beginBlock (&stopped);
    // At 90 BPM, 300 samples would be about 0.01 beats, far more than the tolerance below, so a
    // play head that moved on while stopped would be caught.
    head.setPartStart (300);
    auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_FALSE (position->getIsPlaying());
    EXPECT_NEAR (*position->getPpqPosition(), 8.0, 1.0e-9);

    // The host starts playing in the middle of the block.
    const auto started = transportAt (100.0, 8.0, 8.0, 2, true);
    // The new transport describes the song at sample 400, so later offsets are measured from
    // there. Measured from the block start, the part at 400 would already be about 0.015 beats
    // past 8.0.
    head.changeTransport (started, 400);
    head.setPartStart (400);
    position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_DOUBLE_EQ (*position->getBpm(), 100.0);
    EXPECT_NEAR (*position->getPpqPosition(), 8.0, 1.0e-9);

    head.setPartStart (400 + 441);  // 10 ms at 100 BPM
    EXPECT_NEAR (*head.getPosition()->getPpqPosition(), 8.0 + 0.01 * 100.0 / 60.0, 1.0e-9);
    head.endBlock();

    // Fields the host did not flag are not reported.
    clap_event_transport bare {};
    // The tempo is filled in but its flag is not set, which shows that the flags decide what is
    // reported and not whether a field is non-zero. The position itself still exists, since the
    // playing state is known.
    bare.flags = CLAP_TRANSPORT_IS_PLAYING;
    bare.tempo = 150.0;
    head.beginBlock (&bare);
    position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_FALSE (position->getBpm().hasValue());
    EXPECT_FALSE (position->getPpqPosition().hasValue());
    EXPECT_FALSE (position->getTimeInSamples().hasValue());
    EXPECT_FALSE (position->getTimeSignature().hasValue());
    head.endBlock();
}

//==============================================================================
namespace
{
// The order of the add calls fixes the table indices used by the tests: gain 0, steps 1, mode 2,
// on 3 and, because its group is added last, cutoff 4. Reordering them means changing the expected
// rows and the atIndex calls too.
struct ParameterProcessor : vxmtest::BareProcessor
{
    ParameterProcessor()
    {
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("filter", "Filter", "|");
        group->addChild (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff",
                                                                     juce::NormalisableRange<float> (0.0f, 10.0f), 2.5f));
        addParameter (new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain", -60.0f, 12.0f, 0.0f));
        addParameter (new juce::AudioParameterInt (juce::ParameterID { "steps", 1 }, "Steps", 1, 16, 4));
        addParameter (new juce::AudioParameterChoice (juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "A", "B", "C" }, 1));
        addParameter (new juce::AudioParameterBool (juce::ParameterID { "on", 1 }, "On", true));
        addParameterGroup (std::move (group));
    }
};
} // namespace

TEST (ClapParameterTable, DescribesEachKindOfParameter)
{
    ParameterProcessor processor;
    ParameterTable table;
    table.build (processor);
    ASSERT_EQ (table.size(), 5u);

    // Continuous parameters are shown to the host as 0 to 1, so gain's default of 0 in the range
    // -60 to 12 becomes 60 / 72, and cutoff's 2.5 of 10 becomes 0.25. Stepped ones keep their own
    // whole numbers, with a choice given as its index. The module is the group's display name, not
    // its id.
    struct Row
    {
        const char* idText;
        const char* name;
        const char* module;
        bool stepped;
        double min, max, defaultValue;
    };
    const Row rows[] {
        { "gain", "Gain", "", false, 0.0, 1.0, 60.0 / 72.0 },
        { "steps", "Steps", "", true, 1.0, 16.0, 4.0 },
        { "mode", "Mode", "", true, 0.0, 2.0, 1.0 },
        { "on", "On", "", true, 0.0, 1.0, 1.0 },
        { "cutoff", "Cutoff", "Filter", false, 0.0, 1.0, 0.25 },
    };

    for (uint32_t i = 0; i < table.size(); ++i)
    {
        auto& row = rows[i];
        SCOPED_TRACE (row.idText);
        auto* entry = table.atIndex (i);
        ASSERT_NE (entry, nullptr);

        clap_param_info info {};
        table.fillInfo (*entry, processor, info);

        // The id is JUCE's own hash of the id text, so sessions saved with other
        // JUCE-based CLAP builds keep their automation.
        EXPECT_EQ (info.id, (clap_id) juce::String (row.idText).hashCode());
        EXPECT_EQ (table.find (info.id), entry);
        EXPECT_EQ (table.find (info.id, info.cookie), entry);
        EXPECT_STREQ (info.name, row.name);
        EXPECT_STREQ (info.module, row.module);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.stepped);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_DOUBLE_EQ (info.min_value, row.min);
        EXPECT_DOUBLE_EQ (info.max_value, row.max);
        // The default passes through single-precision floats in JUCE, so 60 / 72 cannot match the
        // double exactly and needs a tolerance.
        EXPECT_NEAR (info.default_value, row.defaultValue, 1.0e-6);
    }

    EXPECT_EQ (table.find (CLAP_INVALID_ID), nullptr);
}

TEST (ClapParameterTable, MapsHostValuesOntoTheParameter)
{
    ParameterProcessor processor;
    ParameterTable table;
    table.build (processor);

    auto* gain = table.atIndex (0);
    auto* steps = table.atIndex (1);
    auto* mode = table.atIndex (2);

    // Every step of a stepped parameter comes back as itself.
    for (double step = 1.0; step <= 16.0; step += 1.0)
        EXPECT_DOUBLE_EQ (table.toPlain (*steps, table.toNormalised (*steps, step)), step);

    // Values outside the range are held to it; a fraction is cut to the step below
    // it, as a host's integer cast of a stepped value does.
    auto* on = table.atIndex (3);
    // Each row holds the entry, the value the host sends and the step expected after a round trip.
    // Cutting differs from rounding: 1.7 gives mode 1 and not 2, and 0.7 leaves the switch off.
    // Clamping covers both ends, so 40 becomes 16 and -0.5 becomes 0.
    const std::tuple<const ParameterTable::Entry*, double, double> cases[] {
        { steps, 40.0, 16.0 }, { mode, -3.0, 0.0 },   { mode, 1.4, 1.0 },   { mode, 1.7, 1.0 },
        { mode, 0.999, 0.0 },  { steps, 1.7, 1.0 },   { steps, 15.99, 15.0 }, { on, 0.7, 0.0 },
        { on, 1.0, 1.0 },      { mode, -0.5, 0.0 },   { mode, 2.5, 2.0 },
    };

    for (const auto& [entry, hostValue, step] : cases)
        EXPECT_DOUBLE_EQ (table.toPlain (*entry, table.toNormalised (*entry, hostValue)), step)
            << entry->parameter->getName (32) << " at " << hostValue;
    // The host's value for a continuous parameter is already normalised, so 0.3 passes through
    // unchanged and 1.5 is held to 1.
    EXPECT_FLOAT_EQ (table.toNormalised (*gain, 1.5), 1.0f);
    EXPECT_FLOAT_EQ (table.toNormalised (*gain, 0.3), 0.3f);

    // A value that is no number leaves the parameter where it is.
    gain->parameter->setValue (0.4f);
    // The 0.4 set just before differs from gain's default and from both ends of the range, so a
    // fallback to one of those would not pass for the current value.
    EXPECT_FLOAT_EQ (table.toNormalised (*gain, std::nan ("")), 0.4f);
}

TEST (ClapParameterTable, TrustsOnlyItsOwnCookies)
{
    ParameterProcessor processor;
    ParameterTable table;
    table.build (processor);

    auto* steps = table.atIndex (1);
    auto* mode = table.atIndex (2);
    // The address of a plain int stands for a cookie that is not a table entry. The lookup has to
    // fall back to the id without reading it as one.
    int stranger = 0;

    EXPECT_EQ (table.find (steps->id, &stranger), steps);
    // This cookie is a real entry of the same table, so belonging to the table is not enough: its
    // id must match as well, and the id wins when they disagree.
    EXPECT_EQ (table.find (steps->id, mode), steps) << "a cookie that names another id";
    EXPECT_EQ (table.find (steps->id, nullptr), steps);
}

TEST (ClapText, CutsOnlyBetweenCharacters)
{
    const auto text = juce::String::fromUTF8 (u8"Gr\u00fc\u00dfe");  // 7 bytes of UTF-8
    const struct
    {
        // The capacity includes the terminating zero. With 4 there is room for three bytes, which
        // would end halfway through the two-byte third character, so the result drops back to
        // "Gr". The full seven bytes need a capacity of 8.
        size_t capacity;
        const char* expected;
    } cases[] {
        { 1, "" }, { 3, "Gr" }, { 4, "Gr" }, { 5, u8"Gr\u00fc" }, { 6, u8"Gr\u00fc" }, { 7, u8"Gr\u00fc\u00df" }, { 8, u8"Gr\u00fc\u00dfe" },
    };

    for (auto& c : cases)
    {
        // The buffer is larger than the biggest capacity tested, so the byte just past the
        // capacity is still inside it and keeps its 'x' unless the copy overruns.
        char buffer[16];
        std::memset (buffer, 'x', sizeof (buffer));
        copyText (text, buffer, c.capacity);
        EXPECT_STREQ (buffer, c.expected) << "capacity " << c.capacity;
        EXPECT_EQ (buffer[c.capacity], 'x') << "wrote past capacity " << c.capacity;
    }
}
