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
    /** Nor may it hold more pixels: the window is at most 1000 x 1000 and a
        skin's panel is drawn at twice that, so this is a little more than a
        whole panel (a 2048 x 2048 picture, 16 MB once decoded). A bigger
        picture shows nothing more and costs the host's thread its time and memory. */
    static constexpr int maxPanelSide = 2048;
    static constexpr juce::int64 maxPixels = juce::int64 { maxPanelSide } * maxPanelSide;
    /** Nor may its file be larger. */
    static constexpr juce::int64 maxFileBytes = juce::int64 { 64 } << 20;

    /** The decoded picture, or an invalid image for a missing or damaged file.
        A file is decoded once and the picture shared by every caller (every
        editor, every instance) until the file changes on disk. When the file
        exists but is refused, `whyRefused` (if given) says why, for the musician. */
    static juce::Image load (const juce::File& file, juce::String* whyRefused = nullptr);

    /** The picture in the bytes, decoded at every call (only files are shared),
        or an invalid image with the reason in `whyRefused` if given. */
    static juce::Image load (const void* data, size_t size, juce::String* whyRefused = nullptr);

    /** The PNG libpng may be given for the data: empty when the data is not a
        sound PNG within the limits, with the reason in `whyRefused` if given.
        The copy is its own clean copy, byte for byte. */
    static juce::MemoryBlock makeCleanCopy (const void* data, size_t size, juce::String* whyRefused = nullptr);

    /** How many times a picture has been decoded in this process. */
    static int getNumDecodes();

private:
    static juce::MemoryBlock checkedCopy (const void* data, size_t size, juce::String& whyRefused);
};

} // namespace qlw
