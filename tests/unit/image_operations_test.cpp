/*
 * Checks picture operations that work on juce::Image pixels (blur, colour shift, resize) and the
 * loading of skin pictures from PNG bytes or files. The pixel tests draw small images whose
 * results can be worked out by hand, run one operation, then compare raw bytes or colours. The
 * loading tests build PNGs chunk by chunk, sound or damaged, and check the picture, the refusal
 * text and how far process-wide decode and resize counters moved. Those counters are shared by the
 * tests, so each test compares against a reading it took itself. The asynchronous tests need JUCE
 * initialised and must run the dispatch loop themselves, since callbacks arrive on the message
 * thread, which here is the test's own thread.
 */
#include "qlw/graphics/ImageOperations.h"
#include "qlw/graphics/SkinPicture.h"
#include "tests/common/PngFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{
using vxmtest::sameBytes;

const juce::Image::PixelFormat allFormats[] { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel };

// Sum of every byte of every pixel: what a blur must keep.
double byteSum (const juce::Image& image)
{
    // Reads the stored bytes, so ARGB colours count as premultiplied by alpha. The loop stops at
    // width times pixelStride because a line may be padded beyond its last pixel, and padding must
    // not enter the sum.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width * data.pixelStride; ++x)
            sum += data.getLinePointer (y)[x];
    return sum;
}

// Gives one stored byte in the image's own memory order, with no conversion to juce::Colour.
// Channel 0 exists in every format, so the blur test can use it throughout; x, y and channel must
// lie inside the image and the pixel.
int channelAt (const juce::Image& image, int x, int y, int channel)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelPointer (x, y)[channel];
}

// The image is cleared first, so everything but the middle pixel is zero. Use an odd size for a
// true centre: 61 / 2 is 30, with 30 pixels on either side.
juce::Image impulse (juce::Image::PixelFormat format, int size, juce::Colour colour)
{
    juce::Image image (format, size, size, true);
    image.setPixelAt (size / 2, size / 2, colour);
    return image;
}

// Many colours and alphas, so a colour operation has something to get wrong.
juce::Image colourField()
{
    // Each column has its own hue. Saturation repeats every 4 rows and lightness every 3, so the
    // 12 rows hold each pairing of the two once; the lower six rows are half transparent, to bring
    // premultiplied values into play.
    juce::Image image (juce::Image::ARGB, 36, 12, true);
    for (int x = 0; x < 36; ++x)
        for (int y = 0; y < 12; ++y)
            image.setPixelAt (x, y, juce::Colour::fromHSL ((float) x / 36.0f, (float) (y % 4) / 3.0f,
                                                           0.2f + 0.2f * (float) (y % 3), y < 6 ? 1.0f : 0.5f));
    return image;
}
//==============================================================================
// Skin pictures come from content packs. These PNGs are made here, whole or
// damaged in the ways a crafted or broken pack can damage them.
using vxmtest::headerOf;
using vxmtest::pngOf;
using vxmtest::zlibOf;

/** A 64 x 64 RGBA picture's rows, each with filter 0, and its pixel rule. */
juce::MemoryBlock gradientRows (int filterOfRowTen = 0)
{
    // Builds the uncompressed data of a PNG: each row is one filter byte and 64 x 4 pixel bytes,
    // so the block holds 64 x 257 = 16448 bytes. The largest gradient value is 63 x 4 = 252, so
    // the casts to a byte lose nothing.
    juce::MemoryOutputStream rows;
    for (int y = 0; y < 64; ++y)
    {
        // Only row 10 takes the caller's filter. PNG defines filters 0 to 4, so passing 9 makes
        // data that inflates properly but cannot be unfiltered.
        rows.writeByte ((char) (y == 10 ? filterOfRowTen : 0));
        for (int x = 0; x < 64; ++x)
        {
            const juce::uint8 pixel[] { (juce::uint8) (x * 4), (juce::uint8) (y * 4), 128, 255 };
            rows.write (pixel, 4);
        }
    }
    return rows.getMemoryBlock();
}

// Wraps the rows as 8-bit RGBA (depth 8, colour type 6). The header is fixed at 64 x 64, so
// replacement rows must keep that shape unless a mismatch is what the caller wants to test.
juce::MemoryBlock gradientPng (juce::MemoryBlock rows = gradientRows())
{
    return pngOf ({ { "IHDR", headerOf (64, 64, 8, 6) }, { "IDAT", zlibOf (rows.getData(), rows.getSize()) }, { "IEND", {} } });
}

// Blurs a 5 x 5 white block, which ends 2 pixels from the centre, so a blur of radius r may reach
// 2 + r pixels out and no further. At radius 12 the outermost pixel read is 30 + 15 = 45 of 61, so
// no colour touches the image's edge and the sum can be expected to hold.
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
            // The allowance of 2 percent is for rounding in the blur. For a single channel the
            // block sums to 25 x 255 = 6375, so the result may drift by about 127.
            const auto before = byteSum (image);

            qlw::stackBlur (image, radius);

            EXPECT_NEAR (byteSum (image), before, before * 0.02);
            EXPECT_LT (channelAt (image, centre + 2, centre + 2, 0), 255) << "the block's corner softens";
            EXPECT_GT (channelAt (image, centre + 2 + radius, centre, 0), 0) << "reaches radius pixels past the block";
            EXPECT_EQ (channelAt (image, centre + 3 + radius, centre, 0), 0) << "reaches no further";

            // Compares the four arms with each other, which shows that the horizontal and vertical
            // directions are treated alike, and one diagonal with its opposite. The last step,
            // radius + 3, is the first pixel beyond the blur's reach.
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

