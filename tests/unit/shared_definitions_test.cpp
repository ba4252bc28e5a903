/*
 * Checks the shared helpers that turn parameter values into text, build float parameters, hash
 * strings, locate data folders and measure text. Tables of cases drive the value texts and the
 * factories, and the factory test reads those same texts again through finished parameters, so a
 * change in wording or rounding shows up in both. The cutoff texts rest on the exponential scale,
 * which has a test of its own. The folder test depends on the machine it runs on: it needs HOME
 * and expects that neither data folder exists yet.
 */
#include "qlw/utility/QlwShared.h"
#include "plugin/VexmoreShared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using TextFunction = juce::String (*) (float);

struct ValueTextCase
{
    const char* what;
    TextFunction text;
    float value;
    const char* expected;
};

// The smallest float whose cutoff reaches 1 kHz, found from the scale itself.
float firstKiloHertzCutoff()
{
    // The start must lie below 1 kHz, or the loop would return it unchanged: exp (3 + 0.05 * 78)
    // is about 992 Hz. From there it climbs one float at a time to about 78.155, some twenty
    // thousand steps.
    auto v = 78.0f;
    while (qlw::Factories::cutoffToHz (v) < 1000.0)
        v = std::nextafter (v, 100.0f);
    return v;
}
} // namespace

