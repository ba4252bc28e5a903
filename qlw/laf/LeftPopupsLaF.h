#pragma once

#include "qlw/laf/QLWLaF.h"

namespace qlw
{

/** The kit's look with slider value bubbles always on the left of the slider,
    for controls at the window's right edge. */
class LeftPopupsLaF : public QLWLaF
{
public:
    int getSliderPopupPlacement (juce::Slider&) override;
};

} // namespace qlw
