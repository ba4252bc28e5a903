// The instrument's 76 parameters as a host sees them, checked against the shared
// table, and the boundaries of their value texts.

#include "plugin/ParameterLayout.h"
#include "tests/common/HostedParameters.h"
#include "tests/common/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
using vxmtest::ParameterKind;
using vxmtest::ExpectedParameter;

// Each test gets a fresh fixture, so values or switches set in one test don't reach the next.
// Members are built in declaration order: JUCE first, then `parameters`, then `host`, which takes
// the layout that `parameters` creates. From then on the pointers in `parameters` and the lookups
// through `host` lead to the same parameter objects. Teardown runs in reverse, so keep this order
// when adding members.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    vxm::Parameters parameters;
    vxmtest::HostedParameters host { parameters.createParameterLayout() };

    juce::RangedAudioParameter& parameter (const std::string& id) { return host.parameter (id); }

    // Converts the plain value to the 0 to 1 form that `getText` takes and asks for its text
    // without storing it, so the parameter keeps its current value. The limit of 1024 characters
    // is far above any tabled text, so nothing is cut short.
    juce::String textOf (const ExpectedParameter& expected, float plain)
    {
        return parameter (expected.id).getText (vxmtest::toNormalised (expected, plain), 1024);
    }
};

// The words must match those of `kindOf` exactly, because the layout test compares the two as
// strings to get a readable failure message.
const char* kindName (ParameterKind kind)
{
    switch (kind)
    {
        case ParameterKind::floatValue: return "float";
        case ParameterKind::boolValue: return "bool";
        case ParameterKind::choice: return "choice";
        case ParameterKind::intValue: return "int";
    }
    // Reached only by a value outside the enumerators. `kindOf` never returns "?", so such an
    // entry fails the comparison.
    return "?";
}

// Finds the kind from the runtime class. The four JUCE classes don't derive from one another, so
// the order of the casts doesn't matter. "other" matches no result of `kindName`, so a parameter
// of a different class fails the test.
const char* kindOf (juce::AudioProcessorParameter& p)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr) return "float";
    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr) return "bool";
    if (dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr) return "choice";
    if (dynamic_cast<juce::AudioParameterInt*> (&p) != nullptr) return "int";
    return "other";
}

TEST_F (ParameterLayoutTest, HostSeesTheTabledParametersInOrder)
{
    const auto& table = vxmtest::parameterTable();
    const auto& hosted = host.processor.getParameters();

    // Both sizes are asserted, not just expected, because the loop below uses one index for both
    // lists. Adding a parameter means changing the table and both counts.
    ASSERT_EQ (table.size(), 76u);
    ASSERT_EQ (hosted.size(), 76);

    // Entries are matched by position, not by id, so two swapped parameters fail even when both
    // are present.
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& expected = table[i];
        // The processor hands out base class pointers. The range checks below need the ranged
        // type, so a failed cast ends the test before `p` is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hosted[(int) i]);
        ASSERT_NE (p, nullptr) << "#" << i + 1;
        // Adds the one-based position and the id to each failure message until the end of this
        // pass.
        SCOPED_TRACE ("#" + std::to_string (i + 1) + " " + expected.id);

        EXPECT_EQ (p->getParameterID().toStdString(), expected.id);
        EXPECT_EQ (p->getName (1024).toStdString(), expected.name);
        EXPECT_STREQ (kindOf (*p), kindName (expected.kind));
        EXPECT_EQ (p->getVersionHint(), expected.versionHint);
        // The texts already carry their unit, as in "0.0dB", so a label would make a host that
        // appends it show the unit twice.
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.min);
        EXPECT_FLOAT_EQ (range.end, expected.max);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);

        // Only float parameters have their interval compared with the table. JUCE's bool, choice
        // and int classes set a step of one themselves.
        if (expected.kind == ParameterKind::floatValue)
            EXPECT_FLOAT_EQ (range.interval, expected.interval);

        // The parameter reports its default in 0 to 1 form while the table holds it as a plain
        // value, so the table's side is converted. The small tolerance absorbs the float rounding
        // of that conversion.
        EXPECT_NEAR (p->getDefaultValue(), vxmtest::toNormalised (expected, expected.defaultValue), 1.0e-6f);
        // Nothing has written to the parameter yet, so its current value must still be the
        // default.
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f);

        if (expected.kind == ParameterKind::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            // The loop below only walks the expected names, so a surplus hosted choice would go
            // unnoticed without this count.
            ASSERT_EQ ((size_t) choice->choices.size(), expected.choices.size());

            for (size_t c = 0; c < expected.choices.size(); ++c)
                EXPECT_EQ (choice->choices[(int) c].toStdString(), expected.choices[c]);
        }

        for (const auto& sample : expected.texts)
            EXPECT_EQ (textOf (expected, sample.value).toStdString(), sample.text) << "at " << sample.value;
    }
}

