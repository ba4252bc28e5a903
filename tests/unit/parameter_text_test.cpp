// Value texts read back: a host that shows a parameter's text and turns it back
// into a value (a typed entry, a host's text-to-value call) lands on a value that
// shows the same text. Checked for every parameter against the shared table, over
// each whole range, at the edges where a text is rounded or cut, and for the forms
// a person types.

#include "plugin/ParameterLayout.h"
#include "qlw/lfo/SyncDivisionText.h"
#include "qlw/utility/QlwShared.h"
#include "tests/common/HostedParameters.h"
#include "tests/common/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
using vxmtest::ExpectedParameter;
using vxmtest::ParameterKind;

const ExpectedParameter& expectedOf (const std::string& id)
{
    const auto& table = vxmtest::parameterTable();
    // Returns the first entry with this id, so ids in the table have to be unique. The id passed
    // in must be one the table holds.
    const auto found = std::find_if (table.begin(), table.end(), [&] (const ExpectedParameter& e) { return e.id == id; });
    EXPECT_NE (found, table.end()) << id;
    return *found;
}

// The switch whose state changes a parameter's text, if any.
std::string switchOf (const std::string& id)
{
    // The returned id names the switch to set before reading a text. `delay_time` is a special
    // case because its switch doesn't follow the LFO naming pattern.
    if (id == "delay_time")
        return "delay_sync";
    // `rfind` with position 0 only tests the start of the id. The size check keeps `substr (4)`
    // within the string, and the offset assumes a single digit LFO number: "lfo3_speed" splits
    // into "lfo3" and "_speed", giving "lfo3_sync".
    if (id.rfind ("lfo", 0) == 0 && id.size() > 5 && id.substr (4) == "_speed")
        return id.substr (0, 4) + "_sync";
    // An empty id stands for "no switch", which `setSwitch` ignores.
    return {};
}

// JUCE has to be started before the parameters exist, and `host` is built from the layout of
// `parameters`, so the member order matters here too. The tests use two routes: `readBack`
// converts without storing, and `afterTyping` writes the result into the parameter.
class ParameterTextTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    vxm::Parameters parameters;
    vxmtest::HostedParameters host { parameters.createParameterLayout() };

    juce::RangedAudioParameter& parameter (const std::string& id) { return host.parameter (id); }

    void setSwitch (const std::string& id, bool on)
    {
        // Callers can pass the result of `switchOf` straight in, whether or not the parameter has
        // a switch.
        if (! id.empty())
            parameter (id).setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    /** The text shown for `normalised` and the text shown for what that text reads back as. */
    static std::pair<juce::String, juce::String> readBack (juce::RangedAudioParameter& p, float normalised)
    {
        const auto shown = p.getText (normalised, 1024);
        // Two texts are compared rather than two values, because rounding loses digits: many
        // values share one text, and any of them is a correct reading. Nothing is stored, so the
        // parameter's own value stays put throughout a walk. That value is also what unreadable
        // text falls back to, so a text that can't be parsed normally shows up as a mismatch.
        return { shown, p.getText (p.getValueForText (shown), 1024) };
    }

    /** The text shown after typing `typed`. */
    juce::String afterTyping (const std::string& id, const juce::String& typed)
    {
        auto& p = parameter (id);
        // Stores the reading before asking for the text, so the result includes any limiting to
        // the legal range: "20s" typed into `delay_time` shows "10.00s".
        p.setValueNotifyingHost (p.getValueForText (typed));
        return p.getCurrentValueAsText();
    }
};

//==============================================================================
TEST_F (ParameterTextTest, EveryTabledTextReadsBackToItself)
{
    for (const auto& expected : vxmtest::parameterTable())
    {
        SCOPED_TRACE (expected.id);
        auto& p = parameter (expected.id);

        for (const auto& sample : expected.texts)
        {
            const auto normalised = vxmtest::toNormalised (expected, sample.value);
            const auto [shown, again] = readBack (p, normalised);
            // Checks the first text against the table as well. Without this, a wrong text that
            // reads back consistently would pass.
            EXPECT_EQ (shown.toStdString(), sample.text);
            EXPECT_EQ (again, shown) << "at " << sample.value;

            // A switch, a choice or a whole number reads back to the very step.
            if (expected.kind != ParameterKind::floatValue)
                EXPECT_FLOAT_EQ (p.getValueForText (shown), normalised) << sample.text;
        }
    }
}

