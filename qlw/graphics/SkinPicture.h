#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlw
{
/** Reads a skin's PNG picture, which comes from a content pack and so from
    outside. JUCE's PNG loader cannot survive a damaged file: its error handler
    returns to libpng, which carries on past the error. So the file is taken
    apart and checked here first (chunk lengths and checksums, a header within
    the size limits, image data that inflates to exactly the rows the header
    promises, each row's filter), and libpng is handed a clean copy made only
    of the checked parts. A file that fails any check gives an invalid image,
    and callers draw their plain panel instead. */
class SkinPicture
{
public:
    /** Neither side of a skin picture may be longer. */
    static constexpr int maxSide = 8192;
    /** Nor may it hold more pixels (a 4096 x 4096 picture). */
    static constexpr juce::int64 maxPixels = juce::int64 { 4096 } * 4096;
    /** Nor may its file be larger. */
    static constexpr juce::int64 maxFileBytes = juce::int64 { 64 } << 20;

    /** The decoded picture, or an invalid image for a missing or damaged file. */
    static juce::Image load (const juce::File& file);
    static juce::Image load (const void* data, size_t size);

    /** The PNG libpng may be given for the data: empty when the data is not a
        sound PNG within the limits. */
    static juce::MemoryBlock makeCleanCopy (const void* data, size_t size);
};

} // namespace qlw
