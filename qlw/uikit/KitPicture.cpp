#include "qlw/uikit/KitPicture.h"

#include "qlw/graphics/ImageOperations.h"

namespace qlw::UIKit
{

juce::Image kitPicture (const char* data, int size)
{
    // JUCE's image cache keeps one decoded copy per embedded picture and lets it go
    // a few seconds after the last control holding it has gone.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image ownKitPicture (const char* data, int size)
{
    auto image = kitPicture (data, size).createCopy();
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : image;
}

juce::Image hueShiftedKitPicture (const char* data, int size, float degrees)
{
    // Keyed apart from the decoded pictures, which JUCE files under their address.
    const auto key = (juce::int64) juce::String ("qlw.uikit.hue:" + juce::String::toHexString ((juce::pointer_sized_int) data)
                                                 + ":" + juce::String (degrees, 3)).hashCode64();

    auto shifted = juce::ImageCache::getFromHashCode (key);
    if (! shifted.isValid())
    {
        shifted = ownKitPicture (data, size);
        applyHueSaturationLightness (shifted, degrees, 100.0f, 0.0f);
        juce::ImageCache::addImageToCache (shifted, key);
    }
    return shifted;
}

} // namespace qlw::UIKit
