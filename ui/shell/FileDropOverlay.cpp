#include "ui/shell/FileDropOverlay.h"

#include "Images.h"

namespace vxm
{
FileDropOverlay::FileDropOverlay() = default;

FileDropOverlay::~FileDropOverlay() = default;

const juce::Drawable* FileDropOverlay::getDropPicture() const
{
    if (dropPicture == nullptr)
        dropPicture = juce::Drawable::createFromImageData (Images::waveform_svg, Images::waveform_svgSize);
    return dropPicture.get();
}

void FileDropOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromRGBA (0x11, 0x11, 0x23, 0xcc));

    // Never shrunk below its own size, grown to fit with its proportions kept.
    if (auto* picture = getDropPicture())
        picture->drawWithin (g, getLocalBounds().toFloat(),
                             juce::RectanglePlacement (juce::RectanglePlacement::onlyIncreaseInSize), 1.0f);
}

} // namespace vxm
