/*
 * Narrows the base class's left-or-right bubble placement to left alone.
 */
#include "qlw/laf/LeftPopupsLaF.h"

namespace qlw
{

int LeftPopupsLaF::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::left;
}

} // namespace qlw
