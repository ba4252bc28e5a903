/*
 * Builds a Cancel button around an embedded SVG cross; an icon that fails to parse stops debug
 * builds and elsewhere skips the styling.
 */
#include "qlw/kit/CancelButton.h"

#include "qlw/utility/QlwShared.h"

#include "Images.h"

namespace qlw
{
CancelButton::CancelButton()
    : icon (juce::Drawable::createFromImageData (Images::cross_svg, (size_t) Images::cross_svgSize))
{
    jassert (icon != nullptr);
    if (icon != nullptr)
        setIconAndLabel (*icon, "Cancel", Colours::cancelRed, Colours::cancelRed.brighter (0.25f));
}
} // namespace qlw
