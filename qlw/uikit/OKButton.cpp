/*
 * Parses the embedded tick SVG once and hands it to the base button with its text and two greens.
 */
#include "qlw/uikit/OKButton.h"

#include "qlw/utility/QlwShared.h"

#include "Images.h"

namespace qlw
{
OKButton::OKButton()
    : icon (juce::Drawable::createFromImageData (Images::tick_svg, (size_t) Images::tick_svgSize))
{
    jassert (icon != nullptr);
    if (icon != nullptr)
        setIconAndLabel (*icon, "OK", Colours::green, Colours::green.brighter (0.35f));
}
} // namespace qlw