TEST_F (ParameterLayoutTest, FreshInstanceReadsItsDefaultsAsText)
{
    // These texts come from stored values, with no write beforehand. They also show that the sync
    // switches start off: "1.00s" for `delay_time` and "1.00 Hz" for `lfo3_speed` are unsynced
    // forms.
    const std::pair<const char*, const char*> defaults[] = {
        { "gain", "0.0dB" },           { "auto_vexmore", "On" },        { "filter_range", "Medium" },
        { "filter_cutoff", "665Hz" },  { "delay_time", "1.00s" },       { "delay_feedback", "50.0%" },
        { "reverb_size", "Medium" },   { "reverb_width", "66%" },       { "plate_size", "100.0%" },
        { "plate_decay", "50.0%" },    { "plate_damping", "16.0kHz" },  { "plate_lowpass", "16.0kHz" },
        { "safety_limit", "On" },      { "safety_limit_hold", "30.0ms" }, { "safety_limit_release", "150ms" },
        { "lfo1_shape", "Triangle" },  { "lfo1_amount", "+100%" },      { "lfo1_reset", "Song start" },
        { "lfo3_speed", "1.00 Hz" },   { "lfo5_slew", "0ms" },          { "arp_mode", "Off" },
    };

    for (const auto& [id, text] : defaults)
        EXPECT_EQ (parameter (id).getCurrentValueAsText(), juce::String (text)) << id;
}

