#include "ui/sample/InsertValueText.h"

#include "qlw/utility/QlwShared.h"

#include <cmath>

namespace vxm::InsertValueText
{
namespace
{
// A knob snapped to 0.29 holds 0.28999999999999998: cutting that would show
// one percent less than the knob stands at.
constexpr double cutTolerance = 1.0e-6;

juce::String hertzText (double hertz)
{
    if (hertz > 1000.0)
        return juce::String (hertz / 1000.0, 1) + "kHz";
    return juce::String (hertz, 1) + "Hz";
}
} // namespace

juce::String frequency (double cutoff)
{
    return hertzText (qlw::Factories::cutoffToHz (cutoff));
}

juce::String crushFrequency (double cutoff)
{
    return hertzText (juce::jlimit (20.0, 44100.0, std::exp (3.0 + 0.05 * cutoff)));
}

juce::String percent (double fraction)
{
    return juce::String ((int) std::trunc (100.0 * fraction + (fraction >= 0.0 ? cutTolerance : -cutTolerance))) + "%";
}

juce::String drive (double amount)
{
    return juce::String ((int) std::trunc (10.0 * amount + cutTolerance) + 1);
}

juce::String milliseconds (double time)
{
    return juce::String (time, 1) + "ms";
}

double leadingNumber (const juce::String& text)
{
    if (const auto reading = qlw::Factories::readNumber (text))
        return reading->number;
    return 0.0;
}

double cutoffFromText (const juce::String& text)
{
    auto hertz = leadingNumber (text);
    if (text.containsIgnoreCase ("khz"))
        hertz *= 1000.0;

    // No logarithm for nothing: the bottom of the scale, which the knob clamps to its own.
    if (hertz <= 0.0)
        return 0.0;

    return (std::log (hertz) - 3.0) / 0.05;
}
} // namespace vxm::InsertValueText
