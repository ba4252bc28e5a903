#include "qlw/utility/Fonts.h"

#include "qlw/utility/EmbeddedTypeface.h"

#include "FontData.h"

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

} // namespace qlw::Fonts