TEST (ValueTexts, BoundaryCases)
{
    using namespace qlw::Factories;

    const auto kHzStart = firstKiloHertzCutoff();
    const auto justBelowKHz = std::nextafter (kHzStart, 0.0f);

    // The unit is chosen before rounding, so 0.9996 s reads 1000ms and a cutoff just under 1 kHz
    // reads 1000Hz. Curves count from the outer end on the relaxed side, 0.25 giving 50%, and from
    // the centre on the punchy side, 0.75 giving 50%. Resonance drops its fraction, 0.4567 giving
    // 45%, yet 0.9996 already reads 100%.
    const ValueTextCase cases[] = {
        { "time below 10 ms", timeValueText, 0.005f, "5.00ms" },
        { "time just below 10 ms", timeValueText, 0.0099f, "9.90ms" },
        { "time at 10 ms", timeValueText, 0.01f, "10.0ms" },
        { "time below 100 ms", timeValueText, 0.05f, "50.0ms" },
        { "time at 100 ms", timeValueText, 0.1f, "100ms" },
        { "time below a second", timeValueText, 0.5f, "500ms" },
        { "time rounding up to 1000 ms", timeValueText, 0.9996f, "1000ms" },
        { "time at a second", timeValueText, 1.0f, "1.00s" },
        { "time of seconds", timeValueText, 2.345f, "2.35s" },
        { "time of zero", timeValueText, 0.0f, "0.00ms" },

        { "percent", percentValueText, 0.42f, "42%" },
        { "percent zero", percentValueText, 0.0f, "0%" },
        { "percent full", percentValueText, 1.0f, "100%" },
        { "percent tie goes to even", percentValueText, 0.125f, "12%" },

        { "curve centre", curveValueText, 0.5f, "Linear" },
        { "curve just below centre", curveValueText, 0.4999f, "Relaxed: 100%" },
        { "curve relaxed", curveValueText, 0.25f, "Relaxed: 50%" },
        { "curve fully relaxed", curveValueText, 0.0f, "Relaxed: 0%" },
        { "curve punchy", curveValueText, 0.75f, "Punchy: 50%" },
        { "curve fully punchy", curveValueText, 1.0f, "Punchy: 100%" },

        { "cutoff at 0", cutoffValueText, 0.0f, "20Hz" },
        { "cutoff default", cutoffValueText, 70.0f, "665Hz" },
        { "cutoff at top, clamped", cutoffValueText, 140.0f, "22.0kHz" },
        { "cutoff below the scale", cutoffValueText, -5.0f, "20Hz" },
        { "cutoff just below 1 kHz", cutoffValueText, justBelowKHz, "1000Hz" },
        { "cutoff at 1 kHz", cutoffValueText, kHzStart, "1.0kHz" },
        { "cutoff in kHz", cutoffValueText, 95.0f, "2.3kHz" },

        { "resonance rounding to 100", resonanceValueText, 0.9996f, "100%" },
        { "resonance truncated", resonanceValueText, 0.999f, "99%" },
        { "resonance example", resonanceValueText, 0.4567f, "45%" },
        { "resonance zero", resonanceValueText, 0.0f, "0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), juce::String (c.expected)) << c.what << " (value " << c.value << ")";

    // The premise of the two 1 kHz cases: the lower value is within half a hertz below 1000.
    EXPECT_GE (cutoffToHz (justBelowKHz), 999.5);
    EXPECT_LT (cutoffToHz (justBelowKHz), 1000.0);
}

TEST (CutoffScale, ExponentialWithinAudioRange)
{
    using qlw::Factories::cutoffToHz;

    EXPECT_NEAR (cutoffToHz (0.0), 20.0855, 1e-4);
    EXPECT_NEAR (cutoffToHz (70.0), 665.1416, 1e-4);
    // The exponent is 3 + 0.05 * 50 = 5.5.
    EXPECT_DOUBLE_EQ (cutoffToHz (50.0), std::exp (5.5));
    // exp (10) is about 22026, so the upper limit already acts at the top of the parameter's
    // range.
    EXPECT_DOUBLE_EQ (cutoffToHz (140.0), 22000.0);
    // exp (2.995) is about 19.99 and is raised to the lower limit of 20, whereas an input of 0
    // gives 20.0855 and passes unchanged.
    EXPECT_DOUBLE_EQ (cutoffToHz (-0.1), 20.0);
    EXPECT_DOUBLE_EQ (cutoffToHz (1000.0), 22000.0);

    // Double precision: a float exponent would already differ in the sixth digit here.
    EXPECT_DOUBLE_EQ (cutoffToHz (123.456), std::exp (3.0 + 0.05 * 123.456));
}

TEST (ParameterFactories, RangesDefaultsHintsAndTexts)
{
    using namespace qlw::Factories;

    struct Case
    {
        // Each case owns its parameter, which is tested by itself without being added to a
        // processor.
        std::unique_ptr<juce::AudioParameterFloat> param;
        const char* id;
        const char* name;
        float min, max, interval, defaultValue;
        int versionHint;
        const char* defaultText;
    };

    // The two filter factories take the ID before the name, the other three the name before the
    // ID; both are strings, so swapping them would still compile. The filter calls pass no hints
    // and get version hint 1, while an empty ParamHints gives 0.
    Case cases[] = {
        { filterCutoffParamFactory ("filter_cutoff", "Global Filter Cutoff", 0.0f, 140.0f, 70.0f),
          "filter_cutoff", "Global Filter Cutoff", 0.0f, 140.0f, 0.001f, 70.0f, 1, "665Hz" },
        { filterResonanceParamFactory ("filter_res", "Global Filter Resonance"),
          "filter_res", "Global Filter Resonance", 0.0f, 1.0f, 0.001f, 0.0f, 1, "0%" },
        { timeParamFactory ("Attack", "attack", 0.001f, 4.0f, 0.05f, ParamHints { 3 }),
          "attack", "Attack", 0.001f, 4.0f, 0.00001f, 0.05f, 3, "50.0ms" },
        { percentParamFactory ("Depth", "depth", 0.42f, ParamHints { 2 }),
          "depth", "Depth", 0.0f, 1.0f, 0.001f, 0.42f, 2, "42%" },
        { curveParamFactory ("Curve", "curve", ParamHints {}),
          "curve", "Curve", 0.0f, 1.0f, 0.001f, 0.5f, 0, "Linear" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = *c.param;
        const juce::AudioProcessorParameter& asHostSeesIt = p;
        EXPECT_EQ (p.getParameterID(), juce::String (c.id));
        EXPECT_EQ (p.getName (100), juce::String (c.name));
        EXPECT_EQ (p.getVersionHint(), c.versionHint);
        EXPECT_FLOAT_EQ (p.range.start, c.min);
        EXPECT_FLOAT_EQ (p.range.end, c.max);
        EXPECT_FLOAT_EQ (p.range.interval, c.interval);
        EXPECT_FLOAT_EQ (p.range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p.get(), c.defaultValue);
        // The base class reports the default as a normalised value, so it is mapped back first: a
        // cutoff of 70 in the range 0 to 140 is 0.5 there.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (asHostSeesIt.getDefaultValue()), c.defaultValue);
        EXPECT_TRUE (p.getLabel().isEmpty());
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.defaultText));
    }

    // The host's text for a value goes through the same rule as the table above.
    const auto cutoff = filterCutoffParamFactory ("filter_cutoff", "Global Filter Cutoff", 0.0f, 140.0f, 70.0f);
    const juce::AudioProcessorParameter& host = *cutoff;
    // getText takes a normalised value: 1.0 stands for 140, which the scale limits to 22 kHz.
    EXPECT_EQ (host.getText (1.0f, 100), juce::String ("22.0kHz"));
    EXPECT_EQ (host.getText (0.0f, 100), juce::String ("20Hz"));
}

TEST (HashString, MultiplyThenXor)
{
    using qlw::Utils::hashString;

    EXPECT_EQ (hashString (""), 0);
    EXPECT_EQ (hashString ("a"), 97);
    // The hash starts at 0, and each character multiplies it by 31 before being XORed in: 97 * 31
    // = 3007, and 3007 ^ 98 = 3037.
    EXPECT_EQ (hashString ("ab"), (97 * 31) ^ 98);
    EXPECT_EQ (hashString ("ab"), 3037);
    EXPECT_EQ (hashString ("abc"), (3037 * 31) ^ 99);

    // Code points, not UTF-8 bytes: one character above ASCII hashes to its own value.
    EXPECT_EQ (hashString (juce::String::charToString ((juce::juce_wchar) 0xe9)), 0xe9);
    EXPECT_EQ (hashString (juce::String::charToString ((juce::juce_wchar) 0x1f600)), 0x1f600);

    // Long texts wrap around in 64 bits instead of saturating or trapping.
    const juce::String longText = juce::String::repeatedString ("z", 64);
    // Computed unsigned, where overflow is defined to wrap, and converted to the signed result
    // type just for the comparison.
    juce::uint64 expected = 0;
    for (int i = 0; i < 64; ++i)
        expected = (expected * 31u) ^ (juce::uint64) 'z';
    EXPECT_EQ (hashString (longText), (juce::int64) expected);
    // The multiplication makes the order count: "ab" gives 3037, "ba" 3007.
    EXPECT_NE (hashString ("ab"), hashString ("ba"));
}

TEST (DataFolders, BelowHomeAndNotCreated)
{
    const auto* home = std::getenv ("HOME");
    // Stops the test when HOME is unset, as the folder comparison below is built from it.
    ASSERT_NE (home, nullptr);
    const juce::File homeFolder (home);

    const auto maker = qlw::Utils::getMakerDataFolder();
    const auto product = qlw::Utils::getProductDataFolder();

    EXPECT_EQ (maker.getFileName(), juce::String ("quorlane"));
    EXPECT_EQ (maker.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    EXPECT_TRUE (maker.isAChildOf (homeFolder)) << maker.getFullPathName();
    EXPECT_EQ (product, maker.getChildFile ("vexmore"));

    // Asking for the paths must not create them. This also fails where either folder already
    // exists for another reason, such as an earlier run of the plugin.
    EXPECT_FALSE (maker.exists());
    EXPECT_FALSE (product.exists());
}

TEST (TextWidths, IntegerWidthRoundsUp)
{
    // Keeps JUCE's GUI side initialised while fonts are measured; declared before the font so that
    // it outlives it.
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::Font font (14.0f);

    EXPECT_EQ (qlw::Utils::getTextWidthInt ({}, font), 0);
    EXPECT_FLOAT_EQ (qlw::Utils::getTextWidth ({}, font), 0.0f);

    const auto width = qlw::Utils::getTextWidth ("Macros", font);
    EXPECT_GT (width, 0.0f);
    // Rounding up means that a box of this width is never narrower than its text: 41.2 would
    // become 42.
    EXPECT_EQ (qlw::Utils::getTextWidthInt ("Macros", font), (int) std::ceil (width));
    EXPECT_GT (qlw::Utils::getTextWidth ("Macros Macros", font), width);
}
