#pragma once

// Editor pictures written by the tests, all into one folder so a person can look
// at every view after a run. The folder is printed once per test program.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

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

/** Writes the picture as <name>.png in the snapshot folder; returns the file. */
inline juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk() && image.isValid())
        png.writeImageToStream (image, out);
    return file;
}

/** Paints a component (and its children) and writes it. */
inline juce::Image snapshotComponent (juce::Component& component, const juce::String& name)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    writeSnapshot (image, name);
    return image;
}

/** The UI scales every editor view is checked at. */
inline constexpr float uiScales[] = { 0.5f, 0.666f, 1.0f };

} // namespace vxmtest
