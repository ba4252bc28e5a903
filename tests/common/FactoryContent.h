#pragma once

// The factory pack as the editor looks for it, for tests that open the window.

#include "plugin/PluginProcessor.h"

namespace vxmtest
{
/** Puts the pack's marker sample in place, so the editor opens without the
    missing-content prompt covering its window. */
inline void installFactoryContentMarker()
{
    const auto marker = vxm::getContentFolder().getChildFile ("Samples/Silence.wav");
    marker.getParentDirectory().createDirectory();
    marker.replaceWithText ("RIFF");
}
} // namespace vxmtest
