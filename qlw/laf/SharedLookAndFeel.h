#pragma once

#include "qlw/laf/QLWLaF.h"

namespace qlw
{

/** The kit's look-and-feel as JUCE's default for as long as any editor holds one
    of these. Every instance in the host process shares one QLWLaF: closing one
    editor leaves the menus and tooltips of the others in the kit's look, and the
    default goes back to JUCE's own only when the last holder goes, before the
    shared look-and-feel is destroyed. Message thread only. */
class SharedLookAndFeel
{
public:
    SharedLookAndFeel();
    ~SharedLookAndFeel();

    QLWLaF& get() noexcept { return *lookAndFeel; }

private:
    juce::SharedResourcePointer<QLWLaF> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (SharedLookAndFeel)
};

} // namespace qlw
