#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace qlw::UIKit
{

/** Large pictures (knob bodies, the skin's background) resized once per name and
    size, shared by every knob and editor of every instance in the process: reach it
    through juce::SharedResourcePointer<ResizedImageCache>. Message thread only; the
    map holds no lock. */
class ResizedImageCache
{
public:
    ResizedImageCache() = default;

    /** The picture resized to width x height under `name`, made with the kit's
        high-quality resize on the first request for that name and size and kept
        until clear(). The reference lives until then; draw it at once. An invalid
        source gives an invalid entry, which draws nothing. */
    juce::Image& getImage (const juce::Image& source, const juce::String& name, int width, int height);

    /** The same, the source asked of `makeSource` only when the entry is missing:
        a knob whose body is already resized to its size decodes nothing. */
    juce::Image& getImageFrom (const std::function<juce::Image()>& makeSource, const juce::String& name, int width,
                               int height);

    /** Forgets every resized picture, so a new skin's pictures are resized afresh. */
    void clear();

private:
    // Entries are found by the key's 32-bit hash; the full key text is compared as
    // well, so two names whose hashes collide never get each other's picture.
    std::map<int, std::map<juce::String, juce::Image>> entries;

    JUCE_DECLARE_NON_COPYABLE (ResizedImageCache)
};

} // namespace qlw::UIKit