// Radii outside 1 to 40 must act as the nearest end of that range. The comparison of 39 with 40
// must differ, or an upper limit below 40 would pass unnoticed.
TEST (StackBlur, RadiusIsKeptWithinItsRangeAndEdgesKeepFlatAreasFlat)
{
    const auto blurred = [] (int radius)
    {
        juce::Image image (juce::Image::ARGB, 101, 101, true);
        // The square covers pixels 40 to 60, so at radius 40 the blur reaches from 0 to 100 and
        // just fits the 101 pixels.
        image.clear ({ 40, 40, 21, 21 }, juce::Colours::orange);
        qlw::stackBlur (image, radius);
        return image;
    };

    EXPECT_TRUE (sameBytes (blurred (0), blurred (1)));
    EXPECT_TRUE (sameBytes (blurred (-7), blurred (1)));
    EXPECT_TRUE (sameBytes (blurred (500), blurred (40)));
    EXPECT_FALSE (sameBytes (blurred (39), blurred (40)));

    // The image starts uncleared, which is fine because the next line fills all of it. Radius 30
    // is wider than both 17 and 9, so each blurred pixel depends on samples beyond the edges;
    // treating those as black would darken the flat colour.
    juce::Image flat (juce::Image::RGB, 17, 9, false);
    flat.clear (flat.getBounds(), juce::Colour (10, 120, 240));
    // A plain juce::Image copy would share its pixels with the original, so the blur would change
    // both and the comparison would prove nothing. createCopy gives separate pixels.
    auto copy = flat.createCopy();
    qlw::stackBlur (flat, 30);
    EXPECT_TRUE (sameBytes (flat, copy)) << "a radius wider than the picture repeats its edges";

    // A null image has no pixels to visit: the blur must return without touching it and leave it
    // null.
    juce::Image none;
    qlw::stackBlur (none, 5);
    EXPECT_FALSE (none.isValid());
}

// Hue is in degrees, saturation in percent with 100 as neutral, and lightness has 0 as neutral.
// The comparison is byte for byte, so even an error of one from converting to another colour model
// and back would fail.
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
        // The operation works in place, so each call needs its own copy. 360 + 45 = 405 must come
        // down to exactly 45, because the two results are compared without a tolerance.
        auto turned = original.createCopy(), still = original.createCopy();
        qlw::applyHueSaturationLightness (turned, 360.0f + 45.0f, saturation, lightness);
        qlw::applyHueSaturationLightness (still, 45.0f, saturation, lightness);
        EXPECT_TRUE (sameBytes (turned, still));
    }
}

// Each case colours one pixel of a transparent picture and compares the result with a value worked
// out by hand. Grey 120 is the HSL lightness of (200, 40, 40), (200 + 40) / 2, and black lifted
// halfway to white is 127.5, rounded to 128.
TEST (HueSaturationLightness, EachSettingMovesColourTheExpectedWay)
{
    struct Case
    {
        const char* what;
        juce::Colour in;
        float hue, saturation, lightness;
        juce::Colour expected;
        // Allows for rounding on the way through hue, saturation and lightness. The
        // half-transparent case asks for 4, because at alpha 128 one step in a stored
        // premultiplied channel is about two steps in the colour read back.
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
        // Only (1, 1) is coloured. The transparent pixel at (0, 0) shows that settings such as
        // full lightness do not write colour where alpha is zero, which would break premultiplied
        // storage.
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

    // A single-channel image has coverage but no colour, so it must come back unchanged even with
    // settings that would alter any coloured picture.
    juce::Image mask (juce::Image::SingleChannel, 4, 4, true);
    mask.setPixelAt (2, 2, juce::Colours::white);
    const auto maskCopy = mask.createCopy();
    qlw::applyHueSaturationLightness (mask, 90, 0, 50);
    EXPECT_TRUE (sameBytes (mask, maskCopy));
}

// 800 pixels shrink to 77, about 10.4 source pixels for each result pixel. Because the ratio is
// not whole, sampling too few source pixels would turn the checkerboard into visible bands instead
// of grey.
TEST (ResizeHighQuality, FineCheckerboardShrinksToEvenGreyWithoutAliasing)
{
    // SingleChannel is left out because it stores only alpha: opaque white and opaque black would
    // both become 255, and there would be no checkerboard.
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        juce::Image board (format, 800, 800, false);
        {
            // The surrounding block ends this write access before the board is read, since JUCE
            // may hand the pixels back to the image only when BitmapData is destroyed.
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
                // The mean alone could hide bands that cancel out, so the largest single deviation
                // is kept too. A limit of 4 means every pixel lies between 124 and 132.
                worst = std::max (worst, std::abs (level - 128));
                EXPECT_EQ (small.getPixelAt (x, y).getAlpha(), 255);
            }

        EXPECT_NEAR (sum / (77.0 * 77.0), 127.5, 2.0);
        EXPECT_LE (worst, 4) << "no pixel shows a pattern the picture does not have";
    }
}

