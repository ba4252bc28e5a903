#pragma once

// Editor pictures written by the tests, all into one folder so a person can look
// at every view after a run. The folder is printed once per test program.

#include "qlw/graphics/Contrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <map>

#ifndef VEXMORE_SNAPSHOT_DIR
 #define VEXMORE_SNAPSHOT_DIR "snapshots"
#endif

namespace vxmtest
{
/** The snapshot folder: $VEXMORE_SNAPSHOT_DIR when set, else the build's own. */
inline juce::File snapshotFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VEXMORE_SNAPSHOT_DIR", {});
    const juce::File folder (fromEnvironment.isNotEmpty() ? fromEnvironment
                                                          : juce::String (VEXMORE_SNAPSHOT_DIR));
    static const bool announced = [&folder]
    {
        folder.createDirectory();
        std::printf ("snapshots: %s\n", folder.getFullPathName().toRawUTF8());
        return true;
    }();
    juce::ignoreUnused (announced);
    return folder;
}

/** Writes the picture as <name>.png in the snapshot folder; returns the file.
    The ThreadSanitizer build writes none: each test it runs also runs in
    another tree, which writes the same pictures, and encoding a window's
    picture under it takes seconds. */
inline juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
#if defined(__SANITIZE_THREAD__)
    juce::ignoreUnused (image);
#else
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk() && image.isValid())
        png.writeImageToStream (image, out);
#endif
    return file;
}

/** Paints a component (and its children) and writes it. */
inline juce::Image snapshotComponent (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    writeSnapshot (image, name);
    return image;
}

/** How well a label reads in a picture: the best contrast ratio between any
    pixel of `box` and the box's commonest colour, which is what lies under the
    text when the box is drawn round one label. 1 when nothing stands out. */
inline double textContrastIn (const juce::Image& image, juce::Rectangle<int> box)
{
    box = box.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).withAlpha (1.0f).getARGB()];
    if (counts.empty())
        return 1.0;

    const auto under = juce::Colour (std::max_element (counts.begin(), counts.end(), [] (const auto& a, const auto& b)
                                                       { return a.second < b.second; })->first);
    double best = 1.0;
    for (const auto& [argb, count] : counts)
        best = std::max (best, qlw::contrastRatio (juce::Colour (argb), under));
    return best;
}

/** The lit part of `box`: the smallest rectangle holding every pixel brighter
    than `threshold`, so a text's height or a drawing's reach can be measured in
    a picture. Empty when nothing there is that bright. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> box, float threshold = 0.6f)
{
    box = box.getIntersection (image.getBounds());
    int left = box.getRight(), top = box.getBottom(), right = box.getX() - 1, bottom = box.getY() - 1;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > threshold)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** The UI scales every editor view is checked at. */
inline constexpr float uiScales[] = { 0.5f, 0.666f, 1.0f };

} // namespace vxmtest
