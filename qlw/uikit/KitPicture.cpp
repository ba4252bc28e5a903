#include "qlw/uikit/KitPicture.h"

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

} // namespace qlw::UIKit