TEST_F (ParameterTextTest, SyncedTextsReadBackWhileTheirSwitchIsOn)
{
    for (const auto& sample : vxmtest::switchedTextTable())
    {
        SCOPED_TRACE (sample.id + " " + sample.text);
        // The switch has to be on for the whole round trip, since it affects both how the value is
        // shown and how the text is read.
        setSwitch (sample.switchId, true);

        auto& p = parameter (sample.id);
        const auto [shown, again] = readBack (p, vxmtest::toNormalised (expectedOf (sample.id), sample.value));
        EXPECT_EQ (shown.toStdString(), sample.text);
        EXPECT_EQ (again, shown);

        // Restores the off state so that the next sample doesn't inherit it.
        setSwitch (sample.switchId, false);
    }
}

TEST_F (ParameterTextTest, EveryValueAcrossEachRangeReadsBack)
{
    // The LFO slew text depends on the sample rate, so its reading must follow:
    // the slews are walked again at other rates.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Tells all the LFOs the rate before any slew text is requested, as those texts are
        // computed from it.
        for (int i = 0; i < 5; ++i)
            parameters.getLfo (i).prepare (rate);

        for (const auto& expected : vxmtest::parameterTable())
        {
            // Parameters other than the slews are walked once, at 44100, because walking them
            // again at the other rates would repeat the same checks.
            if (rate != 44100.0 && expected.id.find ("_slew") == std::string::npos)
                continue;

            auto& p = parameter (expected.id);
            const auto switchId = switchOf (expected.id);
            // A whole number parameter gets one step per legal value, so each position falls on a
            // real value. The other kinds are sampled at 2001 evenly spaced positions, both ends
            // included.
            const auto steps = expected.kind == ParameterKind::intValue ? (int) (expected.max - expected.min) : 2000;

            for (const auto synced : { false, true })
            {
                // Without a switch the synced pass would repeat the unsynced one.
                if (synced && switchId.empty())
                    continue;

                setSwitch (switchId, synced);
                auto failures = 0;

                // The stride limits the work on wide integer ranges: 10000 steps are walked 5 at a
                // time, while 2000 or fewer are walked one by one.
                for (int step = 0; step <= steps; step += std::max (1, steps / 2000))
                {
                    const auto [shown, again] = readBack (p, (float) step / (float) steps);
                    // The count rises only on a mismatch, and only the first three are printed.
                    // The total is still checked after the loop, so a broken parameter doesn't
                    // flood the log.
                    if (again != shown && ++failures <= 3)
                        ADD_FAILURE() << expected.id << (synced ? " synced" : "") << " at " << rate << " Hz: \""
                                      << shown << "\" reads back as \"" << again << "\"";
                }

                EXPECT_EQ (failures, 0) << expected.id;
            }

            // Switches off again before the next parameter. With an empty id this does nothing.
            setSwitch (switchId, false);
        }
    }
}

