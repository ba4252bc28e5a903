#pragma once

#include <juce_core/juce_core.h>

namespace qlw
{
/** A value as a label shows it, with a fixed number of decimals. A value that
    shows as zero carries no minus sign: "-0.0dB" (or "+-0.0dB") reads as a
    fault to the musician who set the gain to nothing. */
inline juce::String shownWithDecimals (double value, int decimals)
{
    auto text = juce::String (value, decimals);
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);
    return text;
}

/** shownWithDecimals with a "+" before a shown value above zero, and before a shown
    zero too when `plusForZero`. */
inline juce::String signedWithDecimals (double value, int decimals, bool plusForZero)
{
    const auto text = shownWithDecimals (value, decimals);
    if (text.startsWithChar ('-'))
        return text;

    const auto shownAsZero = text.containsOnly ("0.");
    return (! shownAsZero || plusForZero ? "+" : "") + text;
}
} // namespace qlw