// Shrinks a flat half-transparent picture, then enlarges a rising ramp, and finally passes
// unusable input: a null image, a width of 0 and a height of -1 must each give a null image.
TEST (ResizeHighQuality, KeepsFlatColourTransparencyAndOrderWhenEnlarging)
{
    juce::Image flat (juce::Image::ARGB, 300, 200, true);
    flat.clear ({ 0, 0, 300, 200 }, juce::Colour (30, 60, 90).withAlpha (0.5f));
    // Checks both far corners and the middle. The expected colour is read back from the source
    // rather than written out, because premultiplied storage may already have rounded it.
    const auto shrunk = qlw::resizeHighQuality (flat, 37, 23);
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 36, 22 }, std::pair { 18, 11 } })
        EXPECT_EQ (shrunk.getPixelAt (x, y), flat.getPixelAt (0, 0));

    // The levels rise by 32 from 0 to 7 x 32 = 224, held in alpha because that is all this format
    // stores.
    juce::Image ramp (juce::Image::SingleChannel, 8, 1, false);
    for (int x = 0; x < 8; ++x)
        ramp.setPixelAt (x, 0, juce::Colours::white.withAlpha ((juce::uint8) (x * 32)));
    const auto wide = qlw::resizeHighQuality (ramp, 40, 3);
    EXPECT_EQ (wide.getFormat(), juce::Image::SingleChannel);
    // No pixel may be lower than the one before it, so a filter that overshoots and swings back
    // would fail. The ends must stay exactly 0 and 224, which also rules out blending with
    // anything beyond the picture.
    for (int x = 1; x < 40; ++x)
        EXPECT_GE (wide.getPixelAt (x, 1).getAlpha(), wide.getPixelAt (x - 1, 1).getAlpha());
    EXPECT_EQ (wide.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (39, 0).getAlpha(), 224);

    EXPECT_FALSE (qlw::resizeHighQuality ({}, 10, 10).isValid());
    EXPECT_FALSE (qlw::resizeHighQuality (flat, 0, 10).isValid());
    EXPECT_FALSE (qlw::resizeHighQuality (flat, 10, -1).isValid());
}

// For single-channel rows, widths 1, 2 and 3 never fill a group of four channels, while width 5
// fills one and leaves one over. Both ways of rounding therefore have to agree on the same halves.
TEST (ResizeHighQuality, HalvesRoundAlikeInEveryFormatAndAtEveryPlaceInARow)
{
    // Two source pixels averaged into one: 0.5, 1.5 and 2.5 round half to even
    // (0, 2, 2), whether the destination row is rounded four channels at a time
    // or one by one.
    for (auto format : allFormats)
        for (int width : { 1, 2, 3, 5 })
        {
            // Puts the value where the format keeps it: in alpha for SingleChannel, otherwise in
            // all three colour channels with full alpha.
            const auto level = [format] (int v)
            {
                const auto byte = (juce::uint8) v;
                return format == juce::Image::SingleChannel ? juce::Colours::black.withAlpha (byte) : juce::Colour (byte, byte, byte);
            };
            juce::Image pairs (format, width * 2, 1, false);
            for (int x = 0; x < width; ++x)
            {
                // Source pixels pair up as (0, 1), (1, 2) and (2, 3), then repeat, which gives the
                // averages 0.5, 1.5 and 2.5 in turn.
                pairs.setPixelAt (2 * x, 0, level (x % 3));
                pairs.setPixelAt (2 * x + 1, 0, level (x % 3 + 1));
            }

            const auto halved = qlw::resizeHighQuality (pairs, width, 1);
            const auto channels = juce::Image::BitmapData (halved, juce::Image::BitmapData::readOnly).pixelStride;
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < channels; ++channel)
                {
                    // In ARGB the alpha byte averages two opaque pixels, so it must stay 255 while
                    // the colour bytes show the rounding.
                    const auto opaqueAlpha = format == juce::Image::ARGB && channel == juce::PixelARGB::indexA;
                    EXPECT_EQ (channelAt (halved, x, 0, channel), opaqueAlpha ? 255 : x % 3 == 0 ? 0 : 2)
                        << "format " << (int) format << ", width " << width << ", pixel " << x << ", channel " << channel;
                }
        }
}