TEST_F (ParameterTextTest, TextsAtTheEdgesOfTheirRoundingReadBack)
{
    // Values whose text is rounded or cut right at a change of unit or sign.
    const std::vector<std::pair<const char*, std::vector<float>>> edges {
        { "filter_offset", { 0.0001f, -0.0001f, 0.0004f, -0.0004f, 0.9996f } },
        { "macro_1", { 0.004f, -0.004f, 0.0099f, -0.0099f, 0.9999f, -0.4549f } },
        { "filter_env_amount", { 0.001f, -0.001f } },
        { "filter_cutoff", { 78.155f, 78.156f, 0.001f, 139.999f } },
        { "filter_res", { 0.999f, 0.001f } },
        { "delay_time", { 999.9f, 1000.0f, 1000.1f, 1.1f, 9999.9f } },
        { "delay_feedback", { 0.00049f, 1.09996f } },
        { "reverb_size", { 0.2999f, 0.3f, 0.5999f, 0.6f } },
        { "reverb_damping", { 0.00049f, 0.99996f } },
        { "reverb_width", { 0.0099f, 0.00999f, 0.9999f } },
        { "plate_damping", { 999.96f, 1000.0f, 1000.04f, 1049.99f, 19999.99f } },
        { "plate_lowpass", { 999.99f, 1000.01f } },
        { "plate_predelay", { 0.001f, 0.099f } },
        { "safety_limit_hold", { 99.94f, 99.96f, 100.0f, 100.04f, 499.9f, 499.99f, 500.0f, 0.1f } },
        { "safety_limit_release", { 9.94f, 9.96f, 9.99f, 10.0f, 499.99f, 500.0f, 0.1f } },
    };

    // The hard cases are texts that round up to a limit the value hasn't reached. A release time
    // of 9.99 shows "10.0ms" while 10 shows "10ms", so reading "10.0ms" as exactly 10 would change
    // the text. The reading has to land just below the limit instead.
    for (const auto& [id, values] : edges)
    {
        const auto& expected = expectedOf (id);
        auto& p = parameter (id);

        for (const auto value : values)
        {
            const auto [shown, again] = readBack (p, vxmtest::toNormalised (expected, value));
            EXPECT_EQ (again, shown) << id << " at " << value;
        }
    }
}

TEST_F (ParameterTextTest, TypedFormsReadAsTheyMean)
{
    // The `lfo4_slew` cases need a known sample rate before their times can be read or shown.
    for (int i = 0; i < 5; ++i)
        parameters.getLfo (i).prepare (48000.0);

    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown;
        // Cases that leave this out run with the switch off. It has no effect on parameters
        // without a switch.
        bool synced = false;
    };

    // A bare number is taken in the parameter's usual unit: "250" is milliseconds for `delay_time`
    // and "75" is percent for `delay_feedback`. Letter case and surrounding blanks don't matter,
    // and values beyond the range stop at its end, so "5Hz" becomes "20Hz". Fractions are reduced,
    // so "2/16" shows "1/8". A time typed while synced is still accepted and shows the division it
    // falls in: "250ms" gives "3/16".
    const Case cases[] {
        { "delay_time", "250ms", "250.0ms" },
        { "delay_time", "0.25s", "250.0ms" },
        { "delay_time", " 0.25 S ", "250.0ms" },
        { "delay_time", "250", "250.0ms" },
        { "delay_time", "2.5s", "2.50s" },
        { "delay_time", "20s", "10.00s" },
        { "delay_time", "1/4", "1/4", true },
        { "delay_time", "1 BAR triplet", "1 bar Triplet", true },
        { "delay_time", "3/8 Dotted", "3/8 Dotted", true },
        { "delay_time", "2/16", "1/8", true },
        { "delay_time", "250ms", "3/16", true },
        { "delay_feedback", "75", "75.0%" },
        { "delay_feedback", "75 %", "75.0%" },
        { "filter_offset", "-25%", "-25.0%" },
        { "filter_offset", "+12.5", "+12.5%" },
        { "filter_env_amount", "-40%", "-40.0%" },
        { "macro_2", "50", "+50%" },
        { "macro_3", "-75%", "-75%" },
        { "filter_cutoff", "440Hz", "440Hz" },
        { "filter_cutoff", "440", "440Hz" },
        { "filter_cutoff", "5kHz", "5.0kHz" },
        { "filter_cutoff", "1.5 khz", "1.5kHz" },
        { "filter_cutoff", "1 kHz", "1000Hz" }, // the legal value nearest 1 kHz lies just below it
        { "filter_cutoff", "5Hz", "20Hz" },
        { "filter_res", "25", "25%" },
        { "plate_damping", "2.5kHz", "2.5kHz" },
        { "plate_damping", "1.2 KHZ", "1.2kHz" },
        { "plate_lowpass", "800", "800.0Hz" },
        { "plate_lowpass", "800 hz", "800.0Hz" },
        { "plate_predelay", "25", "25.0ms" },
        { "plate_predelay", "0.05s", "50.0ms" },
        { "plate_size", "150", "150.0%" },
        { "safety_limit_hold", "0.2s", "200ms" },
        { "safety_limit_hold", "50", "50.0ms" },
        { "safety_limit_release", "2s", "1.0s" },
        { "reverb_size", "large", "Large" },
        { "reverb_size", "SMALL", "Small" },
        { "reverb_size", "0.45", "Medium" },
        { "reverb_width", "50%", "50%" },
        { "lfo1_reset", "note on", "Note on" },
        { "lfo1_reset", "0", "Song start" },
        { "lfo2_unipolar", "UNIPOLAR", "Unipolar" },
        { "lfo2_unipolar", "1", "Unipolar" },
        { "lfo2_unipolar", "bipolar", "Bipolar" },
        { "lfo3_speed", "2.5", "2.50 Hz" },
        { "lfo3_speed", "2.5 Hz", "2.50 Hz" },
        { "lfo3_speed", "1/8", "1/8", true },
        { "lfo3_speed", "1/2 dotted", "1/2 Dotted", true },
        { "lfo1_amount", "-46%", "-46%" },
        { "lfo5_offset", "30", "+30%" },
        { "lfo4_slew", "10ms", "10ms" },
        { "lfo4_slew", "250", "250ms" },
        { "lfo4_slew", "0.5s", "0.50s" },
        { "lfo4_slew", "0", "0ms" },
    };

    for (const auto& c : cases)
    {
        const auto switchId = switchOf (c.id);
        // Set before typing, because "1/4" can only be read as a division while the switch is on.
        setSwitch (switchId, c.synced);
        EXPECT_EQ (afterTyping (c.id, c.typed), juce::String (c.shown)) << c.id << ": \"" << c.typed << "\"";
        setSwitch (switchId, false);
    }
}

