#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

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
    /** Neither side of a skin picture may be longer: the window is at most
        1000 x 1000 and a skin's panel is drawn at twice that, so a little more
        than a whole panel. A bigger picture shows nothing more and costs the
        host's thread its time and memory. */
    static constexpr int maxPanelSide = 2048;
    static constexpr int maxSide = maxPanelSide;
    static constexpr juce::int64 maxPixels = juce::int64 { maxPanelSide } * maxPanelSide;

    /** Nor may it cost more to decode than a whole panel at 8 bits a channel
        with alpha, not interlaced (16 MB of rows). The cost is the bytes of its
        rows, which the decoder inflates, checks and unfilters in turn, and for
        an interlaced picture two more a pixel, for placing each pass's pixels
        (counted by instructions, the passes cost a grey picture about as much
        again as its rows). So 16 bits a channel doubles the cost, and at most
        two thirds of a panel can be interlaced RGBA. */
    static constexpr juce::int64 maxDecodeCost = maxPixels * 4;

    /** The cost of decoding a picture of the header's fields, as above; the
        largest value for sides past maxSide. */
    static juce::int64 decodeCostOf (juce::int64 width, juce::int64 height, int depth, int colourType, int interlace);

    /** Nor may its file be larger. */
    static constexpr juce::int64 maxFileBytes = juce::int64 { 64 } << 20;

    /** The decoded picture, or an invalid image for a missing or damaged file.
        A file is decoded once and the picture shared by every caller (every
        editor, every instance) until the file changes on disk. When the file
        exists but is refused, `whyRefused` (if given) says why, for the musician. */
    static juce::Image load (const juce::File& file, juce::String* whyRefused = nullptr);

    /** For the editor, on the message thread: the picture if it is known already
        (decoded or refused before, missing, or small enough to decode at once),
        with the reason for a refusal in `whyRefused` if given. A larger file is
        decoded on a thread of its own instead, and this gives an invalid image
        with `isPending` (if given) set; `whenKnown` is called on the message
        thread once it is decoded or refused, and should ask again. A picture
        whose header alone refuses it is refused at once, with its reason.
        JUCE shutting down (as the plug-in's last instance goes) stops the
        thread first: what it has not started is dropped, uncalled. */
    static juce::Image loadOrDecodeLater (const juce::File& file, juce::String* whyRefused, bool* isPending,
                                          std::function<void()> whenKnown);

    /** The size a picture is drawn at, given its own size. It may be called on
        the decoding thread, so it reads nothing but its arguments and its copies. */
    using SizeFor = std::function<juce::Point<int> (int pictureWidth, int pictureHeight)>;

    /** As loadOrDecodeLater, but the picture comes resized with the kit's
        high-quality resize to the size `sizeFor` gives, and `pictureSize` (if
        given) is set to the picture's own size. A large picture is resized on
        the decoding thread as well, so the message thread never resamples one;
        each resized picture is kept with its decoded picture, by file and size,
        and shared like it. */
    static juce::Image loadResizedOrLater (const juce::File& file, const SizeFor& sizeFor, juce::String* whyRefused,
                                           bool* isPending, std::function<void()> whenKnown,
                                           juce::Point<int>* pictureSize = nullptr);

    /** Files of at most this many bytes, whose pictures cost at most
        `maxQuickCost` to decode, are decoded at once by loadOrDecodeLater:
        a few milliseconds of the message thread. */
    static constexpr juce::int64 maxQuickFileBytes = 256 * 1024;
    static constexpr juce::int64 maxQuickCost = juce::int64 { 256 } * 256 * 4;

    /** The picture in the bytes, decoded at every call (only files are shared),
        or an invalid image with the reason in `whyRefused` if given. */
    static juce::Image load (const void* data, size_t size, juce::String* whyRefused = nullptr);

    /** The PNG libpng may be given for the data: empty when the data is not a
        sound PNG within the limits, with the reason in `whyRefused` if given.
        The copy is its own clean copy, byte for byte. */
    static juce::MemoryBlock makeCleanCopy (const void* data, size_t size, juce::String* whyRefused = nullptr);

    /** How many times a picture has been decoded in this process. */
    static int getNumDecodes();

    /** How many times a picture has been resized by loadResizedOrLater on the
        message thread (only small pictures are), and on any thread. */
    static int getNumMessageThreadResizes();
    static int getNumResizes();

private:
    static juce::Image loadOrLater (const juce::File& file, juce::String* whyRefused, bool* isPending,
                                    const SizeFor& sizeFor, std::function<void()> whenKnown);
    static void decodeLater (const juce::File& file, const SizeFor& sizeFor, std::function<void()> whenKnown);
    static juce::Image resized (const juce::File& file, const juce::Image& picture, juce::Point<int> size);
    static juce::MemoryBlock checkedCopy (const void* data, size_t size, juce::String& whyRefused);
};

} // namespace qlw
