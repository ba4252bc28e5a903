#include "qlw/utility/Fonts.h"

#include "qlw/utility/EmbeddedTypeface.h"

#include "FontData.h"

#include <cmath>

namespace qlw::Fonts
{

namespace
{
juce::Font makeFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::Ptr (new EmbeddedTypeface (data, (size_t) size)));
}
} // namespace

// Made on first use rather than while the module loads: a host that only scans the
// plug-in never pays for the typeface, and nothing runs before JUCE is set up.
const juce::Font& regular()
{
    static const auto font = makeFont (FontData::Regular_ttf, FontData::Regular_ttfSize);
    return font;
}

const juce::Font& semiBold()
{
    static const auto font = makeFont (FontData::SemiBold_ttf, FontData::SemiBold_ttfSize);
    return font;
}

const juce::Font& bold()
{
    static const auto font = makeFont (FontData::Bold_ttf, FontData::Bold_ttfSize);
    return font;
}

const juce::Font& extraBold()
{
    static const auto font = makeFont (FontData::ExtraBold_ttf, FontData::ExtraBold_ttfSize);
    return font;
}

juce::Font sized (const juce::Font& face, float height, float scale)
{
    const auto pixels = height * scale;
    // A height that is no number (a view not laid out yet) draws nothing
    // smaller than the minimum either.
    return face.withHeight (std::isfinite (pixels) ? readableHeight (pixels) : minimumHeight);
}

juce::Font regular (float height, float scale)   { return sized (regular(), height, scale); }
juce::Font semiBold (float height, float scale)  { return sized (semiBold(), height, scale); }
juce::Font bold (float height, float scale)      { return sized (bold(), height, scale); }
juce::Font extraBold (float height, float scale) { return sized (extraBold(), height, scale); }

juce::Font inUnits (const juce::Font& font, float pixelsPerUnit)
{
    return pixelsPerUnit > 0.0f ? font.withHeight (font.getHeight() / pixelsPerUnit) : font;
}

} // namespace qlw::Fonts
