#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{
/** A percentage as the cells show it: one decimal, less its last two characters,
    then "%", so 12.96 shows 13% and 12.7 shows 12%. */
inline juce::String wholePercentText (float percent)
{
    return juce::String (percent, 1).dropLastCharacters (2) + "%";
}

} // namespace vxm
