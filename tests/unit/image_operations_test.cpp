#include "qlw/graphics/ImageOperations.h"

#include <gtest/gtest.h>

namespace
{
const juce::Image::PixelFormat allFormats[] { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel };

// Sum of every byte of every pixel: what a blur must keep.
double byteSum (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width * data.pixelStride; ++x)
            sum += data.getLinePointer (y)[x];
    return sum;
}

int channelAt (const juce::Image& image, int x, int y, int channel)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelPointer (x, y)[channel];
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

juce::Image impulse (juce::Image::PixelFormat format, int size, juce::Colour colour)
{
    juce::Image image (format, size, size, true);
    image.setPixelAt (size / 2, size / 2, colour);
    return image;
}

// Many colours and alphas, so a colour operation has something to get wrong.
juce::Image colourField()
{
    juce::Image image (juce::Image::ARGB, 36, 12, true);
    for (int x = 0; x < 36; ++x)
        for (int y = 0; y < 12; ++y)
            image.setPixelAt (x, y, juce::Colour::fromHSL ((float) x / 36.0f, (float) (y % 4) / 3.0f,
                                                           0.2f + 0.2f * (float) (y % 3), y < 6 ? 1.0f : 0.5f));
    return image;
}
} // namespace

TEST (StackBlur, ImpulseSpreadsSymmetricallyAndKeepsTheSum)
{
    for (auto format : allFormats)
        for (int radius : { 1, 2, 5, 12 })
        {
            SCOPED_TRACE (juce::String ("format ") + juce::String ((int) format) + " radius " + juce::String (radius));
            const int size = 61, centre = size / 2;
            auto image = impulse (format, size, juce::Colours::white);
            // A bright block so small radii stay above rounding.
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    image.setPixelAt (centre + dx, centre + dy, juce::Colours::white);
            const auto before = byteSum (image);

            qlw::stackBlur (image, radius);

            EXPECT_NEAR (byteSum (image), before, before * 0.02);
            EXPECT_LT (channelAt (image, centre + 2, centre + 2, 0), 255) << "the block's corner softens";
            EXPECT_GT (channelAt (image, centre + 2 + radius, centre, 0), 0) << "reaches radius pixels past the block";
            EXPECT_EQ (channelAt (image, centre + 3 + radius, centre, 0), 0) << "reaches no further";

            for (int d = 1; d <= radius + 3; ++d)
            {
                const auto right = channelAt (image, centre + d, centre, 0);
                EXPECT_EQ (right, channelAt (image, centre - d, centre, 0));
                EXPECT_EQ (right, channelAt (image, centre, centre + d, 0));
                EXPECT_EQ (right, channelAt (image, centre, centre - d, 0));
                EXPECT_EQ (channelAt (image, centre + d, centre + d, 0), channelAt (image, centre - d, centre - d, 0));
            }
        }
}

TEST (StackBlur, RadiusIsKeptWithinItsRangeAndEdgesKeepFlatAreasFlat)
{
    const auto blurred = [] (int radius)
    {
        juce::Image image (juce::Image::ARGB, 101, 101, true);
        image.clear ({ 40, 40, 21, 21 }, juce::Colours::orange);
        qlw::stackBlur (image, radius);
        return image;
    };

    EXPECT_TRUE (sameBytes (blurred (0), blurred (1)));
    EXPECT_TRUE (sameBytes (blurred (-7), blurred (1)));
    EXPECT_TRUE (sameBytes (blurred (500), blurred (40)));
    EXPECT_FALSE (sameBytes (blurred (39), blurred (40)));

    juce::Image flat (juce::Image::RGB, 17, 9, false);
    flat.clear (flat.getBounds(), juce::Colour (10, 120, 240));
    auto copy = flat.createCopy();
    qlw::stackBlur (flat, 30);
    EXPECT_TRUE (sameBytes (flat, copy)) << "a radius wider than the picture repeats its edges";

    juce::Image none;
    qlw::stackBlur (none, 5);
    EXPECT_FALSE (none.isValid());
}

TEST (HueSaturationLightness, WholeTurnsOfHueAndNeutralSettingsChangeNothing)
{
    const auto original = colourField();

    struct Case { float hue, saturation, lightness; };
    for (auto [hue, saturation, lightness] : { Case { 0, 100, 0 }, Case { 360, 100, 0 }, Case { -720, 100, 0 } })
    {
        auto image = original.createCopy();
        qlw::applyHueSaturationLightness (image, hue, saturation, lightness);
        EXPECT_TRUE (sameBytes (image, original)) << hue;
    }

    // With other settings, +360 degrees gives the same picture as 0.
    for (auto [saturation, lightness] : { std::pair { 140.0f, 10.0f }, std::pair { 50.0f, -30.0f } })
    {
        auto turned = original.createCopy(), still = original.createCopy();
        qlw::applyHueSaturationLightness (turned, 360.0f + 45.0f, saturation, lightness);
        qlw::applyHueSaturationLightness (still, 45.0f, saturation, lightness);
        EXPECT_TRUE (sameBytes (turned, still));
    }
}