// Covers three kinds of sound file: a hand-built one, one from JUCE's writer, and an interlaced
// one with an empty pass.
TEST (SkinPicture, ASoundPngDecodesAsLibpngWouldDecodeIt)
{
    // The two calls build identical bytes in separate temporaries, and both temporaries last until
    // load returns.
    const auto image = qlw::SkinPicture::load (gradientPng().getData(), gradientPng().getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (64, 64));
    // Follows the rule in gradientRows: x = 5 gives 5 x 4 = 20 and y = 7 gives 7 x 4 = 28.
    EXPECT_EQ (image.getPixelAt (5, 7), juce::Colour ((juce::uint8) 20, (juce::uint8) 28, (juce::uint8) 128));

    // JUCE's own writer, several IDAT chunks and ancillary chunks.
    juce::Image drawn (juce::Image::ARGB, 300, 200, true);
    // The Graphics object is a temporary, so drawing has ended before the image is encoded.
    juce::Graphics (drawn).fillAll (juce::Colours::darkred);
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (drawn, written);
    const auto copy = qlw::SkinPicture::load (written.getData(), written.getDataSize());
    ASSERT_TRUE (copy.isValid());
    // The last pixel is checked because it depends on all the image data having been read.
    EXPECT_EQ (copy.getPixelAt (299, 199), juce::Colours::darkred);

    // An interlaced 5 x 3 grey picture: its seven passes hold 1, 1, 0, 1, 3, 2 x 2 and 5 pixels.
    const juce::uint8 passes[] { 0, 10,  0, 20,  0, 30,  0, 40, 50, 60,  0, 70, 80,  0, 90, 100,
                                 0, 110, 120, 130, 140, 150 };
    // The data is 22 bytes: 15 pixels and one filter byte for each of the 7 rows in the passes.
    // The empty third pass contributes nothing, not even a filter byte, so a reader that expects
    // one there would go out of step from pass 4 on.
    const auto zlib = zlibOf (passes, sizeof (passes));
    // Colour type 0 is grey, and the final 1 selects interlacing.
    const auto interlaced = pngOf ({ { "IHDR", headerOf (5, 3, 8, 0, 1) }, { "IDAT", zlib }, { "IEND", {} } });
    const auto grey = qlw::SkinPicture::load (interlaced.getData(), interlaced.getSize());
    ASSERT_TRUE (grey.isValid());
    EXPECT_EQ (grey.getPixelAt (0, 0).getRed(), 10);  // pass 1
    EXPECT_EQ (grey.getPixelAt (4, 0).getRed(), 20);  // pass 2
    EXPECT_EQ (grey.getPixelAt (2, 0).getRed(), 30);  // pass 4
    EXPECT_EQ (grey.getPixelAt (4, 2).getRed(), 60);  // pass 5
    EXPECT_EQ (grey.getPixelAt (3, 2).getRed(), 100); // pass 6
    EXPECT_EQ (grey.getPixelAt (4, 1).getRed(), 150); // pass 7
}

// Each damaged file must give a null image and the reason listed for it. Damage to the structure
// shares one general text, while a size beyond the limit is reported with its numbers.
TEST (SkinPicture, DamagedPngsAreRefusedWithoutReachingLibpng)
{
    // Offsets into this file are used below. The signature takes 8 bytes and the header chunk 25
    // (length 4, type 4, data 13, checksum 4), so byte 30 lies in the header's checksum and byte
    // 33 is the high byte of the image data's length. Setting that byte to 0x7f claims over two
    // thousand million bytes. The last 12 bytes are the empty end chunk.
    const auto whole = gradientPng();
    const auto rows = gradientRows();
    const auto zlib = zlibOf (rows.getData(), rows.getSize());
    // Copies the first size bytes, leaving the source whole for the other cases. The size must not
    // exceed the block's own.
    const auto cut = [] (const juce::MemoryBlock& block, size_t size) { return juce::MemoryBlock (block.getData(), size); };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* reason = "not a sound PNG picture";
    };

    // Cutting zlib before pngOf wraps it gives a chunk whose length and checksum are right around
    // incomplete data, unlike cutting the finished file. A width of 0 gets the general text, not
    // the size text, and the last entry passes an empty block.
    const Case cases[] {
        // Cut after the header and the first row's worth of data.
        { "cut after its first row", cut (whole, 8 + 25 + 8 + 64 * 4 + 1) },
        { "cut before its end chunk", cut (whole, whole.getSize() - 12) },
        { "image data cut after its first row, chunks sound",
          pngOf ({ { "IHDR", headerOf (64, 64, 8, 6) }, { "IDAT", cut (zlib, 40) }, { "IEND", {} } }) },
        { "a row with filter 9", gradientPng (gradientRows (9)) },
        { "a wrong checksum", [&] { auto b = whole; static_cast<char*> (b.getData())[30] ^= 1; return b; }() },
        { "width 2^31 - 1", pngOf ({ { "IHDR", headerOf (0x7fffffff, 64, 8, 6) }, { "IDAT", zlib }, { "IEND", {} } }),
          "2147483647 x 64, larger than a skin can use (2048 x 2048)" },
        { "height 100000", pngOf ({ { "IHDR", headerOf (1, 100000, 8, 6) }, { "IDAT", zlib }, { "IEND", {} } }),
          "1 x 100000, larger than a skin can use (2048 x 2048)" },
        { "width 0", pngOf ({ { "IHDR", headerOf (0, 64, 8, 6) }, { "IDAT", zlib }, { "IEND", {} } }) },
        { "bit depth 7", pngOf ({ { "IHDR", headerOf (64, 64, 7, 6) }, { "IDAT", zlib }, { "IEND", {} } }) },
        { "a palette picture without a palette",
          pngOf ({ { "IHDR", headerOf (64, 64, 8, 3) }, { "IDAT", zlib }, { "IEND", {} } }) },
        { "an unknown critical chunk",
          pngOf ({ { "IHDR", headerOf (64, 64, 8, 6) }, { "ZZZZ", {} }, { "IDAT", zlib }, { "IEND", {} } }) },
        { "no header first", pngOf ({ { "IDAT", zlib }, { "IHDR", headerOf (64, 64, 8, 6) }, { "IEND", {} } }) },
        { "a chunk longer than the file", [&] { auto b = cut (whole, whole.getSize()); static_cast<juce::uint8*> (b.getData())[33] = 0x7f; return b; }() },
        { "not a PNG", juce::MemoryBlock ("GIF89a", 6) },
        { "nothing", {} },
    };

    // Each says why, as a picture past the size limits does.
    for (const auto& c : cases)
    {
        // A fresh string for each case, so a reason left by the previous one cannot satisfy the
        // check.
        juce::String why;
        EXPECT_FALSE (qlw::SkinPicture::load (c.bytes.getData(), c.bytes.getSize(), &why).isValid()) << c.name;
        EXPECT_EQ (why, juce::String (c.reason)) << c.name;
    }
}