TEST_F (ParameterTextTest, UnreadableTextLeavesTheValueAsItWas)
{
    const char* ids[] = { "filter_offset",  "macro_1",       "filter_cutoff", "filter_res",     "filter_env_amount",
                          "lfo1_reset",     "lfo1_amount",   "lfo1_speed",    "lfo1_slew",      "lfo1_unipolar",
                          "lfo1_offset",    "delay_time",    "delay_feedback", "reverb_size",   "reverb_damping",
                          "reverb_width",   "plate_size",    "plate_decay",   "plate_damping",  "plate_lowpass",
                          "plate_predelay", "safety_limit_hold", "safety_limit_release" };

    for (const auto* id : ids)
    {
        auto& p = parameter (id);
        // Moves the parameter to a chosen value first, so falling back to the current value can be
        // told apart from falling back to the default. A boolean has only two states, so it gets 1
        // instead of 0.7.
        p.setValueNotifyingHost (p.isBoolean() ? 1.0f : 0.7f);
        // Taken from the parameter rather than assumed to be 0.7, since a stepped parameter may
        // have snapped to its nearest legal value.
        const auto before = p.getValue();

        // Covers empty text, words, a unit without a number, a number followed by a word, and lone
        // punctuation. The fractions are ones that `syncPositionFromText` also rejects, so they
        // name no division in either mode.
        for (const auto* typed : { "", "fast", "kHz", "12 apples", "1/3", "3/0", "33/16", "-", "." })
            EXPECT_FLOAT_EQ (p.getValueForText (typed), before) << id << ": \"" << typed << "\"";
    }
}

TEST_F (ParameterTextTest, TypingTheShownTextKeepsTheValue)
{
    // A word or a cut percent covers many values: typing it back moves none of them.
    const std::pair<const char*, float> cases[] {
        { "reverb_size", 0.4f }, { "reverb_width", 0.666f }, { "macro_1", 0.456f }, { "safety_limit_hold", 150.5f },
    };

    for (const auto& [id, value] : cases)
    {
        auto& p = parameter (id);
        const auto normalised = vxmtest::toNormalised (expectedOf (id), value);
        p.setValueNotifyingHost (normalised);
        // The result depends on the value stored just above. A width of 0.666 shows "66%", which
        // on its own would read as 0.66, so text equal to the one currently shown has to return
        // the current value unchanged.
        EXPECT_FLOAT_EQ (p.getValueForText (p.getCurrentValueAsText()), normalised) << id;
    }
}

