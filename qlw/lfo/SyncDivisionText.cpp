/*
 * Converts between a position on the scale of 96 sync divisions and the text that names the
 * division. Both directions count in sixteenths within a third of 32 divisions, and the third
 * decides the suffix. They must change together, since a text that is read has to land on a
 * position that shows it again.
 */
#include "qlw/lfo/SyncDivisionText.h"

#include <numeric>

namespace qlw::Legacy
{
juce::String syncDivisionText (float position)
{
    const auto division = (int) (1.0f + position);
    auto sixteenths = (int) position % 32 + 1;
    auto denominator = 16;

    // Dividing by the factor shared with 32, not 16, is what turns 32 sixteenths into 1/0.
    // Position 41.5 gives 10 sixteenths, factor 2, so "5/8 Triplet".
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

std::optional<float> syncPositionFromText (const juce::String& text)
{
    auto rest = text.toLowerCase().removeCharacters (" \t");

    // Straight divisions come first on the scale, then the triplets, then the dotted ones.
    auto third = 0;
    if (rest.endsWith ("triplet"))
    {
        third = 1;
        rest = rest.dropLastCharacters (7);
    }
    else if (rest.endsWith ("dotted"))
    {
        third = 2;
        rest = rest.dropLastCharacters (6);
    }

    int sixteenths = 0;

    if (rest == "1bar")
        sixteenths = 16;
    else if (rest == "2bars")
        sixteenths = 32;
    else
    {
        const auto numerator = rest.upToFirstOccurrenceOf ("/", false, false);
        const auto denominator = rest.fromFirstOccurrenceOf ("/", false, false);

        // containsOnly accepts an empty string, hence the separate checks; three digits at most
        // keep 16 * n small.
        if (! rest.contains ("/") || ! numerator.containsOnly ("0123456789")
            || ! denominator.containsOnly ("0123456789") || numerator.isEmpty() || denominator.isEmpty()
            || numerator.length() > 3 || denominator.length() > 3)
            return std::nullopt;

        const auto n = numerator.getIntValue();
        const auto d = denominator.getIntValue();

        if (d == 0 || (16 * n) % d != 0)
            return std::nullopt;

        sixteenths = 16 * n / d;
    }

    if (sixteenths < 1 || sixteenths > 32)
        return std::nullopt;

    // The scale ends a quarter into the last division, at 95.25.
    const auto division = 32 * third + sixteenths - 1;
    // The usual half, 95.5, would lie past the scale's end and give a speed above the maximum.
    return division == 95 ? 95.125f : (float) division + 0.5f;
}
} // namespace qlw::Legacy
