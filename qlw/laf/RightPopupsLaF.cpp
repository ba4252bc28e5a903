/*
 * Narrows the base class's left-or-right bubble placement to right alone.
 */
#include "qlw/laf/RightPopupsLaF.h"

namespace qlw
{

int RightPopupsLaF::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::right;
}

} // namespace qlw