TEST (HueSaturationLightness, EachSettingMovesColourTheExpectedWay)
{
    struct Case
    {
        const char* what;
        juce::Colour in;
        float hue, saturation, lightness;
        juce::Colour expected;
        int tolerance = 2;
    };

    const Case cases[] {
        { "red turned 120 is green", juce::Colour (255, 0, 0), 120, 100, 0, juce::Colour (0, 255, 0) },
        { "red turned -120 is blue", juce::Colour (255, 0, 0), -120, 100, 0, juce::Colour (0, 0, 255) },
        { "no saturation is grey", juce::Colour (200, 40, 40), 0, 0, 0, juce::Colour (120, 120, 120) },
        { "full lightness is white", juce::Colour (20, 90, 200), 0, 100, 100, juce::Colours::white },
        { "no lightness is black", juce::Colour (20, 90, 200), 0, 100, -100, juce::Colours::black },
        { "half lightness is halfway to white", juce::Colour (0, 0, 0), 0, 100, 50, juce::Colour (128, 128, 128) },
        { "alpha is kept", juce::Colour (255, 0, 0).withAlpha ((juce::uint8) 128), 120, 100, 0,
          juce::Colour (0, 255, 0).withAlpha ((juce::uint8) 128), 4 }, // premultiplied at half alpha
    };

    for (auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 2, 2, true);
        image.setPixelAt (1, 1, c.in);
        qlw::applyHueSaturationLightness (image, c.hue, c.saturation, c.lightness);
        const auto out = image.getPixelAt (1, 1);
        EXPECT_NEAR (out.getRed(), c.expected.getRed(), c.tolerance) << c.what;
        EXPECT_NEAR (out.getGreen(), c.expected.getGreen(), c.tolerance) << c.what;
        EXPECT_NEAR (out.getBlue(), c.expected.getBlue(), c.tolerance) << c.what;
        EXPECT_EQ (out.getAlpha(), c.expected.getAlpha()) << c.what;
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour()) << "transparent pixels stay transparent";
    }

    juce::Image mask (juce::Image::SingleChannel, 4, 4, true);
    mask.setPixelAt (2, 2, juce::Colours::white);
    const auto maskCopy = mask.createCopy();
    qlw::applyHueSaturationLightness (mask, 90, 0, 50);
    EXPECT_TRUE (sameBytes (mask, maskCopy));
}

TEST (ResizeHighQuality, FineCheckerboardShrinksToEvenGreyWithoutAliasing)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        juce::Image board (format, 800, 800, false);
        {
            const juce::Image::BitmapData data (board, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < 800; ++y)
                for (int x = 0; x < 800; ++x)
                    data.setPixelColour (x, y, (x + y) % 2 == 0 ? juce::Colours::white : juce::Colours::black);
        }

        const auto small = qlw::resizeHighQuality (board, 77, 77);
        ASSERT_EQ (small.getWidth(), 77);
        ASSERT_EQ (small.getHeight(), 77);
        EXPECT_EQ (small.getFormat(), format);

        double sum = 0.0;
        int worst = 0;
        for (int y = 0; y < 77; ++y)
            for (int x = 0; x < 77; ++x)
            {
                const auto level = small.getPixelAt (x, y).getGreen();
                sum += level;
                worst = std::max (worst, std::abs (level - 128));
                EXPECT_EQ (small.getPixelAt (x, y).getAlpha(), 255);
            }

        EXPECT_NEAR (sum / (77.0 * 77.0), 127.5, 2.0);
        EXPECT_LE (worst, 4) << "no pixel shows a pattern the picture does not have";
    }
}

TEST (ResizeHighQuality, KeepsFlatColourTransparencyAndOrderWhenEnlarging)
{
    juce::Image flat (juce::Image::ARGB, 300, 200, true);
    flat.clear ({ 0, 0, 300, 200 }, juce::Colour (30, 60, 90).withAlpha (0.5f));
    const auto shrunk = qlw::resizeHighQuality (flat, 37, 23);
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 36, 22 }, std::pair { 18, 11 } })
        EXPECT_EQ (shrunk.getPixelAt (x, y), flat.getPixelAt (0, 0));

    juce::Image ramp (juce::Image::SingleChannel, 8, 1, false);
    for (int x = 0; x < 8; ++x)
        ramp.setPixelAt (x, 0, juce::Colours::white.withAlpha ((juce::uint8) (x * 32)));
    const auto wide = qlw::resizeHighQuality (ramp, 40, 3);
    EXPECT_EQ (wide.getFormat(), juce::Image::SingleChannel);
    for (int x = 1; x < 40; ++x)
        EXPECT_GE (wide.getPixelAt (x, 1).getAlpha(), wide.getPixelAt (x - 1, 1).getAlpha());
    EXPECT_EQ (wide.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (39, 0).getAlpha(), 224);

    EXPECT_FALSE (qlw::resizeHighQuality ({}, 10, 10).isValid());
    EXPECT_FALSE (qlw::resizeHighQuality (flat, 0, 10).isValid());
    EXPECT_FALSE (qlw::resizeHighQuality (flat, 10, -1).isValid());
}
