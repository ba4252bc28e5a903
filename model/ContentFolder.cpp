/*
 * Builds the pack's paths from one root, each function extending the one before; none checks that
 * its path exists on disk.
 */
#include "model/ContentFolder.h"

namespace vxm
{
juce::File getContentFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".local")
        .getChildFile ("QuorlaneWorks")
        .getChildFile ("vexmore");
}

juce::File getFactorySampleFolder()
{
    return getContentFolder().getChildFile ("Samples");
}

juce::File getSilenceSample()
{
    return getFactorySampleFolder().getChildFile ("Silence.wav");
}
} // namespace vxm
