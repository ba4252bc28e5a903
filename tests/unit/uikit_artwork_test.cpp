// The kit's control pictures: the committed files are what the script draws, at
// the sizes the controls scale them from, and lit and unlit states differ.

#include "qlw/uikit/KitPicture.h"
#include "tests/common/PngFiles.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "UIKitImages.h"

namespace
{
using vxmtest::sameBytes;

// Both the drawing script and the committed pictures are found from this folder, so the tests do
// not depend on the working directory. The macro has to expand to an absolute path, because a
// juce::File built from a string expects one.
const juce::File sourceFolder { juce::String (VEXMORE_SOURCE_DIR) };

// One row of the table that three tests walk: the fresh run of the script, the embedded sizes and
// the comparison of decoders. The name serves both as the file name on disk and, through
// resource(), as the name of the embedded copy.
struct Picture
{
    const char* file;
    int width, height;
};

// A picture added to the kit needs a row here. The first test compares the length of this table
// with the number of PNG files in the committed folder, so a file without a row fails, and a row
// without a file fails when it is loaded.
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

/** A picture's embedded bytes, as the kit's controls name them. */
std::pair<const char*, int> resource (const char* file)
{
    // Embedded names have an underscore where the file name has a dot, so "switch__knob.png" is
    // looked up as "switch__knob_png". A name that is not found gives a null pointer, which
    // embedded() and the decoder test check before they use the bytes.
    const auto resourceName = juce::String (file).replaceCharacter ('.', '_');
    int size = 0;
    const auto* data = qlw::UIKitImages::getNamedResource (resourceName.toRawUTF8(), size);
    return { data, size };
}

/** A picture as JUCE's own loader decodes it. */
juce::Image embedded (const char* file)
{
    const auto [data, size] = resource (file);
    // A missing resource becomes an invalid image, so the caller's isValid() check reports it and
    // the decoder is not handed a null pointer.
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** The largest difference of any byte of two pictures of one size and format. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // The bytes are compared as they are stored, without going through Colour. The loops take
    // their limits and pixel stride from the first picture alone, so the second must match it in
    // size and format or the reads would not line up.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < da.height; ++y)
        for (int i = 0; i < da.width * da.pixelStride; ++i)
            largest = juce::jmax (largest, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));
    // Zero means identical bytes. The loop stops at width times pixel stride, so padding at the
    // end of a row does not count.
    return largest;
}

