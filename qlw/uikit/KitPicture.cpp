#include "qlw/uikit/KitPicture.h"

#include "qlw/graphics/ImageOperations.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace qlw::UIKit
{
namespace
{
// Larger than any picture the kit ships, so no embedded picture can ask for much.
constexpr png_uint_32 maxPictureSide = 4096;

// A pixel of a picture drawn at a twentieth of its size spans twenty of its
// pixels: with this border, one at the edge of a picture's visible area still
// reads only transparent pixels, as it did within the whole picture.
constexpr int visibleAreaBorder = 16;

struct PngBytes
{
    const juce::uint8* data;
    size_t size, position;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto& bytes = *static_cast<PngBytes*> (png_get_io_ptr (png));
    if (count > bytes.size - bytes.position)
        png_error (png, "the picture ends early");
    std::memcpy (out, bytes.data + bytes.position, count);
    bytes.position += count;
}

void stopAtPngError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignorePngWarning (png_structp, png_const_charp) {}

// The header, or false: only locals without destructors live between the
// setjmp and libpng's jump back on an error.
bool readPngHeader (png_structp png, png_infop info, PngBytes& bytes, png_uint_32& width, png_uint_32& height,
                    int& bitDepth, int& colourType, int& interlace)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, &bytes, readPngBytes);
    // The kit's pictures are compiled into the module, so their checksums
    // guard against nothing; working them out is a fifth of the decoding.
    png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info (png, info);
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    return true;
}

bool readPngRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

/** One row of straight RGBA bytes made JUCE's premultiplied ARGB in place, by
    the rounding JUCE's own loader uses. Scaling an opaque pixel's channels by
    256 instead of 255 leaves them as they are, so every pixel takes one path. */
void premultiplyRow (juce::uint8* row, int width)
{
    static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexA == 3,
                   "JUCE's pixel holds blue, green, red, alpha in memory on this machine");

    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, as eight 16-bit lanes per pair of pixels: the
    // same products and roundings as below.
    const auto zero = _mm_setzero_si128();
    const auto alphaLanes = _mm_set_epi16 (-1, 0, 0, 0, -1, 0, 0, 0);
    const auto one = _mm_set1_epi16 (1), full = _mm_set1_epi16 (255), alphaScale = _mm_set1_epi16 (256);
    const auto rounding = _mm_set1_epi16 (0x7f);
    const auto premultiplied = [&] (__m128i twoPixels)
    {
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (twoPixels, 0xff), 0xff);
        auto scale = _mm_add_epi16 (alpha, _mm_and_si128 (_mm_cmpeq_epi16 (alpha, full), one));
        // The alpha lane scales by 256, which leaves it as it is.
        scale = _mm_or_si128 (_mm_andnot_si128 (alphaLanes, scale), _mm_and_si128 (alphaLanes, alphaScale));
        return _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (twoPixels, scale), rounding), 8);
    };

    for (; x + 4 <= width; x += 4, row += 16)
    {
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row));
        const auto swapped = _mm_or_si128 (_mm_and_si128 (pixels, _mm_set1_epi32 ((int) 0xff00ff00)),
                                           _mm_or_si128 (_mm_srli_epi32 (_mm_and_si128 (pixels, _mm_set1_epi32 (0x00ff0000)), 16),
                                                         _mm_slli_epi32 (_mm_and_si128 (pixels, _mm_set1_epi32 (0xff)), 16)));
        const auto result = _mm_packus_epi16 (premultiplied (_mm_unpacklo_epi8 (swapped, zero)),
                                              premultiplied (_mm_unpackhi_epi8 (swapped, zero)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (row), result);
    }
#endif

    for (; x < width; ++x, row += 4)
    {
        const unsigned red = row[0], green = row[1], blue = row[2], alpha = row[3];
        const auto scale = alpha + (alpha == 255 ? 1u : 0u);
        row[0] = (juce::uint8) ((blue * scale + 0x7f) >> 8);
        row[1] = (juce::uint8) ((green * scale + 0x7f) >> 8);
        row[2] = (juce::uint8) ((red * scale + 0x7f) >> 8);
    }
}

