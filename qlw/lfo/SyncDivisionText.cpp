#include "qlw/lfo/SyncDivisionText.h"

#include <numeric>

namespace qlw::Legacy
{
juce::String syncDivisionText (float position)
{
    const auto division = (int) (1.0f + position);
    auto sixteenths = (int) position % 32 + 1;
    auto denominator = 16;

    const auto common = std::gcd (sixteenths, 32);

    if (common > 1)
    {
        sixteenths /= common;
        denominator /= common;
    }

    juce::String text;

    // 32 sixteenths reduce to 1/0: two whole bars.
    if (sixteenths == 1 && denominator == 0)
        text = "2 bars";
    else if (sixteenths == 1 && denominator == 1)
        text = "1 bar";
    else
        text << sixteenths << "/" << denominator;

    if (division > 64)
        text << " Dotted";
    else if (division > 32)
        text << " Triplet";

    return text;
}
} // namespace qlw::Legacy