TEST (SkinPicture, APictureLargerOrCostlierThanASkinCanUseIsRefusedByItsHeaderAlone)
{
    // A refused header comes with the image data of a 64 x 64 picture: its
    // claim is refused before anything is inflated, with the reason a musician
    // is shown. An accepted one is a whole picture of its size, made here,
    // and decodes: the pairs sit just inside and just outside the bounds.
    const auto rows = gradientRows();
    // This data fits only a 64 x 64 header. Behind any larger header it is too short, which does
    // not matter when the header alone is refused.
    const auto zlib = zlibOf (rows.getData(), rows.getSize());

    // The cases fit one bound: no side over 2048, and at most 16 MiB of raw pixel bytes, counted
    // one and a half times when interlaced. At 8 bytes a pixel, 2048 x 1024 is exactly 16 MiB and
    // passes, while 1025 rows do not. Interlaced at 4 bytes, 1365 rows count as 16773120 and pass,
    // but 1366 count as 16785408, over the 16777216 allowed.
    const struct
    {
        int width, height, depth, colourType, interlace;
        // An empty reason marks a picture that must be accepted; the loop derives its other
        // expectations from that.
        const char* reason;
    } cases[] {
        { 4096, 4096, 8, 6, 0, "4096 x 4096, larger than a skin can use (2048 x 2048)" },
        { 2048, 2049, 8, 6, 0, "2048 x 2049, larger than a skin can use (2048 x 2048)" },
        { 8192, 512, 8, 6, 0, "8192 x 512, larger than a skin can use (2048 x 2048)" },
        { 2049, 1, 1, 0, 0, "2049 x 1, larger than a skin can use (2048 x 2048)" },
        { 2048, 2048, 16, 6, 0, "2048 x 2048, too slow to decode at 16 bits" },
        { 2048, 2048, 8, 6, 1, "2048 x 2048, too slow to decode interlaced" },
        { 2048, 2048, 16, 6, 1, "2048 x 2048, too slow to decode at 16 bits and interlaced" },
        { 2048, 2048, 16, 2, 0, "2048 x 2048, too slow to decode at 16 bits" },
        { 2048, 1025, 16, 6, 0, "2048 x 1025, too slow to decode at 16 bits" },
        { 2048, 1366, 8, 6, 1, "2048 x 1366, too slow to decode interlaced" },
        { 2048, 1366, 16, 4, 1, "2048 x 1366, too slow to decode at 16 bits and interlaced" },
        { 2048, 1200, 16, 6, 1, "2048 x 1200, too slow to decode at 16 bits and interlaced" },
        { 64, 64, 8, 6, 0, "" },
        // The largest of their kinds, each exactly at the bound or just inside it.
        { 2048, 2048, 8, 6, 0, "" },
        { 2048, 2048, 16, 4, 0, "" },
        { 2048, 1024, 16, 6, 0, "" },
        { 2048, 1365, 8, 6, 1, "" },
        { 2048, 2048, 8, 0, 1, "" },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.width) + " x " + juce::String (c.height) + ", " + juce::String (c.depth)
                          + "-bit, colour type " + juce::String (c.colourType) + (c.interlace != 0 ? ", interlaced" : "");
        SCOPED_TRACE (name);
        const auto accepted = juce::String (c.reason).isEmpty();
        // The accepted 64 x 64 case can use the shared data, since its header matches. Larger
        // accepted pictures need image data of their own size, or they would be refused as
        // incomplete.
        const auto png = accepted && c.width > 64
                             ? vxmtest::picturePngOf (c.width, c.height, c.depth, c.colourType, c.interlace != 0)
                             : pngOf ({ { "IHDR", headerOf ((juce::uint32) c.width, (juce::uint32) c.height, c.depth,
                                                            c.colourType, c.interlace) },
                                        { "IDAT", zlib }, { "IEND", {} } });
        juce::String why;
        const auto decodes = qlw::SkinPicture::getNumDecodes();
        const auto image = qlw::SkinPicture::load (png.getData(), png.getSize(), &why);
        EXPECT_EQ (why, juce::String (c.reason));
        EXPECT_EQ (image.getBounds(), accepted ? juce::Rectangle<int> (c.width, c.height) : juce::Rectangle<int>());
        // The difference must be exactly one decode for an accepted picture and none for a refused
        // one, which shows that refusal comes before decoding.
        EXPECT_EQ (qlw::SkinPicture::getNumDecodes() - decodes, accepted ? 1 : 0);
    }
}

