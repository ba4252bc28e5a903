#include "qlw/uikit/ResizedImageCache.h"

#include <gtest/gtest.h>

namespace
{
using Cache = qlw::UIKit::ResizedImageCache;

juce::Image filled (juce::Colour colour, int size = 200)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Two copies of a juce::Image share pixels; a fresh resize makes new ones.
const void* pixelsOf (const juce::Image& image)
{
    return image.getPixelData();
}
} // namespace

TEST (ResizedImageCache, OneEntryPerNameAndSize)
{
    Cache cache;
    const auto dark = filled (juce::Colours::darkgrey), light = filled (juce::Colours::lightgrey);

    auto& first = cache.getImage (dark, "smallknob", 120, 120);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 120, 120));
    EXPECT_EQ (first.getPixelAt (60, 60), juce::Colours::darkgrey);

    // Another knob of the same kind and size: the stored picture, not a new resize.
    EXPECT_EQ (pixelsOf (cache.getImage (dark, "smallknob", 120, 120)), pixelsOf (first));
    EXPECT_EQ (&cache.getImage (dark, "smallknob", 120, 120), &first);

    struct Case
    {
        const char* what;
        const juce::Image& source;
        const char* name;
        int width, height;
        juce::Colour expected;
    };
    const Case others[] {
        { "another size", dark, "smallknob", 80, 80, juce::Colours::darkgrey },
        { "width and height apart", dark, "smallknob", 120, 80, juce::Colours::darkgrey },
        { "the light body", light, "lightsmallknob", 120, 120, juce::Colours::lightgrey },
        { "another knob", dark, "bigknob", 120, 120, juce::Colours::darkgrey },
    };
    for (auto& c : others)
    {
        auto& other = cache.getImage (c.source, c.name, c.width, c.height);
        EXPECT_NE (pixelsOf (other), pixelsOf (first)) << c.what;
        EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.what;
        EXPECT_EQ (other.getPixelAt (c.width / 2, c.height / 2), c.expected) << c.what;
    }

    // The stored picture is served whatever source comes with a known key.
    EXPECT_EQ (cache.getImage (light, "smallknob", 120, 120).getPixelAt (0, 0), juce::Colours::darkgrey);
    EXPECT_EQ (cache.getImage (dark, "lightsmallknob", 120, 120).getPixelAt (0, 0), juce::Colours::lightgrey);
}

TEST (ResizedImageCache, ClearMakesTheNextRequestResizeAgain)
{
    Cache cache;
    const auto* before = pixelsOf (cache.getImage (filled (juce::Colours::red), "bgImageComplex", 666, 666));

    cache.clear();

    // A new skin's background under the same name.
    auto& after = cache.getImage (filled (juce::Colours::blue), "bgImageComplex", 666, 666);
    EXPECT_NE (pixelsOf (after), before);
    EXPECT_EQ (after.getPixelAt (333, 333), juce::Colours::blue);
}

TEST (ResizedImageCache, CollidingKeysKeepTheirOwnPictures)
{
    // "Aa" and "BB" have the same string hash, and so do the keys built on them.
    ASSERT_EQ (juce::String ("Aa:10:10").hashCode(), juce::String ("BB:10:10").hashCode());

    Cache cache;
    auto& aa = cache.getImage (filled (juce::Colours::red), "Aa", 10, 10);
    auto& bb = cache.getImage (filled (juce::Colours::green), "BB", 10, 10);
    EXPECT_EQ (aa.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_EQ (bb.getPixelAt (5, 5), juce::Colours::green);
    EXPECT_EQ (&cache.getImage ({}, "Aa", 10, 10), &aa) << "the first entry stays where it was";
}

TEST (ResizedImageCache, EmptySourceGivesAnEmptyEntryUntilCleared)
{
    Cache cache;
    EXPECT_FALSE (cache.getImage ({}, "metalknob", 50, 50).isValid());
    EXPECT_FALSE (cache.getImage (filled (juce::Colours::white), "metalknob", 50, 50).isValid());
    cache.clear();
    EXPECT_TRUE (cache.getImage (filled (juce::Colours::white), "metalknob", 50, 50).isValid());
    EXPECT_FALSE (cache.getImage (filled (juce::Colours::white), "metalknob", 0, 50).isValid());
}

TEST (ResizedImageCache, IsSharedByEveryHolderAndGoesWithTheLast)
{
    const auto source = filled (juce::Colours::orange);
    juce::Image stored; // keeps the old pixels alive, so their address cannot come back
    {
        juce::SharedResourcePointer<Cache> knob, editor;
        stored = knob->getImage (source, "bigknob", 77, 77);
        EXPECT_EQ (pixelsOf (editor->getImage (source, "bigknob", 77, 77)), pixelsOf (stored));
    }

    // The last holder went: a later one starts empty and resizes again.
    juce::SharedResourcePointer<Cache> later;
    EXPECT_NE (pixelsOf (later->getImage (source, "bigknob", 77, 77)), pixelsOf (stored));
}
