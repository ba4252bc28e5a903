/*
 * Looks up a resized picture by a text key such as "knob:64:64" and makes it on a miss. The source
 * is not compared, so a different picture under the same name and size returns the old one until
 * clear().
 */
#include "qlw/uikit/ResizedImageCache.h"

#include "qlw/graphics/ImageOperations.h"

namespace qlw::UIKit
{

juce::Image& ResizedImageCache::getImage (const juce::Image& source, const juce::String& name, int width, int height)
{
    return getImageFrom ([&source] { return source; }, name, width, height);
}

juce::Image& ResizedImageCache::getImageFrom (const std::function<juce::Image()>& makeSource, const juce::String& name,
                                              int width, int height)
{
    const auto key = name + ":" + juce::String (width) + ":" + juce::String (height);
    auto& sameHash = entries[key.hashCode()];

    if (auto found = sameHash.find (key); found != sameHash.end())
        return found->second;

    // Map nodes do not move when others are added, so references handed out earlier stay valid.
    return sameHash.emplace (key, resizeHighQuality (makeSource(), width, height)).first->second;
}

void ResizedImageCache::clear()
{
    entries.clear();
}

} // namespace qlw::UIKit
