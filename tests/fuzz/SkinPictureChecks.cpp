/*
 * Puts one input through both the picture checker and the decoder, then compares their answers.
 * The first broken rule comes back as a sentence and an empty string means that all held; the fuzz
 * entry hands either to report.
 */
#include "tests/fuzz/SkinPictureChecks.h"
#include "tests/fuzz/FuzzTarget.h"

namespace vxmfuzz
{
juce::String checkSkinPicture (const void* data, size_t size)
{
    using Picture = qlw::SkinPicture;

    juce::String whyRefused;
    const auto clean = Picture::makeCleanCopy (data, size, &whyRefused);

    // load (data, size) is not cached: every input reaches the decoder.
    juce::String whyNotLoaded;
    const auto image = Picture::load (data, size, &whyNotLoaded);

    // An empty copy stands for a refusal, so the two branches expect opposite things of the image
    // and the reasons.
    if (clean.isEmpty())
    {
        if (image.isValid())
            return "a refused picture decoded to " + image.getBounds().toString();

        if (whyRefused.isEmpty() || whyNotLoaded != whyRefused)
            return "a picture was refused with the reasons \"" + whyRefused + "\" and \"" + whyNotLoaded + "\"";

        return {};
    }

    if (whyRefused.isNotEmpty() || whyNotLoaded.isNotEmpty())
        return "an accepted picture came with a reason: " + whyRefused + whyNotLoaded;

    // Accepted, so the file begins with its signature and a 13-byte header chunk.
    const auto* header = static_cast<const juce::uint8*> (data) + 16;
    // PNG stores its sizes big-endian; the 16 bytes skipped are 8 of signature, 4 of chunk length
    // and 4 of chunk type.
    const auto width = (juce::int64) juce::ByteOrder::bigEndianInt (header);
    const auto height = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
    const auto claimed = juce::String (width) + " x " + juce::String (height);

    // The sides are tested first, so the product is only formed from sides within maxSide.
    if (width > Picture::maxSide || height > Picture::maxSide || width * height > Picture::maxPixels)
        return "a picture of " + claimed + " was accepted";

    // Counted from the width, byte 8 is the bit depth, 9 the colour type and 12 the interlace
    // method.
    if (Picture::decodeCostOf (width, height, header[8], header[9], header[12]) > Picture::maxDecodeCost)
        return "a picture of " + claimed + " costing more to decode than a skin may was accepted";

    if (! image.isValid())
        return "an accepted picture of " + claimed + " did not decode: " + whyNotLoaded;

    if (image.getWidth() != width || image.getHeight() != height)
        return "a picture of " + claimed + " decoded as " + juce::String (image.getWidth()) + " x "
               + juce::String (image.getHeight());

    juce::String whyAgain;
    const auto again = Picture::makeCleanCopy (clean.getData(), clean.getSize(), &whyAgain);
    // A refusal leaves again empty while clean is not, so this one comparison catches both
    // failures.
    if (again != clean)
        return "the clean copy of a picture of " + claimed
               + (again.isEmpty() ? " was refused: " + whyAgain : juce::String (" was not its own clean copy"));

    return {};
}

void fuzzSkinPicture (const uint8_t* data, size_t size) { report (checkSkinPicture (data, size)); }

} // namespace vxmfuzz