TEST_F (ParameterLayoutTest, MembersPointAtTheirParameters)
{
    // Compares addresses, not ids or values. A member left null, or pointing at another parameter
    // of the same kind, fails here.
    const std::pair<juce::RangedAudioParameter*, const char*> members[] = {
        { parameters.autoAdvance, "auto_vexmore" },
        { parameters.timing, "timing" },
        { parameters.gain, "gain" },
        { parameters.filterOffset, "filter_offset" },
        { parameters.filterRange, "filter_range" },
        { parameters.filterType, "filter_type" },
        { parameters.filterCutoff, "filter_cutoff" },
        { parameters.filterResonance, "filter_res" },
        { parameters.filterDrive, "filter_drive" },
        { parameters.filterEnvSource, "filter_env_source" },
        { parameters.filterEnvAmount, "filter_env_amount" },
        { parameters.arpMode, "arp_mode" },
        { parameters.arpOctaves, "arp_oct" },
        { parameters.macro1, "macro_1" },
        { parameters.macro2, "macro_2" },
        { parameters.macro3, "macro_3" },
        { parameters.macro4, "macro_4" },
        { parameters.delaySend, "delay_send" },
        { parameters.reverbSend, "reverb_send" },
        { parameters.plateSend, "plate_send" },
        { parameters.delayTime, "delay_time" },
        { parameters.delayFeedback, "delay_feedback" },
        { parameters.delaySync, "delay_sync" },
        { parameters.delayPingPong, "delay_pingpong" },
        { parameters.reverbSize, "reverb_size" },
        { parameters.reverbDamping, "reverb_damping" },
        { parameters.reverbWidth, "reverb_width" },
        { parameters.reverbFreeze, "reverb_freeze" },
        { parameters.plateDamping, "plate_damping" },
        { parameters.plateSize, "plate_size" },
        { parameters.plateDecay, "plate_decay" },
        { parameters.plateLowpass, "plate_lowpass" },
        { parameters.platePredelay, "plate_predelay" },
        { parameters.safetyLimit, "safety_limit" },
        { parameters.safetyLimitHold, "safety_limit_hold" },
        { parameters.safetyLimitRelease, "safety_limit_release" },
    };

    for (const auto& [member, id] : members)
        EXPECT_EQ (member, &parameter (id)) << id;

    // `getLfo` counts from zero while the ids count from one, so `getLfo (0)` must own the "lfo1"
    // parameters.
    for (int i = 0; i < 5; ++i)
    {
        auto& lfo = parameters.getLfo (i);
        const auto prefix = "lfo" + std::to_string (i + 1);
        EXPECT_EQ (lfo.getPrefix().toStdString(), prefix);

        const std::pair<juce::RangedAudioParameter*, const char*> lfoMembers[] = {
            { lfo.speed, "_speed" }, { lfo.sync, "_sync" },   { lfo.shape, "_shape" },       { lfo.amount, "_amount" },
            { lfo.reset, "_reset" }, { lfo.slew, "_slew" },   { lfo.unipolar, "_unipolar" }, { lfo.offset, "_offset" },
        };

        for (const auto& [member, suffix] : lfoMembers)
            EXPECT_EQ (member, &parameter (prefix + suffix)) << prefix << suffix;
    }

    // The engine reads plain values through the pointers.
    parameter ("delay_time").setValueNotifyingHost (parameter ("delay_time").convertTo0to1 (250.0f));
    // The write above goes in as a 0 to 1 position, and `get()` must return the plain 250, not
    // that position.
    EXPECT_FLOAT_EQ (parameters.delayTime->get(), 250.0f);
    parameter ("arp_oct").setValueNotifyingHost (parameter ("arp_oct").convertTo0to1 (2.0f));
    EXPECT_EQ (parameters.arpOctaves->get(), 2);
}

TEST_F (ParameterLayoutTest, SyncedTextsFollowTheirSwitch)
{
    const auto& table = vxmtest::parameterTable();
    auto expectedOf = [&] (const std::string& id) -> const ExpectedParameter&
    {
        return *std::find_if (table.begin(), table.end(), [&] (const ExpectedParameter& s) { return s.id == id; });
    };

    // Each sample is read twice at the same value, first with its switch on and then off, so only
    // the switch can account for a different text.
    for (const auto& sample : vxmtest::switchedTextTable())
    {
        auto& switchParameter = parameter (sample.switchId);
        const auto& expected = expectedOf (sample.id);

        // The switch must be set before the text is requested, since the text follows the switch's
        // state at the time of the call.
        switchParameter.setValueNotifyingHost (1.0f);
        EXPECT_EQ (textOf (expected, sample.value).toStdString(), sample.text) << sample.id << " at " << sample.value;

        // The same value reads unsynced again as soon as the switch is off.
        switchParameter.setValueNotifyingHost (0.0f);
        EXPECT_NE (textOf (expected, sample.value).toStdString(), sample.text) << sample.id << " at " << sample.value;
    }
}

//==============================================================================
struct TextCase
{
    const char* what;
    // A plain function pointer, so lambdas in the table must not capture anything. Functions with
    // a further argument need a wrapper, as `delayTime` does below.
    juce::String (*text) (float);
    float value;
    const char* expected;
};