//==============================================================================
TEST (FactoryParameterTexts, ReadBackAcrossEachRange)
{
    using namespace qlw::Factories;

    // "Attack" must stay first, because the unit change checks at the end of this test take
    // element 0 as their time parameter.
    std::unique_ptr<juce::AudioParameterFloat> parameters[] = {
        timeParamFactory ("Attack", "attack", 0.001f, 4.0f, 0.05f, ParamHints { 3 }),
        timeParamFactory ("Release", "release", 0.0f, 30.0f, 1.0f, ParamHints {}),
        percentParamFactory ("Depth", "depth", 0.42f, ParamHints {}),
        curveParamFactory ("Curve", "curve", ParamHints {}),
        filterCutoffParamFactory ("cutoff", "Cutoff", 0.0f, 140.0f, 70.0f),
        filterResonanceParamFactory ("res", "Resonance"),
    };

    for (auto& made : parameters)
    {
        // JUCE's `AudioParameterFloat` makes its text and value overrides private, so they have to
        // be called through the base class.
        const juce::RangedAudioParameter* p = made.get(); // as a host sees it
        auto failures = 0;

        // Fine enough that every unit change of the time texts is crossed.
        for (int step = 0; step <= 40000; ++step)
        {
            const auto shown = p->getText ((float) step / 40000.0f, 1024);
            const auto again = p->getText (p->getValueForText (shown), 1024);
            // As in the range walk above, only the first three mismatches are printed, and the
            // full count is checked after the loop.
            if (again != shown && ++failures <= 3)
                ADD_FAILURE() << p->getParameterID() << ": \"" << shown << "\" reads back as \"" << again << "\"";
        }

        EXPECT_EQ (failures, 0) << p->getParameterID();
    }

    // Unit changes of the time text: 10 ms, 100 ms and 1 s, reached from below.
    const juce::RangedAudioParameter& time = *parameters[0];
    // These are in seconds, the parameter's plain unit, and several lie so close below a limit
    // that rounding can carry their text up to it. The even walk above could step over them.
    for (const auto seconds : { 0.00999f, 0.009999f, 0.01f, 0.09999f, 0.1f, 0.99999f, 0.9995f, 1.0f })
    {
        const auto shown = time.getText (time.convertTo0to1 (seconds), 1024);
        EXPECT_EQ (time.getText (time.getValueForText (shown), 1024), shown) << seconds;
    }
}

