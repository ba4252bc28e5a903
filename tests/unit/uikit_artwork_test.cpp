// The kit's control pictures: the committed files are what the script draws, at
// the sizes the controls scale them from, and lit and unlit states differ.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "UIKitImages.h"

namespace
{
const juce::File sourceFolder { juce::String (VEXMORE_SOURCE_DIR) };

struct Picture
{
    const char* file;
    int width, height;
};

const Picture pictures[] = {
    { "small_knob__dark.png", 361, 361 },
    { "small_knob__light.png", 361, 361 },
    { "small_knob__indicator.png", 361, 361 },
    { "large_knob__dark.png", 800, 800 },
    { "large_knob__light.png", 800, 800 },
    { "large_knob__indicator.png", 405, 405 },
    { "metal_knob__body.png", 370, 370 },
    { "metal_knob__overlay.png", 370, 370 },
    { "metal_knob__indicator.png", 370, 370 },
    { "little_light__on.png", 81, 81 },
    { "little_light__off.png", 81, 81 },
    { "switch__off__left.png", 39, 95 },
    { "switch__off__mid.png", 76, 95 },
    { "switch__off__right.png", 39, 95 },
    { "switch__vert__off__top.png", 95, 39 },
    { "switch__vert__off__mid.png", 95, 76 },
    { "switch__vert__off__bottom.png", 95, 39 },
    { "switch__knob.png", 95, 95 },
    { "push_button__normal.png", 85, 85 },
    { "push_button__pressed.png", 85, 85 },
    { "big_push_button__normal.png", 69, 69 },
    { "big_push_button__pressed.png", 69, 69 },
    { "big_push_button__enabled__normal.png", 69, 69 },
    { "big_push_button__enabled__pressed.png", 69, 69 },
    { "slider__track__hori__bottom.png", 16, 16 },
    { "slider__track__hori__mid.png", 188, 16 },
    { "slider__track__hori__top.png", 16, 16 },
    { "slider__knob__hori.png", 83, 53 },
};

juce::Image embedded (const char* file)
{
    const auto resourceName = juce::String (file).replaceCharacter ('.', '_');
    int size = 0;
    const auto* data = qlw::UIKitImages::getNamedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** Mean colour difference, 0..255, between two pictures of one size. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double total = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            total += std::abs ((int) p.getRed() - q.getRed()) + std::abs ((int) p.getGreen() - q.getGreen())
                   + std::abs ((int) p.getBlue() - q.getBlue()) + std::abs ((int) p.getAlpha() - q.getAlpha());
        }
    return total / (4.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST (UIKitArtwork, AFreshRunOfTheScriptGivesTheCommittedFilesByteForByte)
{
    juce::TemporaryFile output;
    const auto folder = output.getFile();
    ASSERT_TRUE (folder.createDirectory());

    juce::ChildProcess script;
    ASSERT_TRUE (script.start (juce::StringArray { "python3",
                                                   sourceFolder.getChildFile ("resources/make_controls.py").getFullPathName(),
                                                   folder.getFullPathName() }));
    const auto log = script.readAllProcessOutput();
    ASSERT_EQ (script.getExitCode(), 0u) << log;

    const auto committed = sourceFolder.getChildFile ("resources/UIKit");
    EXPECT_EQ (committed.getNumberOfChildFiles (juce::File::findFiles, "*.png"), (int) std::size (pictures));

    for (const auto& picture : pictures)
    {
        juce::MemoryBlock fresh, stored;
        ASSERT_TRUE (folder.getChildFile (picture.file).loadFileAsData (fresh)) << picture.file;
        ASSERT_TRUE (committed.getChildFile (picture.file).loadFileAsData (stored)) << picture.file;
        EXPECT_TRUE (fresh == stored) << picture.file << " differs from a fresh run of make_controls.py";
    }

    folder.deleteRecursively();
}

TEST (UIKitArtwork, EveryPictureIsEmbeddedWithAlphaAtItsSize)
{
    for (const auto& picture : pictures)
    {
        const auto image = embedded (picture.file);
        ASSERT_TRUE (image.isValid()) << picture.file;
        EXPECT_EQ (image.getWidth(), picture.width) << picture.file;
        EXPECT_EQ (image.getHeight(), picture.height) << picture.file;
        EXPECT_TRUE (image.hasAlphaChannel()) << picture.file;
    }
}

TEST (UIKitArtwork, TheUnlitDotIsFaintAndTheLitOneIsAmber)
{
    const auto off = embedded ("little_light__off.png");
    const auto on = embedded ("little_light__on.png");
    ASSERT_TRUE (off.isValid() && on.isValid());

    int mostAlpha = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            mostAlpha = juce::jmax (mostAlpha, (int) off.getPixelAt (x, y).getAlpha());
    EXPECT_LE (mostAlpha, 72);
    EXPECT_GT (mostAlpha, 20) << "the unlit dot must still show where a dot is";

    const auto centre = on.getPixelAt (40, 40);
    EXPECT_EQ (centre.getAlpha(), 255);
    EXPECT_GT (centre.getRed(), centre.getBlue() + 60);
    EXPECT_NEAR (centre.getHue() * 360.0f, 40.0f, 15.0f);
}

TEST (UIKitArtwork, EachPairOfStatesLooksClearlyDifferent)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "little_light__on.png", "little_light__off.png" },
        { "push_button__normal.png", "push_button__pressed.png" },
        { "big_push_button__normal.png", "big_push_button__pressed.png" },
        { "big_push_button__normal.png", "big_push_button__enabled__normal.png" },
        { "big_push_button__enabled__normal.png", "big_push_button__enabled__pressed.png" },
        { "small_knob__dark.png", "small_knob__light.png" },
        { "large_knob__dark.png", "large_knob__light.png" },
    };

    for (const auto& [first, second] : pairs)
        EXPECT_GT (meanDifference (embedded (first), embedded (second)), 2.0) << first << " / " << second;
}

TEST (UIKitArtwork, TheStretchedMiddlesAreTheSameInEveryColumn)
{
    // A middle piece is stretched along the track, so any change along it would smear.
    const auto horizontal = embedded ("switch__off__mid.png");
    const auto vertical = embedded ("switch__vert__off__mid.png");
    const auto slider = embedded ("slider__track__hori__mid.png");

    for (int y = 0; y < horizontal.getHeight(); ++y)
        for (int x = 1; x < horizontal.getWidth(); ++x)
            ASSERT_EQ (horizontal.getPixelAt (x, y).getARGB(), horizontal.getPixelAt (0, y).getARGB()) << x << "," << y;

    for (int y = 1; y < vertical.getHeight(); ++y)
        for (int x = 0; x < vertical.getWidth(); ++x)
            ASSERT_EQ (vertical.getPixelAt (x, y).getARGB(), vertical.getPixelAt (x, 0).getARGB()) << x << "," << y;

    for (int y = 0; y < slider.getHeight(); ++y)
        for (int x = 1; x < slider.getWidth(); ++x)
            ASSERT_EQ (slider.getPixelAt (x, y).getARGB(), slider.getPixelAt (0, y).getARGB()) << x << "," << y;
}
