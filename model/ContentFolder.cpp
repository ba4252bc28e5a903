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

juce::File getSilenceSample()
{
    return getContentFolder().getChildFile ("Samples").getChildFile ("Silence.wav");
}
} // namespace vxm
