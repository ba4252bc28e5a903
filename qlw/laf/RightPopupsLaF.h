#pragma once

#include "qlw/laf/QLWLaF.h"

namespace qlw
{

/** The kit's look with slider value bubbles always on the right of the slider,
    for controls at the window's left edge. */
class RightPopupsLaF : public QLWLaF
{
public:
    int getSliderPopupPlacement (juce::Slider&) override;
};

} // namespace qlw
