// Every input that once made a loader misbehave (tests/fuzz/regressions/) and
// every seed document (tests/fuzz/corpus/), replayed through the fuzz targets'
// own checks, so a finding stays fixed without a fuzzer: all of them under the
// sanitizers but the round trip's seeds of a megabyte and more, which
// document_limits_test replays in the release tree.

#include "tests/common/FuzzInputs.h"
#include "tests/fuzz/ContentPackChecks.h"
#include "tests/fuzz/FuzzChecks.h"
#include "tests/fuzz/RoundTripChecks.h"
#include "tests/fuzz/SampleFileChecks.h"
#include "tests/fuzz/SkinPictureChecks.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using vxmtest::bytesOf;
using vxmtest::expectEveryInputPasses;
using vxmtest::fuzzFolder;
using vxmtest::nameOf;

class FuzzRegressionTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

//==============================================================================
TEST_F (FuzzRegressionTest, HostStatesChangeNothingOrLoadBackToThemselves)
{
    vxmfuzz::ProcessorRig rig;
    expectEveryInputPasses ("host_state", 3, [&] (const juce::MemoryBlock& bytes)
                            { return rig.checkHostState (bytes.getData(), bytes.getSize()); });
}

TEST_F (FuzzRegressionTest, PresetFilesChangeNothingOrKeepTheMasterGain)
{
    vxmfuzz::ProcessorRig rig;
    expectEveryInputPasses ("preset_file", 4, [&] (const juce::MemoryBlock& bytes)
                            { return rig.checkPresetFile (bytes.getData(), bytes.getSize()); });
}

TEST_F (FuzzRegressionTest, WhatTheInstrumentSavesOfAnAcceptedDocumentLoadsToTheSameDocument)
{
    vxmfuzz::RoundTripRig rig;
    expectEveryInputPasses ("round_trip", 4, [&] (const juce::MemoryBlock& bytes) { return rig.check (bytes.getData(), bytes.getSize()); },
                            vxmtest::Inputs::everyButTheLargeSeeds);
}

TEST_F (FuzzRegressionTest, LayoutsParseAndPlaceComponents)
{
    expectEveryInputPasses ("layout", 3, [] (const juce::MemoryBlock& bytes)
                            { return vxmfuzz::checkLayout (bytes.getData(), bytes.getSize()); });
}

TEST_F (FuzzRegressionTest, ContentPacksInstallWholeOrChangeNothing)
{
    vxmfuzz::ContentPackRig rig;
    expectEveryInputPasses ("content_pack", 10, [&] (const juce::MemoryBlock& bytes)
                            { return rig.checkPack (bytes.getData(), bytes.getSize()); });
}

TEST_F (FuzzRegressionTest, SampleFilesAreRefusedWithAReasonOrReadWithinWhatTheyCarry)
{
    expectEveryInputPasses ("sample_file", 10, [] (const juce::MemoryBlock& bytes)
                            { return vxmfuzz::checkSampleFile (bytes.getData(), bytes.getSize()); });
}

TEST_F (FuzzRegressionTest, SkinPicturesAreRefusedWithAReasonOrDecodeAtTheirHeadersSize)
{
    expectEveryInputPasses ("skin_picture", 12, [] (const juce::MemoryBlock& bytes)
                            { return vxmfuzz::checkSkinPicture (bytes.getData(), bytes.getSize()); });
}

//==============================================================================
// Seeds that no longer load would leave the fuzzers trying refusals only.
TEST_F (FuzzRegressionTest, SeedDocumentsAreReadDocuments)
{
    VexmoreAudioProcessor processor;

    // Seeds named "not-utf8-" are documents of ours with bytes that are no
    // UTF-8 in one of their texts, refused as such; every other seed loads.
    for (const auto& file : fuzzFolder.getChildFile ("corpus/host_state").findChildFiles (juce::File::findFiles, false))
    {
        const auto bytes = bytesOf (file);
        const auto refused = file.getFileName().startsWith ("not-utf8-");
        EXPECT_EQ (processor.restoreHostState (bytes.getData(), (int) bytes.getSize()), ! refused) << nameOf (file);
        EXPECT_EQ (processor.getLastLoadProblem(), refused ? "The saved state is not UTF-8 text." : "") << nameOf (file);
        if (! refused)
            EXPECT_TRUE (vxmfuzz::isReadableState (bytes.getData(), bytes.getSize())) << nameOf (file);
    }

    for (auto* target : { "corpus/preset_file", "corpus/round_trip" })
    {
        for (const auto& file : fuzzFolder.getChildFile (target).findChildFiles (juce::File::findFiles, false))
        {
            const auto refused = file.getFileName().startsWith ("not-utf8-");
            EXPECT_EQ (processor.loadPresetFile (file), ! refused) << nameOf (file) << ": " << processor.getLastLoadProblem();
            EXPECT_EQ (processor.getLastLoadProblem(), refused ? "The preset is not UTF-8 text." : "") << nameOf (file);
        }
    }

    // Skin pictures named "refused-" are the damaged shapes; every other one decodes.
    for (const auto& file : fuzzFolder.getChildFile ("corpus/skin_picture").findChildFiles (juce::File::findFiles, false))
    {
        const auto bytes = bytesOf (file);
        const auto decoded = qlw::SkinPicture::load (bytes.getData(), bytes.getSize()).isValid();
        EXPECT_EQ (decoded, ! file.getFileName().startsWith ("refused-")) << nameOf (file);
    }

    // The default skin's layout is a seed as it is built in.
    const auto defaultLayout = fuzzFolder.getChildFile ("corpus/layout/default.data");
    EXPECT_EQ (defaultLayout.loadFileAsString(), juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize));
}