// Small, refused and missing files must be answered within the call, with pending false and no
// callback. A large file sets pending and answers later through the callback.
TEST (SkinPicture, ALargePictureIsDecodedOffTheMessageThreadAndASmallOneAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // These are only names until something is written to them. The missing one is never written,
    // so no such file exists when it is asked for.
    const juce::TemporaryFile small (".png"), large (".png"), refused (".png"), missing (".png");
    ASSERT_TRUE (small.getFile().replaceWithData (gradientPng().getData(), gradientPng().getSize()));
    const auto largePng = vxmtest::picturePngOf (1024, 1024, 8, 6, false);
    ASSERT_TRUE (large.getFile().replaceWithData (largePng.getData(), largePng.getSize()));
    // Refused by its header, whatever its file holds after it.
    const auto refusedPng = pngOf ({ { "IHDR", headerOf (2048, 2048, 16, 6) },
                                     { "tEXt", juce::MemoryBlock (300 * 1024, true) },
                                     { "IDAT", zlibOf (gradientRows().getData(), gradientRows().getSize()) },
                                     { "IEND", {} } });
    // The 300 KiB text chunk is there to push the file past the quick limit, so its size alone
    // would not let it be handled at once. If the limit is raised above this size, the chunk must
    // grow too.
    ASSERT_GT ((juce::int64) refusedPng.getSize(), qlw::SkinPicture::maxQuickFileBytes);
    ASSERT_TRUE (refused.getFile().replaceWithData (refusedPng.getData(), refusedPng.getSize()));

    using Picture = qlw::SkinPicture;
    // A plain int is enough because the callbacks run on the message thread, which is this thread
    // while it runs the dispatch loop.
    int calls = 0;
    const auto count = [&calls] { ++calls; };

    const struct
    {
        // Held by reference, since a TemporaryFile cannot be copied. The files are declared
        // earlier and outlive the table.
        const juce::TemporaryFile& file;
        juce::Rectangle<int> bounds;
        juce::String why;
    } atOnce[] {
        { small, { 64, 64 }, {} },
        { refused, {}, refused.getFile().getFileName() + " is 2048 x 2048, too slow to decode at 16 bits" },
        { missing, {}, {} },
    };

    for (const auto& c : atOnce)
    {
        SCOPED_TRACE (c.file.getFile().getFileName());
        juce::String why;
        // Starts as true so that the check below proves the call cleared it.
        bool pending = true;
        EXPECT_EQ (Picture::loadOrDecodeLater (c.file.getFile(), &why, &pending, count).getBounds(), c.bounds);
        EXPECT_FALSE (pending);
        EXPECT_EQ (why, c.why);
    }

    // Asked for twice while it decodes: each asker hears once, on the message
    // thread, and is then given the picture at once.
    bool pending = false;
    EXPECT_FALSE (Picture::loadOrDecodeLater (large.getFile(), nullptr, &pending, count).isValid());
    EXPECT_TRUE (pending);
    // The dispatch loop has not run since the first request, so no callback can have arrived yet
    // and both requests are waiting on the same decode.
    Picture::loadOrDecodeLater (large.getFile(), nullptr, &pending, count);
    EXPECT_TRUE (pending);

    // Two minutes is only a limit against hanging. The loop normally ends as soon as both
    // callbacks have arrived, and they can arrive only while messages are dispatched.
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (calls < 2 && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (calls, 2);

    juce::String why;
    EXPECT_EQ (Picture::loadOrDecodeLater (large.getFile(), &why, &pending, count).getBounds(), juce::Rectangle<int> (1024, 1024));
    EXPECT_FALSE (pending);
    EXPECT_TRUE (why.isEmpty());
    // Gives a stray callback time to arrive before the count is checked again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (calls, 2) << "no call for a picture given at once";
}

// The editor draws a large picture at the window's size: the resize, the
// costliest part after decoding, runs on the decoding thread too, once per
// picture and size, and the message thread is handed the resized picture.
TEST (SkinPicture, ALargePictureIsResizedOffTheMessageThreadOncePerSize)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::TemporaryFile small (".png"), large (".png");
    ASSERT_TRUE (small.getFile().replaceWithData (gradientPng().getData(), gradientPng().getSize()));
    const auto largePng = vxmtest::picturePngOf (1024, 768, 8, 6, false, 7);
    ASSERT_TRUE (large.getFile().replaceWithData (largePng.getData(), largePng.getSize()));

    using Picture = qlw::SkinPicture;
    int calls = 0;
    const auto count = [&calls] { ++calls; };
    // Dispatches messages until n callbacks in total have come, or two minutes pass. It returns
    // the real total, so the caller's comparison fails on too many calls as well as too few.
    const auto waitForCalls = [&calls] (int n)
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
        while (calls < n && juce::Time::getMillisecondCounter() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return calls;
    };
    // The size follows the picture's own, as the lower panel's does.
    const auto half = [] (int w, int h) { return juce::Point<int> (w / 2, h / 2); };
    // Taken before any request, so later checks show how many resizes this test alone caused on
    // the message thread.
    const auto messageResizesBefore = Picture::getNumMessageThreadResizes();

    bool pending = false;
    juce::Point<int> side;
    EXPECT_FALSE (Picture::loadResizedOrLater (large.getFile(), half, nullptr, &pending, count, &side).isValid());
    EXPECT_TRUE (pending);
    EXPECT_EQ (waitForCalls (1), 1);

    // Read once the callback has come, when the background resize is already counted. Asking again
    // must leave the number unchanged.
    const auto resizesAfterArrival = Picture::getNumResizes();
    const auto shown = Picture::loadResizedOrLater (large.getFile(), half, nullptr, &pending, count, &side);
    EXPECT_FALSE (pending);
    // side reports the picture's own size, not the 512 x 384 it was resized to.
    EXPECT_EQ (side, juce::Point<int> (1024, 768));
    ASSERT_EQ (shown.getBounds(), juce::Rectangle<int> (512, 384));
    EXPECT_EQ (Picture::getNumResizes(), resizesAfterArrival) << "resized again after it arrived";

    // The same pixels as the kit's resize of the decoded picture gives.
    const auto expected = qlw::resizeHighQuality (Picture::load (large.getFile()), 512, 384);
    // Samples both far corners and two inner points, where a shifted or differently filtered
    // resize would show.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 511, 383 }, { 200, 100 }, { 37, 301 } })
        EXPECT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;

    // A later asker, as another window or instance, is given the same picture.
    const auto again = Picture::loadResizedOrLater (large.getFile(), half, nullptr, &pending, count);
    EXPECT_FALSE (pending);
    // Comparing juce::Image objects asks whether they share the same pixel data, not whether the
    // pixels look alike, so a second equal resize would fail here.
    EXPECT_TRUE (again == shown);

    // A new size for the decoded picture (a new UI scale) is resized off the
    // message thread as well, and kept beside the first.
    const auto third = [] (int w, int h) { return juce::Point<int> (w / 3, h / 3); };
    EXPECT_FALSE (Picture::loadResizedOrLater (large.getFile(), third, nullptr, &pending, count).isValid());
    EXPECT_TRUE (pending);
    // The count runs on from the first request, so two means one new callback for the new size.
    EXPECT_EQ (waitForCalls (2), 2);
    // Whole-number division gives 1024 / 3 = 341 and 768 / 3 = 256.
    EXPECT_EQ (Picture::loadResizedOrLater (large.getFile(), third, nullptr, &pending, count).getBounds(),
               juce::Rectangle<int> (341, 256));
    // Asking for the first size again must return the very same image, so storing the second size
    // has not replaced it.
    EXPECT_TRUE (Picture::loadResizedOrLater (large.getFile(), half, nullptr, &pending, count) == shown);
    EXPECT_EQ (Picture::getNumMessageThreadResizes(), messageResizesBefore);

    // A small picture is resized at once, on the asking thread, and once.
    const auto quarter = [] (int w, int h) { return juce::Point<int> (w / 4, h / 4); };
    const auto smallShown = Picture::loadResizedOrLater (small.getFile(), quarter, nullptr, &pending, count);
    EXPECT_FALSE (pending);
    EXPECT_EQ (smallShown.getBounds(), juce::Rectangle<int> (16, 16));
    // The small picture adds one resize on this thread; asking again must give the same image and
    // leave the count there.
    EXPECT_EQ (Picture::getNumMessageThreadResizes(), messageResizesBefore + 1);
    EXPECT_TRUE (Picture::loadResizedOrLater (small.getFile(), quarter, nullptr, &pending, count) == smallShown);
    EXPECT_EQ (Picture::getNumMessageThreadResizes(), messageResizesBefore + 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (calls, 2) << "no call for a picture given at once";
}

// JUCE shuts down as the plug-in's last instance goes (here: the last
// initialiser), message manager and all, while large pictures decode. The
// decoding thread, which asks the message manager where it is and posts its
// news there, is stopped first: it finishes the picture it is on, drops the
// rest, and never touches the message manager again. JUCE can start again and
// decode again.
TEST (SkinPicture, TheLastInstanceGoingStopsTheDecodingBeforeTheMessageManagerGoes)
{
    // A TemporaryFile can be neither copied nor moved, so the vector holds pointers. It is
    // declared outside the inner block because the files are needed across the shutdown and the
    // restart.
    std::vector<std::unique_ptr<juce::TemporaryFile>> files;
    // Makes four files with different seeds: three are queued before the shutdown and the fourth
    // is kept for after the restart.
    for (int seed = 11; seed < 15; ++seed)
    {
        files.push_back (std::make_unique<juce::TemporaryFile> (".png"));
        const auto png = vxmtest::picturePngOf (1024, 1024, 8, 6, false, seed);
        ASSERT_TRUE (files.back()->getFile().replaceWithData (png.getData(), png.getSize()));
    }

    using Picture = qlw::SkinPicture;
    const auto half = [] (int w, int h) { return juce::Point<int> (w / 2, h / 2); };
    // The callbacks share ownership of this counter, so it stays valid however long a queued
    // callback lives, and being atomic it may be raised from any thread.
    const auto heard = std::make_shared<std::atomic<int>> (0);
    const auto decodesBefore = Picture::getNumDecodes();

    {
        // Leaving the block destroys the only initialiser, which shuts JUCE down while requests
        // are still queued.
        const juce::ScopedJuceInitialiser_GUI lastInstance;
        for (size_t i = 0; i < 3; ++i)
        {
            bool pending = false;
            Picture::loadResizedOrLater (files[i]->getFile(), half, nullptr, &pending, [heard] { ++*heard; });
            ASSERT_TRUE (pending);
        }

        // The thread is at work on the first picture.
        const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
        // Sleeps instead of dispatching messages, so no callback can be delivered while it waits.
        // That lets the test demand at the end that none was ever heard.
        while (Picture::getNumDecodes() == decodesBefore && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);
        ASSERT_GT (Picture::getNumDecodes(), decodesBefore);
    }

    // Two are allowed: the decode already counted, and one more that may have begun before the
    // thread was told to stop. A third would mean the queue was worked through during shutdown.
    const auto decodedByShutdown = Picture::getNumDecodes() - decodesBefore;
    EXPECT_LE (decodedByShutdown, 2) << "pictures not started were decoded";

    // Started again, the picture asked for is decoded next: nothing of the
    // jobs dropped is left before it.
    const juce::ScopedJuceInitialiser_GUI nextInstance;
    bool pending = false, known = false;
    EXPECT_FALSE (Picture::loadResizedOrLater (files[3]->getFile(), half, nullptr, &pending, [&known] { known = true; }).isValid());
    EXPECT_TRUE (pending);
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    while (! known && juce::Time::getMillisecondCounter() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (known);
    // Exactly one more decode, for the fourth file. Any job left from before the shutdown would
    // raise the number further.
    EXPECT_EQ (Picture::getNumDecodes() - decodesBefore, decodedByShutdown + 1);
    EXPECT_EQ (heard->load(), 0) << "news of a job reached a message manager started after it";
}

// Rewrites one file several times and checks that unchanged content is served from memory and
// changed content is read anew.
TEST (SkinPicture, AFileIsDecodedOnceUntilItChanges)
{
    const juce::TemporaryFile temporary (".png");
    const auto& file = temporary.getFile();
    // ASSERT_TRUE returns only from the function it stands in, and that function must return void.
    // A failed write is reported, but the test carries on.
    const auto write = [&file] (const juce::MemoryBlock& png) { ASSERT_TRUE (file.replaceWithData (png.getData(), png.getSize())); };

    write (gradientPng());
    const auto decodes = qlw::SkinPicture::getNumDecodes();
    const auto first = qlw::SkinPicture::load (file);
    const auto second = qlw::SkinPicture::load (file);
    ASSERT_TRUE (first.isValid());
    // Equal pointers show that both callers hold the same pixel data, which equal pixels alone
    // would not.
    EXPECT_EQ (first.getPixelData(), second.getPixelData()) << "every caller shares one decoded picture";
    EXPECT_EQ (qlw::SkinPicture::getNumDecodes(), decodes + 1);

    // A skin updated on disk is read again, and its refusal is remembered too.
    juce::Image drawn (juce::Image::ARGB, 300, 200, true);
    juce::Graphics (drawn).fillAll (juce::Colours::darkred);
    juce::MemoryOutputStream written;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (drawn, written));
    write (written.getMemoryBlock());
    EXPECT_EQ (qlw::SkinPicture::load (file).getBounds(), juce::Rectangle<int> (300, 200));

    write (juce::MemoryBlock ("GIF89a", 6));
    // The second request must give the same reason as the first, so a refused file does not lose
    // its explanation when asked for again.
    for (int i = 0; i < 2; ++i)
    {
        juce::String why;
        EXPECT_FALSE (qlw::SkinPicture::load (file, &why).isValid());
        EXPECT_EQ (why, file.getFileName() + " is not a sound PNG picture");
    }
    // Two decodes in all since the first reading: the gradient and the drawn picture. The refused
    // file adds none, however often it is asked for.
    EXPECT_EQ (qlw::SkinPicture::getNumDecodes(), decodes + 2);

    // Pictures of the same size replacing each other within a second, each
    // refused for its own reason: juce::File's modification times, whole
    // seconds, cannot tell them apart.
    const auto claiming = [] (int depth)
    { return pngOf ({ { "IHDR", headerOf (2048, 2048, depth, 6, 1) }, { "IDAT", zlibOf ("\0", 1) }, { "IEND", {} } }); };
    const auto eightBits = claiming (8), sixteenBits = claiming (16);
    // The depth is a single byte and the checksum has a fixed length, so both files are equally
    // long. The test depends on that: if the sizes differed, the size alone would give the change
    // away.
    ASSERT_EQ (eightBits.getSize(), sixteenBits.getSize());

    // Goes from 8 bits to 16 and back to 8, so an answer kept from the previous file shows up as
    // the wrong reason at each change. Pointers are used so that the expected text can be chosen
    // by which file was written.
    for (const auto* png : { &eightBits, &sixteenBits, &eightBits })
    {
        write (*png);
        juce::String why;
        EXPECT_FALSE (qlw::SkinPicture::load (file, &why).isValid());
        EXPECT_EQ (why, file.getFileName() + (png == &eightBits ? " is 2048 x 2048, too slow to decode interlaced"
                                                                : " is 2048 x 2048, too slow to decode at 16 bits and interlaced"));
    }
}
} // namespace