TEST (FactoryParameterTexts, TypedFormsReadAsTheyMean)
{
    using namespace qlw::Factories;

    const auto timeParameter = timeParamFactory ("Attack", "attack", 0.001f, 4.0f, 0.05f, ParamHints {});
    const auto curveParameter = curveParamFactory ("Curve", "curve", ParamHints {});
    const auto cutoffParameter = filterCutoffParamFactory ("cutoff", "Cutoff", 0.0f, 140.0f, 70.0f);
    const auto percentParameter = percentParamFactory ("Depth", "depth", 0.42f, ParamHints {});

    // As a host sees them.
    const juce::RangedAudioParameter* time = timeParameter.get();
    // The raw pointers only borrow from the `unique_ptr`s above, which must outlive the cases that
    // refer to them.
    const juce::RangedAudioParameter* curve = curveParameter.get();
    const juce::RangedAudioParameter* cutoff = cutoffParameter.get();
    const juce::RangedAudioParameter* percent = percentParameter.get();

    struct Case
    {
        const juce::RangedAudioParameter& parameter;
        const char* typed;
        const char* shown;
    };

    // Time values are held in seconds, yet a bare "250" reads as milliseconds. "1000Hz" and
    // "1.0kHz" must each show as typed, so they have to read as different values on either side of
    // the unit change. Curve texts work without the colon and percent sign: "relaxed 40" gives
    // "Relaxed: 40%".
    const Case cases[] {
        { *time, "250ms", "250ms" },   { *time, "0.25s", "250ms" },        { *time, "250", "250ms" },
        { *time, "1.5 s", "1.50s" },   { *time, "2.5ms", "2.50ms" },       { *curve, "linear", "Linear" },
        { *curve, "Punchy: 30%", "Punchy: 30%" },                          { *curve, "relaxed 40", "Relaxed: 40%" },
        { *curve, "Punchy: 0%", "Punchy: 0%" },                            { *curve, "Relaxed: 100%", "Relaxed: 100%" },
        { *cutoff, "1000Hz", "1000Hz" }, { *cutoff, "1.0kHz", "1.0kHz" },  { *cutoff, "2.3kHz", "2.3kHz" },
        { *percent, "75", "75%" },     { *percent, "75 %", "75%" },
    };

    // Converts without storing anything, so the parameters still hold their defaults when the
    // checks below rely on them.
    for (const auto& c : cases)
        EXPECT_EQ (c.parameter.getText (c.parameter.getValueForText (c.typed), 1024), juce::String (c.shown))
            << c.parameter.getParameterID() << ": \"" << c.typed << "\"";

    // Unreadable text leaves the value as it was.
    EXPECT_FLOAT_EQ (time->convertFrom0to1 (time->getValueForText ("soon")), 0.05f);
    // A curve word other than "linear" needs an amount. "Punchy" alone is unreadable, so the
    // result is the value the curve already had.
    EXPECT_FLOAT_EQ (curve->convertFrom0to1 (curve->getValueForText ("Punchy")), 0.5f);
    // A negative frequency is rejected rather than limited to the bottom of the range. The
    // expected 70 is in the parameter's own 0 to 140 scale, not in hertz.
    EXPECT_FLOAT_EQ (cutoff->convertFrom0to1 (cutoff->getValueForText ("-5Hz")), 70.0f);
}

//==============================================================================
TEST (SyncDivisionReading, EveryDivisionReadsBackToItsText)
{
    using qlw::Legacy::syncDivisionText;
    using qlw::Legacy::syncPositionFromText;

    // Covers the 32 lengths from 1/16 to 2 bars in straight, triplet and dotted form, 96 divisions
    // in all.
    for (int division = 0; division < 96; ++division)
    {
        // Any position within a division must give a text that reads back, so the start, the
        // middle and a point just before the next division are tried.
        for (const auto offset : { 0.0f, 0.5f, 0.99f })
        {
            const auto text = syncDivisionText ((float) division + offset);
            const auto position = syncPositionFromText (text);
            // Asserted because the optional is dereferenced right below.
            ASSERT_TRUE (position.has_value()) << text;
            EXPECT_EQ (syncDivisionText (*position), text);
            // The position read back may differ from the one shown, but it must not fall into an
            // earlier division.
            EXPECT_GE (*position, (float) division);
            // The last division starts at 95, and a reading may go no further than 95.25, even
            // though the text is also requested for 95.5 and 95.99.
            EXPECT_LE (*position, 95.25f);
        }
    }

    // A denominator finer than 16 is accepted when the length comes to whole sixteenths: 4/32
    // equals 2/16, shown in lowest terms as 1/8.
    EXPECT_EQ (syncDivisionText (*syncPositionFromText ("4/32 triplet")), juce::String ("1/8 Triplet"));

    // "1/3" is no whole number of sixteenths and "33/16" exceeds the longest length of 2 bars,
    // which is 32/16. The rest have a zero, negative or fractional part, lack a length, use the
    // wrong plural or end in an unknown word. They must give an empty result, not the nearest
    // division.
    for (const auto* text : { "", "1/3", "0/16", "33/16", "3/0", "1/-4", "bar", "1 bars", "Triplet", "1/4 swing", "1.5/16" })
        EXPECT_FALSE (syncPositionFromText (text).has_value()) << text;
}
} // namespace
