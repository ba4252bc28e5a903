#include "qlw/graphics/ImageOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            auto colour = data.getPixelColour (x, y);
            if (colour.getAlpha() == 0)
                continue;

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

    // Horizontal pass into floats, then vertical into the destination. Premultiplied
    // channels average correctly: transparent edges do not darken. Every channel's
    // sum adds its taps in tap order, whichever way the loops run, so a picture
    // resizes to the same bytes however the loops are arranged.
    const auto rowFloats = (size_t) (width * channels);
    std::vector<float> across (rowFloats * (size_t) in.height);
    for (int y = 0; y < in.height; ++y)
    {
        const auto* row = in.getLinePointer (y);
        auto* out = across.data() + (size_t) y * rowFloats;

        if (channels == 4)
        {
            for (int x = 0; x < width; ++x, out += 4)
            {
                float sum[4] {};
                for (const auto& tap : horizontal[(size_t) x])
                {
                    const auto* pixel = row + tap.index * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += tap.weight * pixel[c];
                }
                for (int c = 0; c < 4; ++c)
                    out[c] = sum[c];
            }
        }
        else
        {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    auto sum = 0.0f;
                    for (const auto& tap : horizontal[(size_t) x])
                        sum += tap.weight * row[tap.index * channels + c];
                    out[x * channels + c] = sum;
                }
        }
    }

    juce::Image result (source.getFormat(), width, height, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    std::vector<float> sums (rowFloats);
    for (int y = 0; y < height; ++y)
    {
        // A whole destination row at once, its source rows added in tap order.
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (const auto& tap : vertical[(size_t) y])
        {
            const auto* source = across.data() + (size_t) tap.index * rowFloats;
            for (size_t i = 0; i < rowFloats; ++i)
                sums[i] += tap.weight * source[i];
        }

        auto* row = out.getLinePointer (y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * out.pixelStride + c] = toByte (sums[(size_t) (x * channels + c)]);
    }

    return result;
}

} // namespace qlw
