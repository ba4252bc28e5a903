/*
 * Loads the embedded cross and hands it to the base class with the caption and two reds; without a
 * picture nothing is set.
 */
#include "qlw/uikit/CancelButton.h"

#include "qlw/utility/QlwShared.h"

#include "Images.h"

namespace qlw
{
CancelButton::CancelButton()
    : icon (juce::Drawable::createFromImageData (Images::cross_svg, (size_t) Images::cross_svgSize))
{
    jassert (icon != nullptr);
    if (icon != nullptr)
        setIconAndLabel (*icon, "Cancel", Colours::red, Colours::red.brighter (0.25f));
}
} // namespace qlw
