#include "qlw/graphics/ImageOperations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace qlw
{

namespace
{
juce::uint8 toByte (float value)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (value));
}

// One line of one channel, blurred with the triangle kernel (r + 1 - |k|) as two
// running box sums, forward over [i, i + r] then backward over [i - r, i]; edges
// repeat the end pixels.
void blurLine (std::vector<float>& line, std::vector<float>& scratch, int radius)
{
    const auto length = (int) line.size();
    const auto at = [length] (const std::vector<float>& values, int index)
    { return values[(size_t) juce::jlimit (0, length - 1, index)]; };

    const auto scale = 1.0f / (float) (radius + 1);
    scratch.resize (line.size());

    auto sum = 0.0f;
    for (int k = 0; k <= radius; ++k)
        sum += at (line, k);
    for (int i = 0; i < length; ++i)
    {
        scratch[(size_t) i] = sum * scale;
        sum += at (line, i + radius + 1) - at (line, i);
    }

    sum = 0.0f;
    for (int k = -radius; k <= 0; ++k)
        sum += at (scratch, k);
    for (int i = 0; i < length; ++i)
    {
        line[(size_t) i] = sum * scale;
        sum += at (scratch, i + 1) - at (scratch, i - radius);
    }
}

using FourFloats = float __attribute__ ((vector_size (16)));

struct Tap
{
    int index;
    float weight;
};

// For each destination index, the source indices it reads and their weights
// (summing to one): the covered span when shrinking, the two neighbours when
// enlarging.
std::vector<std::vector<Tap>> makeTaps (int sourceSize, int destSize)
{
    std::vector<std::vector<Tap>> taps ((size_t) destSize);
    const auto ratio = (double) sourceSize / (double) destSize;

    for (int d = 0; d < destSize; ++d)
    {
        auto& out = taps[(size_t) d];

        if (ratio > 1.0)
        {
            const auto start = d * ratio;
            const auto end = (d + 1) * ratio;
            for (auto s = (int) std::floor (start); s < (int) std::ceil (end) && s < sourceSize; ++s)
            {
                const auto covered = std::min (end, (double) s + 1.0) - std::max (start, (double) s);
                if (covered > 0.0)
                    out.push_back ({ s, (float) (covered / ratio) });
            }
        }
        else
        {
            const auto centre = (d + 0.5) * ratio - 0.5;
            const auto left = (int) std::floor (centre);
            const auto fraction = (float) (centre - left);
            out.push_back ({ juce::jlimit (0, sourceSize - 1, left), 1.0f - fraction });
            out.push_back ({ juce::jlimit (0, sourceSize - 1, left + 1), fraction });
        }
    }

    return taps;
}

// One source row resized across into `out`, every channel adding its taps in
// tap order.
void resizeRowAcross (const juce::uint8* row, int channels, const std::vector<std::vector<Tap>>& taps,
                      std::vector<float>& rowAsFloats, float* out)
{
    const auto width = (int) taps.size();

    if (channels == 4)
    {
        // The row as floats once, then a pixel's four channels side by side in
        // one register: the same roundings, a fraction of the instructions.
        for (size_t i = 0; i < rowAsFloats.size(); ++i)
            rowAsFloats[i] = row[i];

        for (int x = 0; x < width; ++x, out += 4)
        {
            FourFloats sum {};
            for (const auto& tap : taps[(size_t) x])
            {
                FourFloats pixel;
                std::memcpy (&pixel, rowAsFloats.data() + tap.index * 4, sizeof (pixel));
                sum += tap.weight * pixel;
            }
            std::memcpy (out, &sum, sizeof (sum));
        }
        return;
    }

    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c)
        {
            auto sum = 0.0f;
            for (const auto& tap : taps[(size_t) x])
                sum += tap.weight * row[tap.index * channels + c];
            out[x * channels + c] = sum;
        }
}

// A row of sums as bytes, each rounded to the nearest (halves to even) and kept
// within 0..255, as toByte gives them; four at a time where the processor can.
void toBytes (const std::vector<float>& sums, juce::uint8* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= sums.size(); i += 4)
    {
        const auto rounded = _mm_cvtps_epi32 (_mm_loadu_ps (sums.data() + i));
        const auto bytes = _mm_packus_epi16 (_mm_packs_epi32 (rounded, rounded), _mm_setzero_si128());
        const auto four = _mm_cvtsi128_si32 (bytes);
        std::memcpy (out + i, &four, 4);
    }
#endif
    for (; i < sums.size(); ++i)
        out[i] = toByte (sums[i]);
}

void rgbToHsl (float r, float g, float b, float& h, float& s, float& l)
{
    const auto maxValue = std::max ({ r, g, b });
    const auto minValue = std::min ({ r, g, b });
    l = (maxValue + minValue) * 0.5f;

    const auto delta = maxValue - minValue;
    if (delta <= 0.0f)
    {
        h = s = 0.0f;
        return;
    }

    s = l > 0.5f ? delta / (2.0f - maxValue - minValue) : delta / (maxValue + minValue);

    if (maxValue == r)
        h = (g - b) / delta + (g < b ? 6.0f : 0.0f);
    else if (maxValue == g)
        h = (b - r) / delta + 2.0f;
    else
        h = (r - g) / delta + 4.0f;

    h *= 60.0f;
}