// Calls the text functions directly, with no parameter or host, so the values reach them without
// being snapped to a range first.
TEST (ParameterTexts, BoundaryCases)
{
    using namespace vxm::ParameterText;

    const auto synced = [] (float v) { return delayTime (v, true); };
    const auto unsynced = [] (float v) { return delayTime (v, false); };

    // Inputs differ in scale: `sendPercent` takes 50 for "50%", while `percentOneDecimal` takes
    // 0.5 for "50.0%". Some texts cut and others round: 0.456 gives "+45%", but 99.96 sent gives
    // "100%". The unit follows the raw value, not the rounded one, so a release of 9.99 shows
    // "10.0ms" and 10 shows "10ms". Synced delays run through straight, triplet and dotted
    // divisions in turn, changing between 3360 and 3361 and between 6719 and 6720.
    const TextCase cases[] = {
        { "gain up", decibels, 3.5f, "+3.5dB" },
        { "gain zero", decibels, 0.0f, "0.0dB" },
        { "gain just above zero", decibels, 0.04f, "0.0dB" },
        { "gain just below zero", decibels, -0.04f, "0.0dB" },
        { "gain bottom", decibels, -60.0f, "-60.0dB" },

        { "offset half", signedPercent, 0.5f, "+50.0%" },
        { "offset bottom", signedPercent, -1.0f, "-100.0%" },
        { "macro half", signedWholePercent, 0.5f, "+50%" },
        { "macro tiny up", signedWholePercent, 0.004f, "+0%" },
        { "macro tiny down", signedWholePercent, -0.004f, "-0%" },
        { "macro cut not rounded", signedWholePercent, 0.456f, "+45%" },

        { "drive cut", drive, 5.5f, "5" },
        { "drive top", drive, 11.0f, "11" },
        { "send", sendPercent, 50.0f, "50%" },
        { "send rounding up first", sendPercent, 99.96f, "100%" },
        { "feedback", percentOneDecimal, 0.5f, "50.0%" },
        { "feedback top", percentOneDecimal, 1.1f, "110.0%" },
        { "plate size top", percentOneDecimal, 2.0f, "200.0%" },
        { "width", wholePercent, 0.666f, "66%" },

        { "size small", sizeWords, 0.29f, "Small" },
        { "size at 0.3", sizeWords, 0.3f, "Medium" },
        { "size just below 0.6", sizeWords, 0.59f, "Medium" },
        { "size at 0.6", sizeWords, 0.6f, "Large" },

        { "hertz at 1 kHz", hertz, 1000.0f, "1000.0Hz" },
        { "hertz just above 1 kHz", hertz, 1000.1f, "1.0kHz" },
        { "hertz kHz", hertz, 16000.0f, "16.0kHz" },
        { "hertz bottom", hertz, 20.0f, "20.0Hz" },
        { "predelay", milliseconds, 0.0125f, "12.5ms" },

        { "hold below 100 ms", holdTime, 30.0f, "30.0ms" },
        { "hold rounding to 100", holdTime, 99.96f, "100.0ms" },
        { "hold cut", holdTime, 499.9f, "499ms" },
        { "hold 150", holdTime, 150.0f, "150ms" },
        { "hold seconds", holdTime, 1000.0f, "1.00s" },
        { "release below 10 ms", releaseTime, 5.0f, "5.0ms" },
        { "release rounding to 10", releaseTime, 9.99f, "10.0ms" },
        { "release at 10", releaseTime, 10.0f, "10ms" },
        { "release 150", releaseTime, 150.0f, "150ms" },
        { "release at 500", releaseTime, 500.0f, "0.5s" },
        { "release seconds", releaseTime, 1000.0f, "1.0s" },

        { "delay below a second", unsynced, 999.9f, "999.9ms" },
        { "delay at a second", unsynced, 1000.0f, "1.00s" },
        { "synced bottom", synced, 1.0f, "1/16" },
        { "synced 1000", synced, 1000.0f, "5/8" },
        { "synced last straight", synced, 3360.0f, "2 bars" },
        { "synced first triplet", synced, 3361.0f, "1/16 Triplet" },
        { "synced bar triplet", synced, 5000.0f, "1 bar Triplet" },
        { "synced last triplet", synced, 6719.0f, "2 bars Triplet" },
        { "synced first dotted", synced, 6720.0f, "1/16 Dotted" },
        { "synced top", synced, 10000.0f, "2 bars Dotted" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), juce::String (c.expected)) << c.what << " (" << c.value << ")";
}
} // namespace