/** Mean colour difference, 0..255, between two pictures of one size. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // All four channels are summed over the picture and then averaged, so transparent surroundings
    // pull the result down. If each pixel differed by 8 in alpha alone, the result would be 8 / 4
    // = 2.0.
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

// Whole files are compared, not decoded pixels, so a change in how the PNGs are compressed fails
// here as well as a change in the drawing. It needs a python3 that can be started by name.
TEST (UIKitArtwork, AFreshRunOfTheScriptGivesTheCommittedFilesByteForByte)
{
    // TemporaryFile only picks an unused path. The test makes a directory there and gives it to
    // the script as the place to write.
    juce::TemporaryFile output;
    const auto folder = output.getFile();
    ASSERT_TRUE (folder.createDirectory());

    juce::ChildProcess script;
    // Each argument is its own array entry, so a path containing spaces still reaches the script
    // as one argument.
    ASSERT_TRUE (script.start (juce::StringArray { "python3",
                                                   sourceFolder.getChildFile ("resources/make_controls.py").getFullPathName(),
                                                   folder.getFullPathName() }));
    // The output is read to its end before the exit code is asked for. This waits for the script
    // to finish writing, and it keeps the pipe drained so that a long log cannot block the script.
    const auto log = script.readAllProcessOutput();
    ASSERT_EQ (script.getExitCode(), 0u) << log;

    const auto committed = sourceFolder.getChildFile ("resources/UIKit");
    // The loop below finds listed pictures that are missing. This count finds the opposite case, a
    // committed PNG that the table does not list.
    EXPECT_EQ (committed.getNumberOfChildFiles (juce::File::findFiles, "*.png"), (int) std::size (pictures));

    for (const auto& picture : pictures)
    {
        // A file that cannot be loaded ends the test, but a difference in content is only
        // recorded, so one run names all the pictures that have to be drawn again.
        juce::MemoryBlock fresh, stored;
        ASSERT_TRUE (folder.getChildFile (picture.file).loadFileAsData (fresh)) << picture.file;
        ASSERT_TRUE (committed.getChildFile (picture.file).loadFileAsData (stored)) << picture.file;
        EXPECT_TRUE (fresh == stored) << picture.file << " differs from a fresh run of make_controls.py";
    }

    // The folder has to be emptied here, because the TemporaryFile's own clean-up deletes a single
    // file or an empty directory, not one with pictures in it.
    folder.deleteRecursively();
}

TEST (UIKitArtwork, EveryPictureIsEmbeddedWithAlphaAtItsSize)
{
    for (const auto& picture : pictures)
    {
        // Validity is asserted first because an invalid image reports a size of 0 x 0, which would
        // only hide the real cause.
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

    // The strongest alpha in the picture is held between two bounds: at most 72 of 255, about 28
    // percent, and above 20, about 8 percent.
    int mostAlpha = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            mostAlpha = juce::jmax (mostAlpha, (int) off.getPixelAt (x, y).getAlpha());
    EXPECT_LE (mostAlpha, 72);
    EXPECT_GT (mostAlpha, 20) << "the unlit dot must still show where a dot is";

    // The picture is 81 x 81, with pixels 0 to 80, so (40, 40) is its exact centre.
    const auto centre = on.getPixelAt (40, 40);
    EXPECT_EQ (centre.getAlpha(), 255);
    // The channels are bytes but the sum is done in int, so a blue of 200 gives 260 and does not
    // wrap round.
    EXPECT_GT (centre.getRed(), centre.getBlue() + 60);
    // JUCE gives the hue as 0 to 1, so it is scaled to degrees here. Anything from 25 to 55
    // passes.
    EXPECT_NEAR (centre.getHue() * 360.0f, 40.0f, 15.0f);
}

TEST (UIKitArtwork, EachPairOfStatesLooksClearlyDifferent)
{
    // Both pictures of a pair must have the same size, because meanDifference() walks the first
    // one's pixels and reads the second at the same places.
    const std::pair<const char*, const char*> pairs[] = {
        { "little_light__on.png", "little_light__off.png" },
        { "push_button__normal.png", "push_button__pressed.png" },
        { "big_push_button__normal.png", "big_push_button__pressed.png" },
        { "big_push_button__normal.png", "big_push_button__enabled__normal.png" },
        { "big_push_button__enabled__normal.png", "big_push_button__enabled__pressed.png" },
        { "small_knob__dark.png", "small_knob__light.png" },
        { "large_knob__dark.png", "large_knob__light.png" },
    };

    // The limit is small because it is a mean over the whole picture. A 69 x 69 button has 4761
    // pixels, so its channel differences must add up to more than 4761 * 4 * 2 = 38088.
    for (const auto& [first, second] : pairs)
        EXPECT_GT (meanDifference (embedded (first), embedded (second)), 2.0) << first << " / " << second;
}

TEST (UIKitArtwork, TheStretchedMiddlesAreTheSameInEveryColumn)
{
    // A middle piece is stretched along the track, so any change along it would smear.
    const auto horizontal = embedded ("switch__off__mid.png");
    const auto vertical = embedded ("switch__vert__off__mid.png");
    const auto slider = embedded ("slider__track__hori__mid.png");

    // Each row is compared with its own first pixel, so colours may change from top to bottom but
    // not from left to right. ASSERT stops at the first mismatch instead of printing thousands.
    for (int y = 0; y < horizontal.getHeight(); ++y)
        for (int x = 1; x < horizontal.getWidth(); ++x)
            ASSERT_EQ (horizontal.getPixelAt (x, y).getARGB(), horizontal.getPixelAt (0, y).getARGB()) << x << "," << y;

    // The vertical switch is stretched downwards, so here the reference is the top pixel of each
    // column and the rows are what must agree.
    for (int y = 1; y < vertical.getHeight(); ++y)
        for (int x = 0; x < vertical.getWidth(); ++x)
            ASSERT_EQ (vertical.getPixelAt (x, y).getARGB(), vertical.getPixelAt (x, 0).getARGB()) << x << "," << y;

    for (int y = 0; y < slider.getHeight(); ++y)
        for (int x = 1; x < slider.getWidth(); ++x)
            ASSERT_EQ (slider.getPixelAt (x, y).getARGB(), slider.getPixelAt (0, y).getARGB()) << x << "," << y;
}

TEST (UIKitArtwork, EveryPictureDecodesToTheBytesJucesLoaderGives)
{
    for (const auto& picture : pictures)
    {
        // The same embedded bytes are decoded twice, once by the kit and once by JUCE. The pointer
        // is checked first, so the kit's decoder is not called without data.
        const auto [data, size] = resource (picture.file);
        ASSERT_NE (data, nullptr) << picture.file;
        EXPECT_TRUE (sameBytes (qlw::UIKit::kitPicture (data, size), embedded (picture.file))) << picture.file;
    }
}

// Small PNGs are built in memory here, because the kit's own pictures cannot cover other pixel
// formats or broken files.
TEST (UIKitArtwork, PicturesOfOtherKindsGoToJucesLoaderAndADamagedOneDecodesToNothing)
{
    using vxmtest::headerOf;
    using vxmtest::pngOf;
    using vxmtest::zlibOf;

    // Rows of a 3 x 2 picture, `bytesPerPixel` bytes a pixel, each row with filter 0.
    const auto rowsOf = [] (int bytesPerPixel)
    {
        // A PNG row starts with a filter byte, and 0 means its bytes are stored unchanged. With 4
        // bytes a pixel, a row is 1 + 3 * 4 = 13 bytes. The values differ by row and position, and
        // wrap: row 1, byte 11 is 40 + 275 + 7 = 322, stored as 66.
        juce::MemoryOutputStream rows;
        for (int y = 0; y < 2; ++y)
        {
            rows.writeByte (0);
            for (int i = 0; i < 3 * bytesPerPixel; ++i)
                rows.writeByte ((char) (40 * y + 25 * i + 7));
        }
        return rows.getMemoryBlock();
    };
    // The rows must fit the header: 8-bit colour type 6 takes 4 bytes a pixel, 8-bit type 2 takes
    // 3, and 16-bit type 6 takes 8.
    const auto pngWith = [] (int depth, int colourType, const juce::MemoryBlock& rows)
    {
        return pngOf ({ { "IHDR", headerOf (3, 2, depth, colourType) }, { "IDAT", zlibOf (rows.getData(), rows.getSize()) },
                        { "IEND", {} } });
    };

    // Every block stays alive to the end: decoded pictures are kept by the address of their bytes.
    const auto rgba = pngWith (8, 6, rowsOf (4));
    const auto rgb = pngWith (8, 2, rowsOf (3));
    const auto deepRgba = pngWith (16, 6, rowsOf (8));
    const auto decode = [] (const juce::MemoryBlock& png)
    { return qlw::UIKit::kitPicture (static_cast<const char*> (png.getData()), (int) png.getSize()); };
    const auto juces = [] (const juce::MemoryBlock& png) { return juce::ImageFileFormat::loadFrom (png.getData(), png.getSize()); };

    for (const auto* png : { &rgba, &rgb, &deepRgba })
    {
        const auto picture = decode (*png);
        ASSERT_TRUE (picture.isValid());
        EXPECT_TRUE (sameBytes (picture, juces (*png)));
    }

    // Cut inside its image data, and inside its header: nothing, where JUCE's
    // loader would carry on past libpng's error.
    const juce::MemoryBlock cutInData (rgba.getData(), rgba.getSize() - 20);
    // The first 20 bytes are the 8-byte signature, a chunk's length and type, and 4 of the
    // header's 13 bytes. Both cut versions are copies with their own addresses, so a picture kept
    // for the intact bytes cannot be returned for them.
    const juce::MemoryBlock cutInHeader (rgba.getData(), 20);
    EXPECT_FALSE (decode (cutInData).isValid());
    EXPECT_FALSE (decode (cutInHeader).isValid());

    // The blocks are freed when the test returns, and a later allocation could reuse an address.
    // Dropping the kept pictures now prevents a stale one from being found under it.
    juce::ImageCache::releaseUnusedImages();
}

TEST (UIKitArtwork, APointerDrawnAsItsVisibleAreaGivesTheWholePicturesPixels)
{
    // The flag marks pictures whose visible area should be tiny. The other rows check that the
    // area also holds for pictures that fill more of their square.
    struct Part
    {
        const char* file;
        bool pointer; // a small part of its picture
    };
    const Part parts[] { { "small_knob__indicator.png", true }, { "metal_knob__indicator.png", true },
                         { "large_knob__indicator.png", true }, { "little_light__off.png", false },
                         { "metal_knob__overlay.png", false }, { "small_knob__dark.png", false } };

    for (const auto& part : parts)
    {
        const auto [data, size] = resource (part.file);
        const auto whole = qlw::UIKit::kitPicture (data, size);
        const auto area = qlw::UIKit::kitPictureVisibleArea (data, size);
        ASSERT_TRUE (whole.getBounds().contains (area)) << part.file;
        // The area must be under a sixteenth of the picture. For 361 x 361, which is 130321
        // pixels, that allows at most 8145.
        if (part.pointer)
            EXPECT_LT (area.getWidth() * area.getHeight() * 16, whole.getWidth() * whole.getHeight()) << part.file;

        // What shows lies inside the area, clear of each of its edges that is not the picture's own.
        const auto border = 16;
        // A side of the area inside the picture is moved in by 16, while a side on the picture's
        // own edge stays. In a 361 pixel wide picture, an area from 100 to 200 must show nothing
        // outside 116 to 184.
        const auto shown = juce::Rectangle<int>::leftTopRightBottom (
            area.getX() > 0 ? area.getX() + border : 0, area.getY() > 0 ? area.getY() + border : 0,
            area.getRight() < whole.getWidth() ? area.getRight() - border : whole.getWidth(),
            area.getBottom() < whole.getHeight() ? area.getBottom() - border : whole.getHeight());
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                if (! shown.contains (x, y))
                    ASSERT_EQ (whole.getPixelAt (x, y).getAlpha(), 0) << part.file << " shows at " << x << "," << y;

        // Knob sizes from a twentieth of the picture to past the largest window's, turned as a knob turns.
        const auto visible = whole.getClippedImage (area);
        for (const auto scale : { 0.05f, 0.11f, 0.23f, 0.5f })
            for (const auto degrees : { 0.0f, 37.0f, 216.0f })
            {
                // The pivot is the middle of the scaled picture, because scaling comes first in
                // the transform and the rotation then works in scaled units.
                const auto centre = 0.5f * (float) whole.getWidth() * scale;
                const auto turn = juce::AffineTransform::scale (scale).rotated (juce::degreesToRadians (degrees), centre, centre);
                // Two spare pixels keep a blended edge from being cut off: 361 * 0.23 is about 83,
                // so the side is 85.
                const auto side = juce::roundToInt ((float) whole.getWidth() * scale) + 2;
                // Both images start cleared to transparent, so pixels that neither drawing touches
                // compare as equal.
                juce::Image drawnWhole (juce::Image::ARGB, side, side, true), drawnPart (juce::Image::ARGB, side, side, true);
                juce::Graphics (drawnWhole).drawImageTransformed (whole, turn);
                // The clipped image starts at (0, 0), so it is first moved back to its place in
                // the whole picture and then scaled and turned. In the other order it would be
                // turned about the wrong point.
                juce::Graphics (drawnPart)
                    .drawImageTransformed (visible, juce::AffineTransform::translation (area.getPosition().toFloat()).followedBy (turn));
                // Two steps of 255 are allowed for rounding when the two images are resampled.
                EXPECT_LE (largestDifference (drawnWhole, drawnPart), 2) << part.file << " at " << scale << ", " << degrees;
            }
    }
}
