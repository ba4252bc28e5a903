#include "qlw/utility/QlwShared.h"

#include <cmath>
#include <cstdio>

namespace qlw
{

namespace
{
// Fixed notation, correctly rounded, sign kept even when the digits round to zero (-0.0).
juce::String withDecimals (double value, int decimals)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

// Nearest integer, ties to even, printed without a point.
juce::String whole (double value)
{
    return juce::String ((juce::int64) std::nearbyint (value));
}
} // namespace

namespace Factories
{
double cutoffToHz (double x)
{
    return juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * x));
}

// The products below are taken in single precision, as the parameter hands over its value,
// so 0.01 reads 10.0ms rather than landing just below the 10 ms step.
juce::String timeValueText (float seconds)
{
    if (seconds < 0.01f)
        return withDecimals (seconds * 1000.0f, 2) + "ms";
    if (seconds < 0.1f)
        return withDecimals (seconds * 1000.0f, 1) + "ms";
    if (seconds < 1.0f)
        return whole (seconds * 1000.0f) + "ms";
    return withDecimals (seconds, 2) + "s";
}

juce::String percentValueText (float value)
{
    return whole (value * 100.0f) + "%";
}

juce::String curveValueText (float value)
{
    if (juce::approximatelyEqual (value, 0.5f))
        return "Linear";
    if (value > 0.5f)
        return "Punchy: " + whole ((value - 0.5f) * 200.0f) + "%";
    return "Relaxed: " + whole (value * 200.0f) + "%";
}

juce::String cutoffValueText (float value)
{
    const auto hz = cutoffToHz (value);

    // The unit switches before rounding, so 999.5 Hz up to 1 kHz still reads 1000Hz.
    if (hz < 1000.0)
        return juce::String ((juce::int64) std::round (hz)) + "Hz";
    return withDecimals (hz / 1000.0, 1) + "kHz";
}

juce::String resonanceValueText (float value)
{
    // Rounded to one decimal first, then the decimal is cut: 0.9996 reads 100%, 0.999 reads 99%.
    return withDecimals (value * 100.0f, 1).dropLastCharacters (2) + "%";
}

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, int versionHint, const juce::String& name,
                                                      float min, float max, float interval, float defaultValue,
                                                      juce::String (*valueText) (float))
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withStringFromValueFunction ([valueText] (float value, int) { return valueText (value); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                        juce::NormalisableRange<float> (min, max, interval),
                                                        defaultValue, attributes);
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> timeParamFactory (const juce::String& name, const juce::String& id,
                                                             float min, float max, float defaultValue, ParamHints hints)
{
    return makeFloat (id, hints.versionHint, name, min, max, 0.00001f, defaultValue, timeValueText);
}

std::unique_ptr<juce::AudioParameterFloat> percentParamFactory (const juce::String& name, const juce::String& id,
                                                                float defaultValue, ParamHints hints)
{
    return makeFloat (id, hints.versionHint, name, 0.0f, 1.0f, 0.001f, defaultValue, percentValueText);
}

std::unique_ptr<juce::AudioParameterFloat> curveParamFactory (const juce::String& name, const juce::String& id,
                                                              ParamHints hints)
{
    return makeFloat (id, hints.versionHint, name, 0.0f, 1.0f, 0.001f, 0.5f, curveValueText);
}

std::unique_ptr<juce::AudioParameterFloat> filterCutoffParamFactory (const juce::String& id, const juce::String& name,
                                                                     float min, float max, float defaultValue)
{
    return makeFloat (id, 1, name, min, max, 0.001f, defaultValue, cutoffValueText);
}

std::unique_ptr<juce::AudioParameterFloat> filterResonanceParamFactory (const juce::String& id, const juce::String& name)
{
    return makeFloat (id, 1, name, 0.0f, 1.0f, 0.001f, 0.0f, resonanceValueText);
}
} // namespace Factories

namespace Utils
{
juce::PopupMenu::Options popupOptionsForArea (juce::Component& watched, juce::Component* parent, juce::Rectangle<int> area)
{
    return juce::PopupMenu::Options().withDeletionCheck (watched).withTargetScreenArea (area).withParentComponent (parent);
}

juce::PopupMenu::Options popupOptionsForComponent (juce::Component& target, juce::Component* parent)
{
    return juce::PopupMenu::Options().withDeletionCheck (target).withTargetComponent (&target).withParentComponent (parent);
}

juce::PopupMenu::Options popupOptionsWithParent (juce::Component& watched, juce::Component* parent)
{
    return juce::PopupMenu::Options().withDeletionCheck (watched).withParentComponent (parent);
}

float getTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

int getTextWidthInt (const juce::String& text, const juce::Font& font)
{
    return (int) std::ceil (getTextWidth (text, font));
}

juce::File getMakerDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quorlane");
}

juce::File getProductDataFolder()
{
    return getMakerDataFolder().getChildFile ("vexmore");
}

juce::int64 hashString (const juce::String& text)
{
    juce::uint64 hash = 0;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto codePoint = (juce::int64) (juce::int32) t.getAndAdvance();
        hash = (hash * 31u) ^ (juce::uint64) codePoint;
    }

    return (juce::int64) hash;
}
} // namespace Utils

} // namespace qlw
