/*
 * Installs the shared look-and-feel as JUCE's default and withdraws it with the last holder.
 */
#include "qlw/laf/SharedLookAndFeel.h"

namespace qlw
{

SharedLookAndFeel::SharedLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel.get());
}

SharedLookAndFeel::~SharedLookAndFeel()
{
    // This object still counts itself here, so 1 means no other holder remains.
    if (lookAndFeel.getReferenceCount() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace qlw