float hueToChannel (float p, float q, float t)
{
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

void hslToRgb (float h, float s, float l, float& r, float& g, float& b)
{
    if (s <= 0.0f)
    {
        r = g = b = l;
        return;
    }

    const auto q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const auto p = 2.0f * l - q;
    const auto hue = h / 360.0f;
    r = hueToChannel (p, q, hue + 1.0f / 3.0f);
    g = hueToChannel (p, q, hue);
    b = hueToChannel (p, q, hue - 1.0f / 3.0f);
}
} // namespace

void stackBlur (juce::Image& image, int radius)
{
    if (! image.isValid())
        return;

    radius = juce::jlimit (1, 40, radius);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto channels = data.pixelStride;
    std::vector<float> line, scratch;

    // Premultiplied ARGB blurs correctly channel by channel: a transparent pixel
    // adds no colour to its neighbours. Each channel is rounded once, after both
    // directions, so rows and columns spread alike.
    std::vector<float> plane ((size_t) (data.width * data.height));
    for (int channel = 0; channel < channels; ++channel)
    {
        for (int y = 0; y < data.height; ++y)
        {
            const auto* row = data.getLinePointer (y) + channel;
            line.resize ((size_t) data.width);
            for (int x = 0; x < data.width; ++x)
                line[(size_t) x] = row[x * channels];
            blurLine (line, scratch, radius);
            std::copy (line.begin(), line.end(), plane.begin() + y * data.width);
        }

        line.resize ((size_t) data.height);
        for (int x = 0; x < data.width; ++x)
        {
            for (int y = 0; y < data.height; ++y)
                line[(size_t) y] = plane[(size_t) (y * data.width + x)];
            blurLine (line, scratch, radius);
            auto* column = data.getPixelPointer (x, 0) + channel;
            for (int y = 0; y < data.height; ++y)
                column[y * data.lineStride] = toByte (line[(size_t) y]);
        }
    }
}

void applyHueSaturationLightness (juce::Image& image, float hueDegrees, float saturation, float lightness)
{
    if (! image.isValid() || image.getFormat() == juce::Image::SingleChannel)
        return;

    auto hueShift = std::fmod (hueDegrees, 360.0f);
    if (hueShift < 0.0f)
        hueShift += 360.0f;
    const auto saturationScale = juce::jlimit (0.0f, 200.0f, saturation) / 100.0f;
    const auto lightnessShift = juce::jlimit (-100.0f, 100.0f, lightness) / 100.0f;

    if (hueShift == 0.0f && saturationScale == 1.0f && lightnessShift == 0.0f)
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Most of a control's picture is wholly transparent: those pixels are
    // passed over by their alpha byte alone.
    const auto alphaIndex = image.getFormat() == juce::Image::ARGB ? (int) juce::PixelARGB::indexA : -1;

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            if (alphaIndex >= 0 && data.getPixelPointer (x, y)[alphaIndex] == 0)
                continue;

            auto colour = data.getPixelColour (x, y);

            float h, s, l;
            rgbToHsl (colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), h, s, l);

            h += hueShift;
            if (h >= 360.0f)
                h -= 360.0f;
            s = juce::jlimit (0.0f, 1.0f, s * saturationScale);
            l = lightnessShift > 0.0f ? l + (1.0f - l) * lightnessShift : l * (1.0f + lightnessShift);

            float r, g, b;
            hslToRgb (h, s, l, r, g, b);
            data.setPixelColour (x, y, juce::Colour (toByte (r * 255.0f), toByte (g * 255.0f),
                                                     toByte (b * 255.0f), colour.getAlpha()));
        }
    }
}

juce::Image resizeHighQuality (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const auto channels = in.pixelStride;
    const auto horizontal = makeTaps (in.width, width);
    const auto vertical = makeTaps (in.height, height);

    // Each destination row adds its source rows, each first resized across, in
    // tap order. Premultiplied channels average correctly: transparent edges do
    // not darken. Rows are resized across when first needed and the last two
    // kept, as neighbouring destination rows share only their edge rows: a few
    // rows of floats in place of the whole picture's, which a large picture
    // would have had from the system afresh, page by page, at every resize.
    const auto rowFloats = (size_t) (width * channels);
    std::vector<float> sourceFloats ((size_t) (in.width * channels));
    std::array<std::vector<float>, 2> across { std::vector<float> (rowFloats), std::vector<float> (rowFloats) };
    std::array<int, 2> acrossRow { -1, -1 };
    size_t newest = 0;

    const auto rowAcross = [&] (int y) -> const float*
    {
        for (size_t k = 0; k < across.size(); ++k)
            if (acrossRow[k] == y)
                return across[k].data();

        newest ^= 1;
        resizeRowAcross (in.getLinePointer (y), channels, horizontal, sourceFloats, across[newest].data());
        acrossRow[newest] = y;
        return across[newest].data();
    };

    juce::Image result (source.getFormat(), width, height, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> sums (rowFloats);
    for (int y = 0; y < height; ++y)
    {
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (const auto& tap : vertical[(size_t) y])
        {
            const auto* source = rowAcross (tap.index);
            for (size_t i = 0; i < rowFloats; ++i)
                sums[i] += tap.weight * source[i];
        }

        toBytes (sums, out.getLinePointer (y));
    }

    return result;
}

} // namespace qlw