/** Straight into the picture's own rows, premultiplied as JUCE's loader does:
    the 8-bit RGBA pictures the kit ships. Nothing for data of another kind,
    which JUCE's loader reads; an invalid image for a damaged PNG, which JUCE's
    loader does not survive. */
std::optional<juce::Image> decodeRgbaPng (const void* data, int size)
{
    PngBytes bytes { static_cast<const juce::uint8*> (data), (size_t) juce::jmax (0, size), 0 };
    constexpr size_t signatureSize = 8;
    if (bytes.size < signatureSize || png_sig_cmp (bytes.data, 0, signatureSize) != 0)
        return std::nullopt;

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopAtPngError, ignorePngWarning);
    if (png == nullptr)
        return juce::Image();
    auto* info = png_create_info_struct (png);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::optional<juce::Image> image (juce::Image {});

    if (info != nullptr && readPngHeader (png, info, bytes, width, height, bitDepth, colourType, interlace))
    {
        if (bitDepth != 8 || colourType != PNG_COLOR_TYPE_RGB_ALPHA || interlace != PNG_INTERLACE_NONE)
        {
            image.reset();
        }
        else if (width <= maxPictureSide && height <= maxPictureSide)
        {
            juce::Image picture (juce::Image::ARGB, (int) width, (int) height, false);
            bool read = false;
            {
                const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
                std::vector<png_bytep> rows (height);
                for (png_uint_32 y = 0; y < height; ++y)
                    rows[y] = pixels.getLinePointer ((int) y);

                read = readPngRows (png, info, rows.data());
                for (int y = 0; read && y < pixels.height; ++y)
                    premultiplyRow (pixels.getLinePointer (y), pixels.width);
            }
            if (read)
                image = picture;
        }
    }

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}
} // namespace

juce::Image kitPicture (const char* data, int size)
{
    // Kept in JUCE's image cache under the data's address, as JUCE's own
    // getFromMemory keeps them: one decoded copy per embedded picture, let go a
    // few seconds after the last control holding it has gone.
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    auto image = juce::ImageCache::getFromHashCode (key);

    if (! image.isValid())
    {
        const auto decoded = decodeRgbaPng (data, size);
        image = decoded.has_value() ? *decoded : juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (0, size));
        juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}

juce::Image ownKitPicture (const char* data, int size)
{
    auto image = kitPicture (data, size).createCopy();
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : image;
}

juce::Rectangle<int> kitPictureVisibleArea (const char* data, int size)
{
    // Message thread only, as every kit picture; a handful of entries.
    static std::map<const char*, juce::Rectangle<int>> areas;
    if (const auto found = areas.find (data); found != areas.end())
        return found->second;

    const auto picture = kitPicture (data, size);
    juce::Rectangle<int> shown;
    if (picture.isValid() && picture.hasAlphaChannel())
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        const auto alphaIndex = picture.getFormat() == juce::Image::ARGB ? (int) juce::PixelARGB::indexA : 0;
        int left = pixels.width, right = -1, top = pixels.height, bottom = -1;
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* alpha = pixels.getLinePointer (y) + alphaIndex;
            for (int x = 0; x < pixels.width; ++x)
                if (alpha[x * pixels.pixelStride] != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = y;
                }
        }
        if (right >= 0)
            shown = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1)
                        .expanded (visibleAreaBorder)
                        .getIntersection (picture.getBounds());
    }

    return areas[data] = shown.isEmpty() ? picture.getBounds() : shown;
}

juce::Image hueShiftedKitPicture (const char* data, int size, float degrees, juce::Rectangle<int> area)
{
    // Keyed apart from the decoded pictures, which are filed under their address.
    const auto key = (juce::int64) juce::String ("qlw.uikit.hue:" + juce::String::toHexString ((juce::pointer_sized_int) data)
                                                 + ":" + juce::String (degrees, 3) + ":" + area.toString())
                         .hashCode64();

    auto shifted = juce::ImageCache::getFromHashCode (key);
    if (! shifted.isValid())
    {
        shifted = area.isEmpty() ? ownKitPicture (data, size)
                                 : kitPicture (data, size).getClippedImage (area).createCopy();
        applyHueSaturationLightness (shifted, degrees, 100.0f, 0.0f);
        juce::ImageCache::addImageToCache (shifted, key);
    }
    return shifted;
}

} // namespace qlw::UIKit