TEST_F (FuzzRegressionTest, PresetsWithoutOrWithStrayGainKeepTheMasterGain)
{
    VexmoreAudioProcessor processor;
    vxmfuzz::buildExampleDocument (processor);
    auto* gain = processor.getParameterState().getParameter ("gain");
    gain->setValueNotifyingHost (0.4f);

    for (const auto* name : { "no-gain.xml", "gain-on-other-element.xml" })
    {
        const auto file = fuzzFolder.getChildFile ("regressions/preset_file").getChildFile (name);
        ASSERT_TRUE (processor.loadPresetFile (file)) << name;
        EXPECT_NEAR (gain->getValue(), 0.4f, 1.0e-6f) << name;
    }
}

TEST_F (FuzzRegressionTest, MalformedDocumentsAreRefused)
{
    VexmoreAudioProcessor processor;
    vxmfuzz::buildExampleDocument (processor);
    const auto before = processor.getStateAsText();
    const auto beforeState = vxmfuzz::stateBytes (processor);

    // Well-formed but for one attribute written twice; which one counts would
    // depend on who reads it.
    const auto text = before.replace ("<PARAM id=\"plate_lowpass\" value=\"16000.0\"/>",
                                      "<PARAM id=\"plate_lowpass\" value=\"16000.0\" value=\"0.0\"/>");
    ASSERT_NE (text, before);
    EXPECT_FALSE (processor.loadPresetText (text, true));
    EXPECT_EQ (processor.getStateAsText(), before);

    const auto repeated = bytesOf (fuzzFolder.getChildFile ("regressions/host_state/repeated-attribute.state"));
    processor.setStateInformation (repeated.getData(), (int) repeated.getSize());
    EXPECT_EQ (processor.getStateAsText(), before);

    // A host state of ours, but for bytes that are no UTF-8.
    auto corrupt = beforeState;
    auto* bytes = static_cast<char*> (corrupt.getData());
    const juce::String name ("Drive");
    auto* at = std::search (bytes, bytes + corrupt.getSize(), name.toRawUTF8(), name.toRawUTF8() + name.length());
    ASSERT_NE (at, bytes + corrupt.getSize());
    at[2] = (char) 0xc3; // starts a two-byte sequence that "v" does not go on with
    processor.setMacroName (0, "Changed");
    processor.setStateInformation (corrupt.getData(), (int) corrupt.getSize());
    EXPECT_EQ (processor.getMacroName (0), "Changed");

    // A host state of ours whose length field is below zero, and no zero byte
    // after its text: it holds no text, and nothing reads past its end (the
    // check once read on to a zero byte somewhere beyond).
    const auto* state = static_cast<const char*> (beforeState.getData());
    ASSERT_EQ (state[beforeState.getSize() - 1], 0);
    const auto unchanged = processor.getStateAsText();
    for (const juce::uint32 length : { 0xffffffffu, 0x80000000u, 0xfffffff0u })
    {
        std::vector<char> negative (state, state + beforeState.getSize() - 1);
        for (int i = 0; i < 4; ++i)
            negative[(size_t) (4 + i)] = (char) (length >> (8 * i));

        EXPECT_FALSE (vxmfuzz::isReadableState (negative.data(), negative.size())) << length;
        processor.setStateInformation (negative.data(), (int) negative.size());
        EXPECT_EQ (processor.getLastLoadProblem(), "The saved state is empty.") << length;
        EXPECT_EQ (processor.getStateAsText(), unchanged) << length;
    }
}

TEST_F (FuzzRegressionTest, OutOfRangeLayoutValuesStillPlaceComponents)
{
    qlw::LayoutHelper layout;
    layout.parse (fuzzFolder.getChildFile ("regressions/layout/out-of-range.data").loadFileAsString());

    juce::Component editor, child;
    editor.setSize (1000, 700);
    editor.addChildComponent (child);

    // Not a number places at zero; the rest stops at a bound far off any screen,
    // where right and bottom edges still fit an int.
    constexpr int limit = 1 << 24;
    layout.setBoundsRelative (child, "panel");
    EXPECT_EQ (child.getX(), 0);
    EXPECT_EQ (child.getY(), 0);
    EXPECT_EQ (child.getWidth(), limit);

    layout.setBoundsRelative (child, "far");
    EXPECT_EQ (child.getPosition(), juce::Point<int> (limit, -limit));

    // Positions are clamped as they are read, so a scaled one is that bound scaled.
    constexpr int scaledBound = 2 * qlw::LayoutHelper::maxCoordinate;
    layout.setBoundsScaled (child, "huge", 2.0);
    EXPECT_EQ (child.getPosition(), juce::Point<int> (scaledBound, -scaledBound));
    EXPECT_EQ (child.getWidth(), scaledBound);
}

} // namespace
